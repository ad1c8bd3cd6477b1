/*
 * Exercises RootFS on real files: reading, creating, renaming, linking and removing entries below
 * one open directory, and refusing paths that lead out of it. Tests set up files, links and pipes
 * directly through dir_ and outside_, act through root_, and look at the disk again through the
 * temporary directories, so that the outcome does not rest on what RootFS itself reports. Results
 * are checked with ok(), while a bare Error converts to true when it holds a failure:
 * EXPECT_FALSE(root_.Link(...)) expects the link to succeed. Operations that change the tree take
 * writeKey().
 */
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "internal/files/write_access.hpp"
#include "internal/platform/rootfs.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::platform {
namespace {

using files::detail::writeKey;
using testsupport::TempDir;

// dir_ is the directory opened as the root and outside_ is a place no path below the root may
// reach. root_ is declared last, so it is destroyed first, before the directories it works on.
class RootFSTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto r = RootFS::Open(dir_.path());
    // A fatal failure in SetUp keeps the test body from running, so the tests use root_ without
    // checking it again.
    ASSERT_TRUE(r.ok()) << r.error().Message();
    root_ = std::move(*r);
  }
  // Stores `target` as given: a relative one resolves from the link's own directory, and it need
  // not exist. The parent of `rel` must exist already. A failed ASSERT here leaves only this
  // helper, not the calling test.
  void Symlink(const std::string& target, const std::string& rel) {
    ASSERT_EQ(::symlink(target.c_str(), dir_.Join(rel).c_str()), 0) << rel;
  }
  void Mkfifo(const std::string& rel) { ASSERT_EQ(::mkfifo(dir_.Join(rel).c_str(), 0600), 0) << rel; }

  TempDir dir_;
  TempDir outside_;
  RootFS root_;
};

TEST_F(RootFSTest, LstatReportsKindsWithoutFollowingTheFinalLink) {
  dir_.WriteFile("a/file.txt", "hello");
  Symlink("file.txt", "a/link");
  Mkfifo("a/pipe");
  // Set explicitly, because the mode a file is created with depends on the umask.
  ASSERT_EQ(::chmod(dir_.Join("a/file.txt").c_str(), 0640), 0);

  auto f = root_.Lstat("a/file.txt");
  ASSERT_TRUE(f.ok()) << f.error().Message();
  EXPECT_EQ(f->type, FileType::Regular);
  // The mode holds the permission bits alone; the file type is reported separately in `type`.
  EXPECT_EQ(f->mode, 0640u);
  EXPECT_EQ(f->size, 5u);
  EXPECT_EQ(f->nlink, 1u);

  // The link leads to a regular file, so following it would report Regular here.
  auto l = root_.Lstat("a/link");
  ASSERT_TRUE(l.ok()) << l.error().Message();
  EXPECT_EQ(l->type, FileType::Symlink);

  auto p = root_.Lstat("a/pipe");
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p->type, FileType::Fifo);

  auto d = root_.Lstat("a");
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(d->type, FileType::Dir);

  // "." and LstatRoot() must identify the same directory, while "a" must differ from it; otherwise
  // SameFile would prove nothing.
  auto dot = root_.Lstat(".");
  ASSERT_TRUE(dot.ok()) << dot.error().Message();
  auto self = root_.LstatRoot();
  ASSERT_TRUE(self.ok());
  EXPECT_TRUE(self->IsDir());
  EXPECT_TRUE(SameFile(*dot, *self));
  EXPECT_FALSE(SameFile(*d, *self));
}

// Not even "a" exists, yet the error carries the whole path as it was asked for, both in the
// message and in the PathError fields.
TEST_F(RootFSTest, MissingEntryIsNotExistWithPathInMessage) {
  auto r = root_.Lstat("a/b");
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(IsNotExist(r.error()));
  EXPECT_FALSE(IsExist(r.error()));
  EXPECT_EQ(r.error().Message(), "fstatat a/b: no such file or directory");
  auto* pe = r.error().As<PathError>();
  ASSERT_NE(pe, nullptr);
  EXPECT_EQ(pe->op(), "fstatat");
  EXPECT_EQ(pe->path(), "a/b");
  EXPECT_EQ(pe->err(), ENOENT);

  // Still recognisable when wrapped.
  Error wrapped = Error::Wrap("reading config: ", r.error());
  EXPECT_TRUE(IsNotExist(wrapped));
  EXPECT_EQ(ErrnoOf(wrapped), ENOENT);
}

// Every way out of the root is refused by the kernel's resolution, whatever
// operation asks.
TEST_F(RootFSTest, PathsLeavingTheRootAreRefused) {
  outside_.WriteFile("secret", "s");
  outside_.WriteFile("sub/secret", "s");
  dir_.WriteFile("inner/file", "x");
  // The three links out cover an absolute target, a relative one and a directory in the middle of
  // a path. inner-link stays inside the root and shows that links are refused wherever they lead.
  Symlink(outside_.Join("secret"), "abs-link");
  Symlink("../" + outside_.path().substr(outside_.path().rfind('/') + 1) + "/secret", "rel-link");
  Symlink(outside_.Join("sub"), "dir-link");
  Symlink("inner", "inner-link");

  // The last component of the outside path: /tmp/abc gives "abc", so that "../abc/secret" names
  // the file from the root when both temporary directories share a parent.
  const std::string outsideName = outside_.path().substr(outside_.path().rfind('/') + 1);
  const std::string reads[] = {
      "abs-link", "rel-link", "dir-link/secret", "inner-link/file", "../x", "inner/../../x",
      outside_.Join("secret"), "/etc/passwd", "inner/../../" + outsideName + "/secret",
  };
  for (const auto& p : reads) {
    SCOPED_TRACE(p);
    EXPECT_FALSE(root_.ReadFileLimited(p, 100).ok());
    EXPECT_FALSE(root_.OpenRead(p).ok());
    EXPECT_FALSE(root_.OpenRoot(p).ok());
    // Truncation is tried on the same paths because following one would change a file outside, not
    // merely read it.
    EXPECT_FALSE(root_.OpenTruncate(writeKey(), p, 0644).ok());
  }
  const std::string creates[] = {
      "dir-link/new", "inner-link/new", "../new", outside_.Join("new"), "inner/../../new",
      "../" + outsideName + "/new",
  };
  for (const auto& p : creates) {
    SCOPED_TRACE(p);
    EXPECT_FALSE(root_.CreateExclusive(writeKey(), p, 0600).ok());
    EXPECT_FALSE(root_.OpenTruncate(writeKey(), p, 0600).ok());
    // The suffixes give each operation a name of its own: "../new" becomes "../new-dir" and
    // "../new-link". Link starts from a file that exists, so a missing source cannot be the reason
    // it fails.
    EXPECT_TRUE(root_.Mkdir(writeKey(), p + "-dir", 0755));
    EXPECT_TRUE(root_.Link(writeKey(), "inner/file", p + "-link"));
  }
  // An error alone would not show that nothing was made before the call failed, so the outside
  // directory is looked at as well.
  EXPECT_FALSE(outside_.Exists("new"));
  EXPECT_FALSE(outside_.Exists("sub/new"));
  EXPECT_FALSE(outside_.Exists("new-dir"));
  EXPECT_FALSE(outside_.Exists("new-link"));
  // Intermediate links and escapes are refused for the operations on a
  // final component too.
  EXPECT_FALSE(root_.Lstat("dir-link/secret").ok());
  EXPECT_FALSE(root_.Lstat("../x").ok());
  EXPECT_FALSE(root_.Lstat("..").ok());
  EXPECT_FALSE(root_.RemoveFile(writeKey(), "dir-link/secret").ok());
  EXPECT_FALSE(root_.Rename(writeKey(), "inner/file", "dir-link/moved").ok());
  EXPECT_FALSE(root_.Link(writeKey(), "inner/file", "../linked").ok());
  EXPECT_FALSE(root_.Remove(writeKey(), "..").ok());
  EXPECT_FALSE(root_.RemoveDir(writeKey(), "inner/..").ok());

  // An escape has its own wording, distinct from a missing file, although no "x" was created
  // there.
  auto esc = root_.OpenRead("../x");
  ASSERT_FALSE(esc.ok());
  EXPECT_EQ(esc.error().Message(), "openat ../x: path escapes from parent");

  // The refused removal, rename and link must have left both sides as they were, including the
  // source of the rename.
  EXPECT_TRUE(outside_.Exists("secret"));
  EXPECT_TRUE(outside_.Exists("sub/secret"));
  EXPECT_FALSE(outside_.Exists("linked"));
  EXPECT_FALSE(outside_.Exists("sub/moved"));
  EXPECT_TRUE(dir_.Exists("inner/file"));
}

// ".." is not refused as such: a/b/.. leads back to a, and b/f from there is the file, without
// ever leaving the root.
TEST_F(RootFSTest, DotDotThatStaysInsideIsResolved) {
  dir_.WriteFile("a/b/f", "inside");
  auto r = root_.ReadFileLimited("a/b/../b/f", 100);
  ASSERT_TRUE(r.ok()) << r.error().Message();
  EXPECT_EQ(*r, "inside");
}

TEST_F(RootFSTest, RootMustBeARealDirectory) {
  ASSERT_EQ(::mkdir(outside_.Join("real").c_str(), 0755), 0);
  ASSERT_EQ(::symlink(outside_.Join("real").c_str(), outside_.Join("link").c_str()), 0);
  outside_.WriteFile("plain", "x");
  EXPECT_TRUE(RootFS::Open(outside_.Join("real")).ok());
  // The link leads to the very directory that opened one line above, so the link itself is what is
  // refused.
  EXPECT_FALSE(RootFS::Open(outside_.Join("link")).ok());
  EXPECT_FALSE(RootFS::Open(outside_.Join("plain")).ok());
  auto missing = RootFS::Open(outside_.Join("missing"));
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(IsNotExist(missing.error()));
}

TEST_F(RootFSTest, CreateExclusiveWritesAndRefusesExistingEntries) {
  auto f = root_.CreateExclusive(writeKey(), "new.txt", 0600);
  ASSERT_TRUE(f.ok()) << f.error().Message();
  // Write returns an Error, so false means that the bytes were written.
  EXPECT_FALSE(f->Write(writeKey(), "abc"));
  // Created with 0600 and then widened: a chmod is not subject to the umask, so the file must end
  // up with exactly 0644.
  EXPECT_TRUE(f->Chmod(writeKey(), 0644).ok());
  EXPECT_TRUE(f->Sync().ok());
  EXPECT_TRUE(f->Close().ok());
  // A second Close reports a failure instead of closing a descriptor number that may by then
  // belong to another file.
  EXPECT_FALSE(f->Close().ok());
  EXPECT_EQ(dir_.ReadFile("new.txt"), "abc");
  struct stat st;
  ASSERT_EQ(::stat(dir_.Join("new.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);

  auto again = root_.CreateExclusive(writeKey(), "new.txt", 0600);
  ASSERT_FALSE(again.ok());
  EXPECT_TRUE(IsExist(again.error()));

  // A dangling link is an existing entry, and is not followed.
  Symlink(outside_.Join("target"), "dangling");
  auto viaLink = root_.CreateExclusive(writeKey(), "dangling", 0600);
  EXPECT_FALSE(viaLink.ok());
  EXPECT_FALSE(outside_.Exists("target"));
}

// Opening a pipe for reading normally waits for a writer, and none ever comes here. OpenRead still
// hands out the pipe, so telling kinds apart is left to its caller, while ReadFileLimited refuses
// it.
TEST_F(RootFSTest, ReadingAFifoReturnsAtOnceAsNotRegular) {
  Mkfifo("pipe");
  auto start = std::chrono::steady_clock::now();
  auto r = root_.ReadFileLimited("pipe", 1024);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().Is<ErrNotRegular>());
  EXPECT_EQ(r.error().Message(), "\"pipe\" is not a regular file");

  auto f = root_.OpenRead("pipe");
  ASSERT_TRUE(f.ok()) << f.error().Message();
  auto info = f->Stat();
  ASSERT_TRUE(info.ok());
  EXPECT_EQ(info->type, FileType::Fifo);

  // Writing in place to a pipe neither blocks nor succeeds.
  auto w = root_.OpenTruncate(writeKey(), "pipe", 0644);
  EXPECT_FALSE(w.ok());
  // The clock started before the first read, so the limit covers all three attempts together.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// The limit is inclusive: 16 bytes pass a limit of 16, and 17 do not.
TEST_F(RootFSTest, ReadFileLimitedReportsTooLargeDistinctly) {
  dir_.WriteFile("exact", std::string(16, 'x'));
  dir_.WriteFile("over", std::string(17, 'x'));
  dir_.WriteFile("empty", "");
  auto exact = root_.ReadFileLimited("exact", 16);
  ASSERT_TRUE(exact.ok()) << exact.error().Message();
  EXPECT_EQ(exact->size(), 16u);
  // The largest limit is a case of its own: reading up to limit + 1 bytes to notice an excess
  // would wrap around to 0.
  auto unbounded = root_.ReadFileLimited("over", UINT64_MAX);
  ASSERT_TRUE(unbounded.ok());
  EXPECT_EQ(unbounded->size(), 17u);
  auto empty = root_.ReadFileLimited("empty", 16);
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(*empty, "");

  auto over = root_.ReadFileLimited("over", 16);
  ASSERT_FALSE(over.ok());
  auto* tl = over.error().As<ErrTooLarge>();
  ASSERT_NE(tl, nullptr);
  EXPECT_EQ(tl->limit(), 16u);
  EXPECT_EQ(tl->path(), "over");
  EXPECT_EQ(over.error().Message(), "\"over\" exceeds 16 bytes");
  EXPECT_FALSE(over.error().Is<PathError>());

  // A file that grew after its size was taken is caught by the read itself.
  auto f = root_.OpenRead("over");
  ASSERT_TRUE(f.ok());
  auto all = f->ReadAllLimited(16);
  ASSERT_FALSE(all.ok());
  EXPECT_TRUE(all.error().Is<ErrTooLarge>());

  // The target has 16 bytes, well below 100, so the failure comes from the link and must not pass
  // for a size problem.
  Symlink("exact", "link");
  auto link = root_.ReadFileLimited("link", 100);
  ASSERT_FALSE(link.ok());
  EXPECT_FALSE(link.error().Is<ErrTooLarge>());
  ASSERT_EQ(::mkdir(dir_.Join("d").c_str(), 0755), 0);
  auto d = root_.ReadFileLimited("d", 100);
  ASSERT_FALSE(d.ok());
  EXPECT_TRUE(d.error().Is<ErrNotRegular>());
}

TEST_F(RootFSTest, OpenTruncateReplacesContentInPlaceOrCreates) {
  // The old content is longer than the new: without truncation the file would read "newg old
  // content".
  dir_.WriteFile("f", "long old content");
  auto before = root_.Lstat("f");
  ASSERT_TRUE(before.ok());
  {
    auto f = root_.OpenTruncate(writeKey(), "f", 0600);
    ASSERT_TRUE(f.ok()) << f.error().Message();
    ASSERT_TRUE(f->Write(writeKey(), "new").ok());
    ASSERT_TRUE(f->Close().ok());
  }
  EXPECT_EQ(dir_.ReadFile("f"), "new");
  auto after = root_.Lstat("f");
  ASSERT_TRUE(after.ok());
  // The same file before and after means it was rewritten in place, not replaced by a new one
  // under the old name.
  EXPECT_TRUE(SameFile(*before, *after));

  auto created = root_.OpenTruncate(writeKey(), "g", 0600);
  ASSERT_TRUE(created.ok());
  ASSERT_TRUE(created->Close().ok());
  EXPECT_TRUE(dir_.Exists("g"));

  outside_.WriteFile("target", "keep");
  Symlink(outside_.Join("target"), "link");
  EXPECT_FALSE(root_.OpenTruncate(writeKey(), "link", 0644).ok());
  // The refusal must come before any truncation, or the target would be empty by now.
  EXPECT_EQ(outside_.ReadFile("target"), "keep");
}

TEST_F(RootFSTest, SubdirectoryIsARootOfItsOwn) {
  dir_.WriteFile("sub/inner/f", "deep");
  dir_.WriteFile("top", "top");
  auto sub = root_.OpenRoot("sub");
  ASSERT_TRUE(sub.ok()) << sub.error().Message();
  EXPECT_EQ(sub->Name(), dir_.path() + "/sub");
  auto r = sub->ReadFileLimited("inner/f", 100);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, "deep");
  // "top" exists and root_ may read it, but the new root is confined to its own directory.
  EXPECT_FALSE(sub->ReadFileLimited("../top", 100).ok());
  auto info = sub->LstatRoot();
  auto viaParent = root_.Lstat("sub");
  ASSERT_TRUE(info.ok() && viaParent.ok());
  EXPECT_TRUE(SameFile(*info, *viaParent));

  Symlink("sub", "sub-link");
  EXPECT_FALSE(root_.OpenRoot("sub-link").ok());
  EXPECT_FALSE(root_.OpenRoot("top").ok());
}

TEST_F(RootFSTest, RenameAndRenameNoReplace) {
  dir_.WriteFile("a", "A");
  dir_.WriteFile("b", "B");
  dir_.WriteFile("c", "C");

  // Both names must be untouched after the refusal; the message lists source and target in that
  // order.
  Error err = root_.RenameNoReplace(writeKey(), "a", "b");
  ASSERT_TRUE(err);
  EXPECT_TRUE(IsExist(err));
  EXPECT_EQ(err.Message(), "renameat a b: file exists");
  EXPECT_EQ(dir_.ReadFile("a"), "A");
  EXPECT_EQ(dir_.ReadFile("b"), "B");

  ASSERT_FALSE(root_.Mkdir(writeKey(), "d", 0755));
  ASSERT_FALSE(root_.RenameNoReplace(writeKey(), "a", "d/a"));
  EXPECT_FALSE(dir_.Exists("a"));
  EXPECT_EQ(dir_.ReadFile("d/a"), "A");

  // Plain Rename replaces an existing target: b held "B" and now holds what c held.
  ASSERT_FALSE(root_.Rename(writeKey(), "c", "b"));
  EXPECT_EQ(dir_.ReadFile("b"), "C");
  EXPECT_FALSE(dir_.Exists("c"));

  Error missing = root_.Rename(writeKey(), "nope", "x");
  EXPECT_TRUE(IsNotExist(missing));
}

TEST_F(RootFSTest, LinkMakesASecondNameAndDoesNotFollowLinks) {
  dir_.WriteFile("f", "data");
  ASSERT_FALSE(root_.Link(writeKey(), "f", "g"));
  auto f = root_.Lstat("f");
  auto g = root_.Lstat("g");
  ASSERT_TRUE(f.ok() && g.ok());
  EXPECT_TRUE(SameFile(*f, *g));
  EXPECT_EQ(g->nlink, 2u);
  EXPECT_TRUE(IsExist(root_.Link(writeKey(), "f", "g")));

  Symlink("f", "sym");
  // The new name is for the link itself. Had it been followed, sym2 would be a third name of f and
  // show up as Regular.
  ASSERT_FALSE(root_.Link(writeKey(), "sym", "sym2"));
  auto s2 = root_.Lstat("sym2");
  ASSERT_TRUE(s2.ok());
  EXPECT_EQ(s2->type, FileType::Symlink);
}

TEST_F(RootFSTest, MessagesNameTheSystemCallThatFailed) {
  dir_.WriteFile("f", "x");
  // `run` makes one failing call and returns its Error, and `what` labels the case when a check
  // fails.
  struct Case {
    const char* what;
    std::function<Error()> run;
    const char* message;
  };
  // Messages have the form "call path: reason" and name the system call, not the method. ReadDir
  // on a file thus reports openat, since it fails before reading any entry.
  const std::vector<Case> cases = {
      {"lstat", [&] { return root_.Lstat("a/b").error(); }, "fstatat a/b: no such file or directory"},
      {"lstat below a file", [&] { return root_.Lstat("f/x").error(); }, "fstatat f/x: not a directory"},
      {"remove file", [&] { return root_.RemoveFile(writeKey(), "gone"); }, "unlinkat gone: no such file or directory"},
      {"remove dir", [&] { return root_.RemoveDir(writeKey(), "f"); }, "unlinkat f: not a directory"},
      {"remove", [&] { return root_.Remove(writeKey(), "gone"); }, "unlinkat gone: no such file or directory"},
      {"read dir", [&] { return root_.ReadDir("f").error(); }, "openat f: not a directory"},
      {"readlink", [&] { return root_.Readlink("f").error(); }, "readlinkat f: invalid argument"},
  };
  for (const auto& c : cases) {
    Error err = c.run();
    ASSERT_TRUE(err) << c.what;
    EXPECT_EQ(err.Message(), c.message) << c.what;
  }
}

TEST_F(RootFSTest, RemovalByKind) {
  dir_.WriteFile("f", "x");
  dir_.WriteFile("full/x", "x");
  ASSERT_EQ(::mkdir(dir_.Join("empty").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(dir_.Join("empty2").c_str(), 0755), 0);
  outside_.WriteFile("t", "keep");
  Symlink(outside_.Join("t"), "link");
  Symlink(dir_.Join("empty"), "dirlink");

  // The mismatches come first, while the entries still exist, so each refusal is about the kind
  // and not about a missing name.
  EXPECT_TRUE(root_.RemoveFile(writeKey(), "empty"));
  EXPECT_TRUE(root_.RemoveDir(writeKey(), "f"));
  // A directory that still has entries counts as IsExist too.
  EXPECT_TRUE(IsExist(root_.RemoveDir(writeKey(), "full")));

  EXPECT_FALSE(root_.RemoveFile(writeKey(), "f"));
  EXPECT_FALSE(root_.RemoveFile(writeKey(), "link"));
  // Removes the link only; "empty" must survive for the RemoveDir below to succeed.
  EXPECT_FALSE(root_.RemoveFile(writeKey(), "dirlink"));
  EXPECT_FALSE(root_.RemoveDir(writeKey(), "empty"));
  EXPECT_FALSE(root_.Remove(writeKey(), "empty2"));
  EXPECT_TRUE(IsNotExist(root_.Remove(writeKey(), "empty2")));
  EXPECT_TRUE(IsExist(root_.Remove(writeKey(), "full")));

  EXPECT_FALSE(dir_.Exists("f"));
  EXPECT_FALSE(dir_.Exists("link"));
  EXPECT_FALSE(dir_.Exists("empty"));
  EXPECT_EQ(outside_.ReadFile("t"), "keep");
}

TEST_F(RootFSTest, ReadlinkSyncDirAndReadDir) {
  Symlink("some/target", "l");
  dir_.WriteFile("d/f", "x");
  ASSERT_EQ(::mkdir(dir_.Join("d/sub").c_str(), 0755), 0);
  Symlink("f", "d/l");

  auto t = root_.Readlink("l");
  ASSERT_TRUE(t.ok()) << t.error().Message();
  EXPECT_EQ(*t, "some/target");
  // Long enough that a small fixed buffer would cut it short; the target must come back whole.
  std::string longTarget(1000, 'a');
  Symlink(longTarget, "long");
  auto lt = root_.Readlink("long");
  ASSERT_TRUE(lt.ok());
  EXPECT_EQ(*lt, longTarget);
  EXPECT_FALSE(root_.Readlink("d/f").ok());

  EXPECT_FALSE(root_.SyncDir(writeKey(), "."));
  EXPECT_FALSE(root_.SyncDir(writeKey(), "d"));
  EXPECT_TRUE(root_.SyncDir(writeKey(), "l"));

  auto entries = root_.ReadDir("d");
  ASSERT_TRUE(entries.ok()) << entries.error().Message();
  // Directories list their entries in no particular order, so they are sorted before being
  // compared by position.
  std::sort(entries->begin(), entries->end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  // Just f, l and sub: "." and ".." are left out.
  ASSERT_EQ(entries->size(), 3u);
  EXPECT_EQ((*entries)[0].name, "f");
  EXPECT_EQ((*entries)[0].type, FileType::Regular);
  EXPECT_EQ((*entries)[1].name, "l");
  EXPECT_EQ((*entries)[1].type, FileType::Symlink);
  EXPECT_EQ((*entries)[2].name, "sub");
  EXPECT_EQ((*entries)[2].type, FileType::Dir);

  auto top = root_.ReadDir(".");
  ASSERT_TRUE(top.ok());
  // The entries made above: l, d and long.
  EXPECT_EQ(top->size(), 3u);
}

// Without the flag, a program started through exec would inherit the open files and could reach
// the tree through them.
TEST_F(RootFSTest, DescriptorsAreCloseOnExec) {
  dir_.WriteFile("f", "x");
  auto f = root_.OpenRead("f");
  ASSERT_TRUE(f.ok());
  EXPECT_TRUE(::fcntl(f->Fd(), F_GETFD) & FD_CLOEXEC);
  EXPECT_TRUE(::fcntl(root_.Fd(), F_GETFD) & FD_CLOEXEC);
  auto c = root_.CreateExclusive(writeKey(), "g", 0600);
  ASSERT_TRUE(c.ok());
  EXPECT_TRUE(::fcntl(c->Fd(), F_GETFD) & FD_CLOEXEC);
  auto sub = root_.OpenRoot(".");
  ASSERT_TRUE(sub.ok());
  EXPECT_TRUE(::fcntl(sub->Fd(), F_GETFD) & FD_CLOEXEC);
}

// An empty path names nothing and is reported as missing. "." does resolve for Lstat, but it has
// no entry name to create, remove or rename.
TEST_F(RootFSTest, EmptyAndDotFinalComponentsAreRefusedForChanges) {
  EXPECT_TRUE(IsNotExist(root_.Lstat("").error()));
  EXPECT_TRUE(root_.Mkdir(writeKey(), ".", 0755));
  EXPECT_TRUE(root_.Remove(writeKey(), "."));
  EXPECT_TRUE(root_.Rename(writeKey(), ".", "x"));
  EXPECT_TRUE(root_.CreateExclusive(writeKey(), "", 0600).error());
}

}  // namespace
}  // namespace vestak::platform
