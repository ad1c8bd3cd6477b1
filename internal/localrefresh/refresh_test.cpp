/*
 * Exercises Apply on real files in temporary directories, with the parts it depends on replaced by
 * fakes. The fixture's fields steer the fakes: tests change the renderings, switch destinations
 * off, inject errors or run code in the middle of a refresh. Most tests then compare the error
 * text, the list of rewritten paths and the bytes on disk. Edits made from the render and rename
 * hooks reproduce concurrent changes at fixed points, without threads.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/files/rooted_test_fixture.hpp"
#include "internal/localrefresh/refresh.hpp"

namespace vestak::localrefresh {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kDependabot = ".github/dependabot.yml";
constexpr const char* kJust = "just/vestak.just";
constexpr const char* kGoNix = "nix/hooks/go.nix";

// An owned file starts with this line, which carries the file's own path; content without it is
// treated as the user's.
std::string marker(const std::string& path) { return "# Managed by Vestak: " + path + "\n"; }

/// The plain inspection: status without following links, and the bytes
/// of a regular file.
Result<stage::refreshedEntry> inspectPlainly(const platform::RootFS& parent, std::string_view name) {
  stage::refreshedEntry found;
  Result<platform::FileInfo> info = parent.Lstat(name);
  if (!info.ok()) {
    // A missing entry is not an error: it comes back with neither identity nor content, and the
    // refresh then refuses it as not owned.
    if (platform::IsNotExist(info.error())) return found;
    return info.error();
  }
  found.Identity = *info;
  // A link or directory keeps its identity but gets no content, so it fails the ownership check
  // without being read.
  if (!info->IsRegular()) return found;
  // The read is limited to 1u << 20, which is 1048576 bytes.
  Result<std::string> bytes = parent.ReadFileLimited(name, 1u << 20);
  if (!bytes.ok()) return bytes.error();
  found.Content = std::move(*bytes);
  return found;
}

/// The refresh built from fakes: each supported path rendered from
/// `rendered` (none when it has no entry), asked for unless listed in
/// `unrequested`, its rendering re-checked by `recheck` when set.
class LocalRefreshTest : public files::RootedDirTest {
 protected:
  // There is no default rendering for kDependabot, so a test that needs one has to add it.
  LocalRefreshTest() {
    rendered[kJust] = marker(kJust) + "import 'core.just'\n";
    rendered[kGoNix] = marker(kGoNix) + "{ }\n";
  }

  parts fakeParts() {
    parts with;
    for (const char* path : {kDependabot, kJust, kGoNix}) {
      stage::refreshDestination d;
      d.Path = path;
      // The callbacks capture the fixture and read its fields when called, so a test may change
      // unrequested or rendered even after the parts are built.
      d.Requested = [this, path](const config::Config&) { return !unrequested.count(path); };
      d.Render = [this, path](const config::Config&, const std::string& dir) -> Result<std::optional<stage::refreshRendering>> {
        // Noted before anything else, so a rendering that yields no value still leaves a trace. An
        // empty list therefore proves that Render was not reached.
        renderedIn.push_back(dir);
        // At this point the file being rendered has been inspected, and the files before it in the
        // request are fully prepared, but nothing has been written.
        if (onRender) onRender(path);
        auto it = rendered.find(path);
        if (it == rendered.end()) return std::optional<stage::refreshRendering>();
        stage::refreshRendering out{it->second, nullptr};
        // Looked at while rendering, so recheck must be set before the refresh starts; otherwise
        // the rendering carries no check of its own.
        if (recheck) {
          out.Recheck = [this, path](const platform::RootFS&) { return recheck(path); };
        }
        return std::optional<stage::refreshRendering>(std::move(out));
      };
      with.Destinations.push_back(std::move(d));
    }
    with.ValidateConfig = [this](const config::Config&) { return invalid; };
    with.Inspect = [this](const platform::RootFS& parent, std::string_view name) -> Result<stage::refreshedEntry> {
      // An injected error replaces the real inspection, whatever is on disk.
      if (inspectError) return inspectError;
      return inspectPlainly(parent, name);
    };
    return with;
  }

  LocalRefreshResult refresh(const std::vector<std::string>& paths, const files::publishHooks& hooks = {}) {
    return Apply(fakeParts(), &cfg, dir_.path(), paths, hooks);
  }

  config::Config cfg;
  std::map<std::string, std::string> rendered;
  std::set<std::string> unrequested;
  std::vector<std::string> renderedIn;
  std::function<void(const std::string&)> onRender;
  std::function<Error(const std::string&)> recheck;
  Error invalid;
  Error inspectError;
};

TEST_F(LocalRefreshTest, RefusesRequestsOutsideTheSupportedPaths) {
  // Paths are compared as spelled, so a leading "./" or a backslash makes a supported file
  // unknown. A valid first path does not help when a later one is unknown or repeated. The
  // backslash appears doubled in the message because the path is quoted.
  struct Case {
    std::vector<std::string> paths;
    std::string message;
  } cases[] = {
      {{}, "local-only alteration requires a config and at least one path"},
      {{"./.github/dependabot.yml"}, "path \"./.github/dependabot.yml\" is not supported by local-only alteration"},
      {{".github\\dependabot.yml"}, "path \".github\\\\dependabot.yml\" is not supported by local-only alteration"},
      {{kJust, "justfile"}, "path \"justfile\" is not supported by local-only alteration"},
      {{kJust, kJust}, "duplicate local-only path \"just/vestak.just\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refresh(c.paths).err.Message(), c.message);
  }
  EXPECT_EQ(Apply(fakeParts(), nullptr, dir_.path(), {kJust}).err.Message(),
            "local-only alteration requires a config and at least one path");
}

TEST_F(LocalRefreshTest, TheChecksRunInTheirOrderBeforeAnythingIsRendered) {
  // The configuration is refused before any path is looked at.
  invalid = Error::New("config is invalid");
  // "justfile" is itself unsupported, so getting the configuration error shows which check ran
  // first.
  EXPECT_EQ(refresh({"justfile"}).err.Message(), "config is invalid");
  invalid = Error();
  // A destination the configuration does not ask for is refused before
  // the disk is looked at, even when the file is missing.
  unrequested.insert(kDependabot);
  EXPECT_EQ(refresh({kDependabot}).err.Message(),
            "local-only destination \".github/dependabot.yml\" is not enabled in the config");
  // Every path is checked before the project root is.
  EXPECT_EQ(Apply(fakeParts(), &cfg, outside_.Join("missing"), {kJust, "justfile"}).err.Message(),
            "path \"justfile\" is not supported by local-only alteration");
  // None of the refusals above got as far as rendering.
  EXPECT_THAT(renderedIn, IsEmpty());
}

TEST_F(LocalRefreshTest, OnlyAnExistingOwnedFileIsRenderedAndRefreshed) {
  const std::string owned = "local-only destination \"just/vestak.just\" must be an existing regular file owned by Vestak";
  Mkdir("just");
  // The directory exists but the file does not. The same message is expected for a missing file,
  // for one without the marker and for a link.
  EXPECT_EQ(refresh({kJust}).err.Message(), owned);
  dir_.WriteFile(kJust, "# my own just file\n");
  EXPECT_EQ(refresh({kJust}).err.Message(), owned);
  ASSERT_EQ(::unlink(dir_.Join(kJust).c_str()), 0);
  outside_.WriteFile("theirs", marker(kJust));
  // The link's target carries the correct marker, so the refusal can only come from the entry
  // being a link.
  Symlink(outside_.Join("theirs"), kJust);
  EXPECT_EQ(refresh({kJust}).err.Message(), owned);
  EXPECT_THAT(renderedIn, IsEmpty());

  dir_.WriteFile(kGoNix, marker(kGoNix));
  // Removing the entry makes Render succeed without a value. Unlike an unrequested destination,
  // this is noticed only after the file was inspected, hence the single entry in renderedIn.
  rendered.erase(kGoNix);
  EXPECT_EQ(refresh({kGoNix}).err.Message(), "local-only destination \"nix/hooks/go.nix\" is not enabled in the config");
  EXPECT_THAT(renderedIn, ElementsAre(dir_.path()));
  EXPECT_EQ(dir_.ReadFile(kGoNix), marker(kGoNix));
}

TEST_F(LocalRefreshTest, UpToDateFragmentsAreNotWrittenAndChangedOnesAre) {
  dir_.WriteFile(kJust, rendered[kJust]);
  dir_.WriteFile(kGoNix, marker(kGoNix) + "old\n");
  struct stat before {};
  // Replacing a file by rename gives the path another inode, so an equal st_ino afterwards shows
  // that the current file was left alone and not rewritten with the same bytes.
  ASSERT_EQ(::stat(dir_.Join(kJust).c_str(), &before), 0);
  LocalRefreshResult out = refresh({kGoNix, kJust});
  ASSERT_FALSE(out.err) << out.err.Message();
  EXPECT_THAT(out.value, ElementsAre(kGoNix));
  EXPECT_EQ(dir_.ReadFile(kGoNix), rendered[kGoNix]);
  struct stat after {};
  ASSERT_EQ(::stat(dir_.Join(kJust).c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST_F(LocalRefreshTest, ARefusalInPreparationWritesNothing) {
  dir_.WriteFile(kGoNix, marker(kGoNix) + "old\n");
  dir_.WriteFile(kJust, "# my own just file\n");
  // The Go file comes first and has outdated bytes, so it would have been changed if writing began
  // before all files were prepared.
  LocalRefreshResult out = refresh({kGoNix, kJust});
  EXPECT_EQ(out.err.Message(), "local-only destination \"just/vestak.just\" must be an existing regular file owned by Vestak");
  EXPECT_THAT(out.value, IsEmpty());
  EXPECT_EQ(dir_.ReadFile(kGoNix), marker(kGoNix) + "old\n");
}

TEST_F(LocalRefreshTest, AnEditAfterPreparationIsNeverOverwritten) {
  dir_.WriteFile(kGoNix, marker(kGoNix) + "old\n");
  dir_.WriteFile(kJust, marker(kJust) + "old\n");
  // Edited while the second file is prepared: caught before any write.
  onRender = [&](const std::string& path) {
    // By the time the second file renders, the first has been inspected with "old", so this edit
    // falls between its preparation and its recheck.
    if (path == kJust) dir_.WriteFile(kGoNix, marker(kGoNix) + "edited\n");
  };
  LocalRefreshResult early = refresh({kGoNix, kJust});
  EXPECT_EQ(early.err.Message(), "local-only destination \"nix/hooks/go.nix\" changed after preflight");
  EXPECT_THAT(early.value, IsEmpty());
  EXPECT_EQ(dir_.ReadFile(kGoNix), marker(kGoNix) + "edited\n");
  // The first recheck ends the run, so the second file is not replaced although nothing was wrong
  // with it.
  EXPECT_EQ(dir_.ReadFile(kJust), marker(kJust) + "old\n");

  // Edited in the window right before the move into place.
  onRender = nullptr;
  files::publishHooks hooks;
  // Apply runs this hook before its own recheck, which therefore sees the late edit and stops the
  // rename.
  hooks.beforeRename = [&](std::string_view) {
    dir_.WriteFile(kJust, marker(kJust) + "edited late\n");
    return Error();
  };
  LocalRefreshResult late = refresh({kJust}, hooks);
  // The outer text names only "vestak.just" because publishing works on the last path component;
  // the inner text comes from the recheck and has the full path.
  EXPECT_EQ(late.err.Message(), "replacing managed destination \"vestak.just\": local-only destination "
                                "\"just/vestak.just\" changed after preflight");
  EXPECT_THAT(late.value, IsEmpty());
  EXPECT_EQ(dir_.ReadFile(kJust), marker(kJust) + "edited late\n");
}

TEST_F(LocalRefreshTest, AParentReplacedAfterPreparationIsNeverWrittenInto) {
  dir_.WriteFile(kGoNix, marker(kGoNix) + "old\n");
  dir_.WriteFile(kJust, marker(kJust) + "old\n");
  // The Go hook's directory swapped for a copy while the next file is
  // prepared: same names and bytes, another directory.
  onRender = [&](const std::string& path) {
    if (path != kJust) return;
    // The handle opened for the Go file now refers to the directory called "nix/old-hooks", while
    // the path leads to the new one.
    ASSERT_EQ(::rename(dir_.Join("nix/hooks").c_str(), dir_.Join("nix/old-hooks").c_str()), 0);
    Mkdir("nix/hooks");
    dir_.WriteFile(kGoNix, marker(kGoNix) + "old\n");
  };
  LocalRefreshResult out = refresh({kGoNix, kJust});
  // The parent is compared before the file, so the message speaks of the parent, although the
  // copied file has another identity too.
  EXPECT_EQ(out.err.Message(), "local-only parent for \"nix/hooks/go.nix\" changed after preflight");
  EXPECT_THAT(out.value, IsEmpty());
  EXPECT_EQ(dir_.ReadFile(kGoNix), marker(kGoNix) + "old\n");
  // The old directory is checked as well, since a write through the held handle would have landed
  // there.
  EXPECT_EQ(dir_.ReadFile("nix/old-hooks/go.nix"), marker(kGoNix) + "old\n");
}

TEST_F(LocalRefreshTest, TheRenderingsOwnRecheckGuardsEachReplaceAndAFailureKeepsWhatWasWritten) {
  dir_.WriteFile(kGoNix, marker(kGoNix) + "old\n");
  dir_.WriteFile(kJust, marker(kJust) + "old\n");
  std::vector<std::string> steps;
  recheck = [&](const std::string& path) -> Error {
    steps.push_back("recheck " + path);
    // Each file adds three steps: recheck, rename hook, recheck. Step 6 is therefore the second
    // recheck of the second file, when the first file is already replaced.
    if (steps.size() == 6) return Error::New("the plan no longer holds");
    return Error();
  };
  files::publishHooks hooks;
  hooks.beforeRename = [&](std::string_view at) {
    steps.push_back("rename " + std::string(at));
    return Error();
  };
  LocalRefreshResult out = refresh({kGoNix, kJust}, hooks);
  // Each file re-checked before its write and again right before the
  // rename; the second file's plan failed in that last window.
  EXPECT_THAT(steps, ElementsAre("recheck nix/hooks/go.nix", "rename go.nix", "recheck nix/hooks/go.nix",
                                 "recheck just/vestak.just", "rename vestak.just", "recheck just/vestak.just"));
  EXPECT_EQ(out.err.Message(), "replacing managed destination \"vestak.just\": the plan no longer holds");
  // The error comes together with the path already rewritten, so a caller can tell how far the
  // refresh got.
  EXPECT_THAT(out.value, ElementsAre(kGoNix));
  EXPECT_EQ(dir_.ReadFile(kGoNix), rendered[kGoNix]);
  EXPECT_EQ(dir_.ReadFile(kJust), marker(kJust) + "old\n");
}

TEST_F(LocalRefreshTest, AnInspectionFailureNamesTheDestinationInTheWordsOfTheParts) {
  dir_.WriteFile(kJust, marker(kJust) + "old\n");
  inspectError = Error::Make<platform::ErrTooLarge>("vestak.just", 16);
  LocalRefreshResult plain = refresh({kJust});
  // The error matches both the wrapper type and the original one, because the wrapper returns the
  // original from Causes.
  ASSERT_TRUE(plain.err.Is<localInspectionError>());
  EXPECT_TRUE(plain.err.Is<platform::ErrTooLarge>());
  EXPECT_EQ(plain.err.Message(),
            "inspecting local-only destination \"just/vestak.just\": " + inspectError.Message());

  parts with = fakeParts();
  // The callback replaces only the words after the colon; the destination's name still comes from
  // the wrapper.
  with.InspectionCause = [](const Error& err) { return "the managed destination is too large"; };
  LocalRefreshResult worded = Apply(with, &cfg, dir_.path(), {kJust});
  EXPECT_EQ(worded.err.Message(),
            "inspecting local-only destination \"just/vestak.just\": the managed destination is too large");
  EXPECT_EQ(dir_.ReadFile(kJust), marker(kJust) + "old\n");
}

TEST_F(LocalRefreshTest, AProjectDirectoryGivenThroughALinkIsRefused) {
  dir_.WriteFile(kJust, marker(kJust));
  const std::string link = outside_.Join("project");
  ASSERT_EQ(::symlink(dir_.path().c_str(), link.c_str()), 0);
  // This differs from the bytes on disk, so a refresh that followed the link would visibly change
  // the file.
  rendered[kJust] = "x";
  LocalRefreshResult out = Apply(fakeParts(), &cfg, link, {kJust});
  EXPECT_EQ(out.err.Message(), "local-only project root must be a directory, not a symlink");
  EXPECT_EQ(dir_.ReadFile(kJust), marker(kJust));
}

}  // namespace
}  // namespace vestak::localrefresh
