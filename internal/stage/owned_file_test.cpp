/*
 * Tests the planning of owned files in two layers. Most tests hand DecideOwnedFile a state built
 * in memory, so ownership, alteration mode and run mode can be combined without a disk. The disk
 * tests go through PlanOwnedFile on a temporary directory and check how what is found there
 * becomes a state or an error. Both layers share demoRequest for the input and outcome for turning
 * a result into one comparable string.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/stage/owned_file.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::stage {
namespace {

using ::testing::StartsWith;
using Kind = OwnedFileState::Kind;

const std::string kPath = ".github/workflows/demo.yml";
const std::string kMarker = "# Managed by Vestak: demo";
// Includes a number with a decimal part, a list and an empty mapping, so that variants can differ
// in spelling, type or value. The text "1.0" occurs once, and the states below cut the body at
// that point.
const std::string kBody = "name: demo\non:\n  push:\n    branches: [main]\nenv:\n  VERSION: 1.0\njobs: {}\n";
const std::string kRendered = kMarker + "\n" + kBody;

// An enabled request with the default mode always in a preview run; tests change just the fields
// they are about.
OwnedFileRequest demoRequest() {
  OwnedFileRequest r;
  r.Path = kPath;
  r.Name = "demo workflow";
  r.Marker = kMarker;
  r.Content = kRendered;
  r.Compatibility = "the default branch";
  r.UnownedReason = "not managed by Vestak, remove manually";
  return r;
}

// "none", "error: <message>" or "<category>[ (<reason>)]".
std::string outcome(const Result<std::optional<SwatchResult>>& r) {
  if (!r.ok()) return "error: " + r.error().Message();
  if (!*r) return "none";
  // Checked here so that every row produced in these tests is also known to carry the requested
  // path.
  EXPECT_EQ((*r)->Path, kPath);
  return std::string(word((*r)->Category)) + ((*r)->Reason.empty() ? "" : " (" + (*r)->Reason.text() + ")");
}

// Walks through the decision table. The same state appears under several modes, because the mode
// decides whether values or bytes are compared.
TEST(OwnedFileTest, TheRowFollowsStateOwnershipAlterationAndRecut) {
  using M = ApplyMode;
  const OwnedFileState missing{Kind::missing, ""};
  const OwnedFileState directory{Kind::other, ""};
  const OwnedFileState same{Kind::regular, kRendered};
  // Equal in value, not in bytes: another spelling of 1.0, other quoting,
  // key order and a comment.
  const OwnedFileState equivalent{
      Kind::regular,
      kMarker + "\njobs: {}\nname: 'demo'  # mine\non:\n  push:\n    branches:\n      - main\nenv:\n  VERSION: 1.00\n"};
  // Keeps the body up to "1.0", then continues with 2.0 and the original last line, so a single
  // value differs.
  const OwnedFileState differing{Kind::regular, kMarker + "\n" + kBody.substr(0, kBody.find("1.0")) + "2.0\njobs: {}\n"};
  // The same cut with quotes around the number: the characters agree, but the value is now a
  // string.
  const OwnedFileState typed{Kind::regular, kMarker + "\n" + kBody.substr(0, kBody.find("1.0")) + "'1.0'\njobs: {}\n"};
  // Only the marker line ends in CR LF; the YAML below is unchanged, so the values match while the
  // bytes do not.
  const OwnedFileState crlf{Kind::regular, kMarker + "\r\n" + kBody};
  // The marker makes the file owned although the rest cannot be decoded, which separates the
  // ownership check from the comparison.
  const OwnedFileState notYAML{Kind::regular, kMarker + "\n: [\n"};
  const OwnedFileState unowned{Kind::regular, "name: mine\n"};
  const std::string conflict =
      "error: demo workflow ownership conflict: .github/workflows/demo.yml lacks \"# Managed by Vestak: demo\"";
  struct Case {
    const char* name;
    const OwnedFileState* state;
    bool enabled;
    // Written as the settings word and looked up in the loop, which keeps the table readable and
    // ties it to the accepted spellings.
    const char* alteration;
    M mode;
    std::string want;
  };
  // Neighbouring cases differ in one input. For example, the equivalent file under first-fit is
  // skipped in an apply run, but in a recut run it is compared by bytes and would be overwritten.
  const Case cases[] = {
      {"missing, always", &missing, true, "always", M::ModeApply, "would copy"},
      {"missing, first-fit", &missing, true, "first-fit", M::ModePreview, "would copy"},
      {"missing, never", &missing, true, "never", M::ModeRecut,
       "error: demo workflow is missing with alteration mode never"},
      {"missing, feature off", &missing, false, "never", M::ModeApply, "none"},
      {"directory", &directory, true, "always", M::ModeApply,
       "error: demo workflow must be a regular file, not a directory or symlink"},
      {"directory, feature off", &directory, false, "always", M::ModeApply,
       "error: demo workflow must be a regular file, not a directory or symlink"},
      {"unmarked", &unowned, true, "always", M::ModeApply, conflict},
      {"unmarked, never", &unowned, true, "never", M::ModePreview, conflict},
      {"unmarked, feature off", &unowned, false, "always", M::ModeApply,
       "skipped (not managed by Vestak, remove manually)"},
      {"marked, feature off", &same, false, "always", M::ModeApply, "would remove"},
      {"same bytes, always", &same, true, "always", M::ModeApply, "no change"},
      {"same bytes, first-fit", &same, true, "first-fit", M::ModePreview, "skipped (first-fit, exists)"},
      {"same bytes, first-fit, recut", &same, true, "first-fit", M::ModeRecut, "no change"},
      {"equivalent, always", &equivalent, true, "always", M::ModeApply, "would overwrite"},
      {"equivalent, first-fit", &equivalent, true, "first-fit", M::ModeApply, "skipped (first-fit, exists)"},
      {"equivalent, first-fit, recut", &equivalent, true, "first-fit", M::ModeRecut, "would overwrite"},
      {"equivalent, never", &equivalent, true, "never", M::ModePreview, "skipped (mode never)"},
      {"equivalent, never, recut", &equivalent, true, "never", M::ModeRecut, "skipped (mode never)"},
      {"differing, always", &differing, true, "always", M::ModeApply, "would overwrite"},
      {"differing, first-fit", &differing, true, "first-fit", M::ModeApply,
       "error: demo workflow is incompatible with the default branch under mode first-fit"},
      {"differing, first-fit, recut", &differing, true, "first-fit", M::ModeRecut, "would overwrite"},
      {"differing, never, recut", &differing, true, "never", M::ModeRecut,
       "error: demo workflow is incompatible with the default branch under mode never"},
      {"a string where a number was, never", &typed, true, "never", M::ModePreview,
       "error: demo workflow is incompatible with the default branch under mode never"},
      {"CR LF marker line, first-fit", &crlf, true, "first-fit", M::ModeApply, "skipped (first-fit, exists)"},
      {"CR LF marker line, always", &crlf, true, "always", M::ModeApply, "would overwrite"},
      {"CR LF marker line, feature off", &crlf, false, "always", M::ModeApply, "would remove"},
      {"marked but not YAML, never", &notYAML, true, "never", M::ModeApply,
       "error: demo workflow is incompatible with the default branch"},
      {"marked but not YAML, first-fit, recut", &notYAML, true, "first-fit", M::ModeRecut, "would overwrite"},
  };
  for (const Case& c : cases) {
    OwnedFileRequest request = demoRequest();
    request.Enabled = c.enabled;
    // The lookup result is dereferenced unchecked, so a word in the table must be one of the known
    // alteration modes.
    request.Alteration = *swatch::kAlterationModeWords.find(c.alteration);
    request.Mode = c.mode;
    EXPECT_EQ(outcome(DecideOwnedFile(request, *c.state)), c.want) << c.name;
  }
  // A feature whose wording names the mode whatever the cause.
  OwnedFileRequest request = demoRequest();
  // The same undecodable file gave a message without the mode above; with this flag the message
  // ends in "under mode first-fit".
  request.ModeWhenUndecodable = true;
  request.Alteration = swatch::AlterationMode::FirstFit;
  EXPECT_EQ(outcome(DecideOwnedFile(request, notYAML)),
            "error: demo workflow is incompatible with the default branch under mode first-fit");
}

TEST(OwnedFileTest, OnlyTheExactMarkerLineOwnsTheFile) {
  // Near misses around the marker: a missing or incomplete line end, extra characters after it,
  // and a blank line or a byte order mark in front of it.
  const struct {
    std::string content;
    bool owned;
  } cases[] = {
      {kMarker + "\n", true},
      {kMarker + "\r\n" + kBody, true},
      {kMarker, false},
      {kMarker + "\r", false},
      {kMarker + " \n", false},
      {kMarker + "s\n", false},
      {"\n" + kRendered, false},
      {"\xEF\xBB\xBF" + kRendered, false},
      {"", false},
  };
  OwnedFileRequest request = demoRequest();
  // With the feature off, the outcome depends on ownership alone, so both functions can be checked
  // against the same expectation.
  request.Enabled = false;
  for (const auto& c : cases) {
    EXPECT_EQ(HasOwnershipMarker(c.content, kMarker), c.owned) << c.content;
    // An owned file of a feature that is off is removed; anything else is
    // left to its user.
    EXPECT_EQ(outcome(DecideOwnedFile(request, {Kind::regular, c.content})),
              c.owned ? "would remove" : "skipped (not managed by Vestak, remove manually)")
        << c.content;
  }
}

TEST(OwnedFileTest, WithoutTheRenderingOnlyOwnershipIsDecided) {
  OwnedFileRequest request = demoRequest();
  request.Content.reset();
  // Mode never would normally demand a comparison with the rendering; without one, the marked file
  // is planned as a copy and its differing content raises no error.
  request.Alteration = swatch::AlterationMode::Never;
  EXPECT_EQ(outcome(DecideOwnedFile(request, {Kind::regular, kMarker + "\nanything: else\n"})), "would copy");
  // An unmarked file is still refused, since ownership is checked before the absent rendering
  // matters.
  EXPECT_THAT(outcome(DecideOwnedFile(request, {Kind::regular, "mine\n"})), StartsWith("error: demo workflow ownership"));
}

// Exercises the comparison on its own, where a decoding failure is visible as an error and not
// folded into an incompatibility message.
TEST(OwnedFileTest, YAMLValuesAreComparedByValueAndType) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"v: 1.0\n", "v: 1.00\n", true},
      {"a: 1\nb: 2\n", "b: 2\na: 1\n", true},
      {"a: 'x'\n", "a: \"x\"  # c\n", true},
      {"v: 1.0\n", "v: '1.0'\n", false},
      {"v: [a, b]\n", "v: [b, a]\n", false},
      {"v: 1.0\n", "v: 1.5\n", false},
  };
  for (const auto& c : cases) {
    Result<bool> same = SameYAMLValues(c.a, c.b);
    ASSERT_TRUE(same.ok()) << c.a << " / " << c.b << ": " << same.error().Message();
    EXPECT_EQ(*same, c.same) << c.a << " / " << c.b;
  }
  // The broken text is tried on each side, because the two are decoded one after the other and
  // either failure has to be reported.
  EXPECT_FALSE(SameYAMLValues("v: 1\n", "v: [\n").ok());
  EXPECT_FALSE(SameYAMLValues(": [\n", "v: 1\n").ok());
}

class OwnedFileDiskTest : public ::testing::Test {
 protected:
  // Opens the root anew for each call and plans against the directory as it is at that moment, so
  // a test can alternate between writing files and planning.
  std::string plan(const OwnedFileRequest& request = demoRequest()) {
    Result<platform::RootFS> root = platform::RootFS::Open(dir_.path());
    EXPECT_TRUE(root.ok());
    return outcome(PlanOwnedFile(*root, request));
  }
  testsupport::TempDir dir_;
};

TEST_F(OwnedFileDiskTest, WhatIsOnDiskIsReadAndDecided) {
  // Nothing has been written yet, not even the parent directories; their absence counts as a
  // missing file and is no error.
  EXPECT_EQ(plan(), "would copy");
  dir_.WriteFile(kPath, kRendered);
  EXPECT_EQ(plan(), "no change");
  // The values still match, but mode always compares bytes, and the extra carriage return is
  // enough for an overwrite.
  dir_.WriteFile(kPath, kMarker + "\r\n" + kBody);
  EXPECT_EQ(plan(), "would overwrite");
  dir_.WriteFile(kPath, "name: mine\n");
  OwnedFileRequest off = demoRequest();
  off.Enabled = false;
  EXPECT_EQ(plan(off), "skipped (not managed by Vestak, remove manually)");
  // Past the read limit nothing is decided.
  OwnedFileRequest small = demoRequest();
  // The file on disk is longer than four bytes. It is also unmarked, yet the read error is what
  // gets reported, because reading comes before the ownership check.
  small.ReadLimit = 4;
  EXPECT_THAT(plan(small), StartsWith("error: reading demo workflow: "));
}

TEST_F(OwnedFileDiskTest, OnlyARegularFileBelowRealDirectoriesIsPlanned) {
  // The link target holds the exact rendering, so the refusal can only come from the kind of file
  // and not from its content.
  dir_.WriteFile("elsewhere.yml", kRendered);
  // Writing a neighbour creates the workflows directory in which the link is then placed.
  dir_.WriteFile(".github/workflows/keep", "");
  ASSERT_EQ(::symlink(dir_.Join("elsewhere.yml").c_str(), dir_.Join(kPath).c_str()), 0);
  EXPECT_EQ(plan(), "error: demo workflow must be a regular file, not a directory or symlink");
  // The link is removed so that a directory can take the same path; both must give the same
  // message.
  ASSERT_EQ(::unlink(dir_.Join(kPath).c_str()), 0);
  ASSERT_EQ(::mkdir(dir_.Join(kPath).c_str(), 0755), 0);
  EXPECT_EQ(plan(), "error: demo workflow must be a regular file, not a directory or symlink");

  // A fresh root in which a plain file stands where a parent directory is needed, so the plan
  // fails at the parent check and names that component.
  testsupport::TempDir other;
  other.WriteFile(".github", "a file");
  Result<platform::RootFS> root = platform::RootFS::Open(other.path());
  ASSERT_TRUE(root.ok());
  EXPECT_EQ(outcome(PlanOwnedFile(*root, demoRequest())), "error: demo workflow parent \".github\" is not a directory");
}

}  // namespace
}  // namespace vestak::stage
