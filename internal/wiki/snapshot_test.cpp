/*
 * Pins the checks a wiki passes through as text from Git: the reference listing that yields a head
 * commit, the tree listing that yields entries, the batch output that fills in their content, and
 * the validation of a finished snapshot. Path rules are tested both alone and across one listing,
 * where a shared set of seen paths matters. Small builders make well-formed records, and the cases
 * then break one property at a time. Exact messages, reasons and paths are compared, so rewording
 * an error means changing these tests too.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/wiki/remote.hpp"

namespace vestak::wiki {
namespace {

// Forty lower-case hex digits, the length of a SHA-1 object name.
const std::string kBlob = "0123456789abcdef0123456789abcdef01234567";

// Builds one record in the shape of `git ls-tree -z`. The NUL is added as a one-character string
// because appending the literal "\0" would add nothing.
std::string Record(const std::string& path, const std::string& mode = "100644", const std::string& type = "blob") {
  return mode + " " + type + " " + kBlob + "\t" + path + std::string(1, '\0');
}

// A fresh set for each call means one path cannot collide with another, so a refusal comes from
// the path itself. Collisions need the shared set used further down.
Error PathCheck(const std::string& path) {
  WikiPathSet seen;
  return validateWikiSnapshotPath(path, seen);
}

TEST(WikiSnapshotPaths, RefusesUnsafeAndReservedNames) {
  const std::string unsafe[] = {
      "CON", "con.md", "Aux.txt", "lpt9.txt", "COM\u00b9.md", "lpt\u00b3", "clock$.md", "CONIN$", "conout$.x",
      "con\u0131n$",  // dotless i is I in upper case
      "a./b.md", "a /b.md", "b.md ", ".GIT/config", "docs/.Git", "git~1/x", "GIT~1", ".vestak-wiki-base",
      ".vestak-wiki-tmp-x", "zero\u200bwidth.md", "soft\u00adhyphen.md", "bidi\u202e.md", "tab\there.md",
      "c1\u0085.md", "a\\b.md", "a:b", "a<b", "a>b", "a\"b", "a|b", "a?b", "a*b", "./a.md", "a/../b.md", "a//b.md",
      "/abs.md", "trailing/", std::string(256, 'x'),
  };
  // The ending of the message proves that the element check refused the name. The 256-byte name is
  // far below the limit for whole paths, so it too must get that far and fail as a single element.
  for (const auto& p : unsafe) {
    Error err = PathCheck(p);
    auto* r = err.As<WikiReadinessError>();
    ASSERT_NE(r, nullptr) << p;
    EXPECT_EQ(r->Reason, "unsafe-file") << p;
    EXPECT_EQ(r->Path, p);
    EXPECT_THAT(err.Message(), ::testing::EndsWith("has an unsafe or reserved path")) << p;
  }
  // Near misses of the refused names: "COM0" and "LPT10" are not in the device list, "com" lacks a
  // digit, and 255 bytes is the longest element let through.
  const std::string fine[] = {"COM0.md", "LPT10.md", "concert.md", "Home.md", "docs/a.md", "CONSOLE", "com.md",
                              "\u00e9t\u00e9.md", "_Sidebar.md", "a b.md", "\u65e5\u672c.md", std::string(255, 'x')};
  for (const auto& p : fine) EXPECT_FALSE(PathCheck(p)) << p << ": " << PathCheck(p).Message();
}

TEST(WikiSnapshotPaths, RefusesInvalidAndOverlongPaths) {
  EXPECT_EQ(PathCheck("").Message(), "wiki file \"\" has an invalid path");
  // Quoting turns the broken byte into a visible escape, so the message itself stays readable.
  EXPECT_EQ(PathCheck("bad\xff.md").Message(), "wiki file \"bad\\xff.md\" has an invalid path");
  // Eleven characters cover just the opening up to the quote, which avoids spelling out a name of
  // 4097 letters.
  EXPECT_EQ(PathCheck(std::string(4097, 'a')).Message().substr(0, 11), "wiki file \"");
  std::string deep;
  // The first turn adds "d" and the other 64 add "/d", giving 65 components. Dropping the first
  // two characters below removes "d/" and leaves 64, the largest depth accepted.
  for (int i = 0; i < 65; i++) deep += i ? "/d" : "d";
  EXPECT_EQ(PathCheck(deep).Message(), "wiki file \"" + deep + "\" exceeds the 64-component path limit");
  EXPECT_FALSE(PathCheck(deep.substr(2)));
}

TEST(WikiSnapshotPaths, CollisionsAcrossOneListing) {
  struct Case {
    std::vector<std::string> paths;
    std::string message;  // empty: no collision
  };
  // Each message names the newcomer first and then the form already stored. That is why a
  // directory shows up as "Docs/" with its slash, although the path that brought it in was
  // "Docs/a.md".
  const Case cases[] = {
      {{"Home.md", "HOME.md"}, "wiki path \"HOME.md\" collides with \"Home.md\" on another platform"},
      {{"docs", "docs/a.md"}, "wiki path \"docs/a.md\" collides with \"docs\" on another platform"},
      {{"Docs/a.md", "docs"}, "wiki path \"docs\" collides with \"Docs/\" on another platform"},
      {{"caf\u00e9.md", "cafe\u0301.md"}, "wiki path \"cafe\u0301.md\" collides with \"caf\u00e9.md\" on another platform"},
      {{"\u212a.md", "k.md"}, "wiki path \"k.md\" collides with \"\u212a.md\" on another platform"},
      {{"a.md", "a.md"}, "wiki path \"a.md\" collides with \"a.md\" on another platform"},
      {{"docs/a.md", "docs/b.md", "Docs/c.md"}, "wiki path \"Docs/c.md\" collides with \"docs/\" on another platform"},
      {{"docs/a.md", "docs/b.md", "other/a.md"}, ""},
  };
  for (const auto& c : cases) {
    WikiPathSet seen;
    Error last;
    for (const auto& p : c.paths) {
      last = validateWikiSnapshotPath(p, seen);
      // Stopping at the first refusal keeps its message in `last`. A listing with no collision
      // ends with an empty error, whose message equals the empty string in the table.
      if (last) break;
    }
    EXPECT_EQ(last.Message(), c.message) << c.paths.front();
  }
}

TEST(WikiSnapshotTree, CountsFilesUpToTheLimit) {
  std::string listing;
  // Distinct names keep collisions out of the way, so the count alone decides: 10000 records pass
  // and one more fails. That failure has the reason "read-failed", unlike a bad path, which is
  // "unsafe-file".
  for (size_t i = 0; i < kWikiFileCountLimit; i++) listing += Record("p" + std::to_string(i) + ".md");
  auto ok = parseWikiSnapshotTree(listing);
  ASSERT_TRUE(ok.ok()) << ok.error().Message();
  EXPECT_EQ(ok->size(), 10000u);
  listing += Record("one-more.md");
  auto over = parseWikiSnapshotTree(listing);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().Message(), "wiki exceeds the 10000-file limit");
  EXPECT_EQ(WikiReasonOf(over.error()), "read-failed");
}

TEST(WikiSnapshotTree, RefusesLinksSubmodulesAndBrokenListings) {
  // Mode 120000 is a symbolic link and 160000 a submodule commit. A good record comes first here
  // to show that the error carries the path of the offending entry, not of the first one.
  auto link = parseWikiSnapshotTree(Record("Home.md") + Record("link.md", "120000"));
  ASSERT_FALSE(link.ok());
  EXPECT_EQ(link.error().Message(), "wiki file \"link.md\" has an unsupported Git mode or type");
  EXPECT_EQ(link.error().As<WikiReadinessError>()->Path, "link.md");
  auto sub = parseWikiSnapshotTree(Record("lib", "160000", "commit"));
  EXPECT_EQ(WikiReasonOf(sub.error()), "unsafe-file");
  // The record lacks its closing NUL, so a listing cut off in transit is refused instead of being
  // read as complete.
  EXPECT_EQ(parseWikiSnapshotTree("100644 blob " + kBlob + "\tHome.md").error().Message(), "wiki tree is incomplete");
  auto exec = parseWikiSnapshotTree(Record("run.sh", "100755") + Record("Home.md"));
  ASSERT_TRUE(exec.ok());
  // Git's 100755 and 100644 are reduced to their permission bits, and entries keep the order of
  // the listing.
  EXPECT_EQ((*exec)[0].file.Mode, 0755u);
  EXPECT_EQ((*exec)[1].file.Mode, 0644u);
  EXPECT_EQ((*exec)[1].object, kBlob);
  // An empty tree parses as success with no entries; refusing an empty wiki is left to the
  // snapshot validation.
  EXPECT_EQ(parseWikiSnapshotTree("").value().size(), 0u);
}

// Entries as they stand before their blobs are read: the content is empty, and all share one
// object name, so each header made by Blob fits whichever entry is next.
std::vector<WikiTreeEntry> Entries(size_t n) {
  std::vector<WikiTreeEntry> out;
  for (size_t i = 0; i < n; i++) out.push_back({{"f" + std::to_string(i), 0644, ""}, kBlob});
  return out;
}

// One answer in the shape of `git cat-file --batch`: a header with name, type and size, then the
// content and a line break that the size does not count.
std::string Blob(size_t size, const std::string& type = "blob") {
  return kBlob + " " + type + " " + std::to_string(size) + "\n" + std::string(size, 'x') + "\n";
}

TEST(WikiSnapshotBlobs, HoldsEachFileAndTheTotalToTheirLimits) {
  auto one = Entries(1);
  // An Error tests true when it holds a failure, so ASSERT_FALSE here means that decoding
  // succeeded. The content is written into the entries passed in.
  ASSERT_FALSE(decodeWikiBlobs(Blob(kWikiFileSizeLimit), one));
  EXPECT_EQ(one[0].file.Content.size(), kWikiFileSizeLimit);

  auto big = Entries(1);
  EXPECT_EQ(decodeWikiBlobs(Blob(kWikiFileSizeLimit + 1), big).Message(),
            "wiki blob \"f0\" exceeds the 16777216-byte limit");

  // Four files of 16 MiB reach the total exactly; the fifth passes it.
  auto five = Entries(5);
  std::string batch;
  // 4 x 16777216 is 67108864 bytes, exactly the total limit, so the single byte of the fifth file
  // is what breaks it. The message speaks of the whole wiki, but the path still names "f4".
  for (int i = 0; i < 4; i++) batch += Blob(kWikiFileSizeLimit);
  batch += Blob(1);
  Error total = decodeWikiBlobs(batch, five);
  EXPECT_EQ(total.Message(), "wiki exceeds the 67108864-byte total limit");
  EXPECT_EQ(total.As<WikiReadinessError>()->Path, "f4");
}

TEST(WikiSnapshotBlobs, RefusesMalformedBatchOutput) {
  struct Case {
    std::string batch;
    std::string message;
  };
  // The wording depends on where the answer breaks. Three bytes with no line break after them, or
  // with "d" in its place, are "incomplete"; a size of 5 with only four bytes left cannot be read.
  // A negative or non-numeric size has its own message, and a well-formed answer for a different
  // object is refused.
  const Case cases[] = {
      {"", "cannot read wiki blob \"f0\""},
      {kBlob + " blob 3\nabc", "wiki blob \"f0\" is incomplete"},
      {kBlob + " blob 3\nabcd", "wiki blob \"f0\" is incomplete"},
      {kBlob + " blob 5\nabc\n", "cannot read wiki blob \"f0\""},
      {kBlob + " tree 3\nabc\n", "cannot read wiki blob \"f0\""},
      {kBlob + " missing\n", "cannot read wiki blob \"f0\""},
      {kBlob + " blob -3\nabc\n", "wiki blob \"f0\" has an invalid size"},
      {kBlob + " blob x\nabc\n", "wiki blob \"f0\" has an invalid size"},
      {"ffffffffffffffffffffffffffffffffffffffff blob 3\nabc\n", "cannot read wiki blob \"f0\""},
  };
  for (const auto& c : cases) {
    auto e = Entries(1);
    Error err = decodeWikiBlobs(c.batch, e);
    EXPECT_EQ(err.Message(), c.message) << c.batch;
    EXPECT_EQ(WikiReasonOf(err), "read-failed");
  }
}

TEST(WikiSnapshotValidation, RefusesBadHeadsModesAndSizes) {
  // Each case below copies this valid snapshot and spoils one thing, so the message can come only
  // from that change.
  WikiSnapshot good{kBlob, {{"Home.md", 0644, "hi"}}, Error()};
  EXPECT_FALSE(ValidateWikiSnapshot(&good));
  EXPECT_EQ(ValidateWikiSnapshot(nullptr).Message(), "invalid or empty wiki snapshot");
  WikiSnapshot upper = good;
  // Hex digits in upper case are refused, even though the length is right.
  upper.Head = "0123456789ABCDEF0123456789abcdef01234567";
  EXPECT_EQ(ValidateWikiSnapshot(&upper).Message(), "invalid or empty wiki snapshot");
  WikiSnapshot none{kBlob, {}, Error()};
  EXPECT_EQ(ValidateWikiSnapshot(&none).Message(), "invalid or empty wiki snapshot");
  WikiSnapshot mode = good;
  mode.Files[0].Mode = 0600;
  Error m = ValidateWikiSnapshot(&mode);
  EXPECT_EQ(m.Message(), "unsupported wiki file mode for \"Home.md\"");
  EXPECT_EQ(m.As<WikiReadinessError>()->Path, "Home.md");
  WikiSnapshot large = good;
  large.Files[0].Content.assign(kWikiFileSizeLimit + 1, 'x');
  EXPECT_EQ(ValidateWikiSnapshot(&large).Message(), "wiki snapshot exceeds size limits");
  WikiSnapshot collide = good;
  // The collision rule holds for a finished snapshot too, not just while a tree listing is read.
  collide.Files.push_back({"home.md", 0644, ""});
  EXPECT_EQ(ValidateWikiSnapshot(&collide).Message(), "wiki path \"home.md\" collides with \"Home.md\" on another platform");
}

TEST(WikiRemoteHead, ParsesTheReferenceListing) {
  const std::string a(40, 'a'), b(40, 'b');
  // The tag lines point at another commit without disturbing the result, and the "^{}" line is how
  // Git lists the commit an annotated tag leads to.
  auto head = parseWikiRemoteHead(a + "\tHEAD\n" + a + "\trefs/heads/master\n" + b + "\trefs/tags/v1\n" + a +
                                  "\trefs/tags/v1^{}\n");
  ASSERT_TRUE(head.ok()) << head.error().Message();
  EXPECT_EQ(*head, a);
  // One bad line spoils the whole listing, even where HEAD itself is good: "a..b", "x.lock" and a
  // bare "master" each follow a valid HEAD line. The others repeat HEAD, omit it, use a space for
  // the tab, drop the last line break or write the hash in upper case.
  const std::string refused[] = {
      a + "\tHEAD\n" + a + "\tHEAD\n",
      a + " HEAD\n",
      a + "\tHEAD\n" + b + "\trefs/heads/a..b\n",
      b + "\trefs/heads/master\n",
      a + "\tHEAD",
      std::string(40, 'A') + "\tHEAD\n",
      a + "\tHEAD\n" + b + "\trefs/heads/x.lock\n",
      a + "\tHEAD\n" + b + "\tmaster\n",
  };
  for (const auto& r : refused) {
    auto got = parseWikiRemoteHead(r);
    ASSERT_FALSE(got.ok()) << r;
    EXPECT_EQ(got.error().Message(), "wiki default branch cannot be inspected; check the wiki repository HEAD") << r;
  }
  // No output at all is told apart from a malformed listing by its reason.
  EXPECT_EQ(WikiReasonOf(parseWikiRemoteHead("").error()), "empty");
}

TEST(WikiRemoteHead, ValidReferenceNames) {
  for (const char* ok : {"HEAD", "refs/heads/main", "refs/tags/v1^{}", "refs/heads/feature/x"}) {
    EXPECT_TRUE(validWikiRemoteRef(ok)) << ok;
  }
  // A single "^{}" suffix is allowed, but a second one is not, as "^" is illegal within the name
  // itself.
  for (const char* bad : {"refs/heads/.hidden", "refs/heads/x.", "refs//x", "refs/heads/a@{b", "refs/heads/a b",
                          "refs/heads/a~1", "refs/heads/a\x7f", "heads/main", "refs/heads/x^{}^{}"}) {
    EXPECT_FALSE(validWikiRemoteRef(bad)) << bad;
  }
}

TEST(WikiRemoteHead, AnExpectedHeadThatIsNoCommitStartsNothing) {
  // "HEAD" is a symbolic name, not a commit hash. The host lies under the reserved "invalid"
  // domain, so a real lookup could not succeed and would not give this message.
  Error err = RecheckWikiHead("https://example.invalid/o/r.wiki.git", "HEAD");
  EXPECT_EQ(err.Message(), "wiki expected HEAD is invalid");
  EXPECT_EQ(WikiReasonOf(err), "inspection-failed");
}

}  // namespace
}  // namespace vestak::wiki
