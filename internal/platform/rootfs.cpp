/*
 * Carries out file operations relative to an open directory descriptor, so that paths are resolved
 * beneath it. Opening steps pass the whole path to OpenBeneath. Steps that rename, link, remove,
 * make a directory or read a link first open the parent through OpenParent, then act on the bare
 * final name, so a directory swapped in between cannot redirect them. RootFS::Open, LstatPath and
 * ReadRegularFileLimited take ordinary paths instead. File and RootFS own their descriptors and
 * hold -1 once closed or moved from.
 */
#include "internal/platform/rootfs.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "internal/platform/quote.hpp"

namespace vestak::platform {

namespace {

constexpr const char* kEscapes = "path escapes from parent";

// How every path below a root is resolved.
constexpr uint64_t kResolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;

// Still a PathError with EXDEV inside; only the wording differs, since the system's text for EXDEV
// speaks of devices and would mislead for a path such as "../x".
class EscapeError : public PathError {
 public:
  using PathError::PathError;
  std::string Message() const override {
    std::string m = op() + " " + path();
    if (!path2().empty()) m += " " + path2();
    return m + ": " + kEscapes;
  }
};

// Callers pass errno as an argument, so it is read before the strings and the error node are
// built.
Error SysErr(std::string op, std::string_view path, int err, std::string_view path2 = {}) {
  return Error::Make<PathError>(std::move(op), std::string(path), err, std::string(path2));
}

// An error of resolving a path beneath the root: EXDEV there means the
// path would have left the root.
Error ResolveErr(std::string op, std::string_view path, int err, std::string_view path2 = {}) {
  // Meant for failed resolution only. A rename or link between file systems also fails with EXDEV,
  // so those calls report through SysErr and are not taken for an escape.
  if (err == EXDEV) return Error::Make<EscapeError>(std::move(op), std::string(path), err, std::string(path2));
  return SysErr(std::move(op), path, err, path2);
}

// openat2 beneath `dirfd`; returns the descriptor or -errno.
int OpenBeneath(int dirfd, const std::string& path, int flags, mode_t mode) {
  struct open_how how {};
  how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
  // Unlike open, openat2 answers EINVAL to a mode without O_CREAT or to bits outside 07777, so
  // both are cleared here.
  how.mode = (flags & O_CREAT) ? (mode & 07777) : 0;
  how.resolve = kResolve;
  // Attempts 0 to 63 may be repeated and attempt 64 gives up, so at most 65 calls are made even if
  // renames never stop.
  for (int attempt = 0;; ++attempt) {
    long fd = syscall(SYS_openat2, dirfd, path.c_str(), &how, sizeof how);
    if (fd >= 0) return static_cast<int>(fd);
    int e = errno;
    // EAGAIN: a concurrent rename or mount raced the resolution; try again.
    if ((e == EINTR || e == EAGAIN) && attempt < 64) continue;
    return -e;
  }
}

// Sockets and devices have no value of their own and come out as Other.
FileType TypeOf(mode_t m) {
  if (S_ISREG(m)) return FileType::Regular;
  if (S_ISDIR(m)) return FileType::Dir;
  if (S_ISLNK(m)) return FileType::Symlink;
  if (S_ISFIFO(m)) return FileType::Fifo;
  return FileType::Other;
}

FileInfo InfoOf(const struct stat& st) {
  FileInfo fi;
  fi.type = TypeOf(st.st_mode);
  fi.mode = st.st_mode & 07777;
  fi.size = static_cast<uint64_t>(st.st_size);
  fi.nlink = static_cast<uint64_t>(st.st_nlink);
  fi.dev = static_cast<uint64_t>(st.st_dev);
  fi.ino = static_cast<uint64_t>(st.st_ino);
  // The seconds are widened before the multiplication so that it runs in 64 bits: 2 s and 5 ns
  // give 2000000005.
  fi.mtimeNanos = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return fi;
}

// A path split into the directory that holds its final component and that
// component.
struct PathSplit {
  std::string dir;
  std::string base;
};

// "a/b/" gives "a" and "b", "b" gives "." and "b", and "/b" gives "/" and "b". Trailing slashes
// are dropped, so they do not demand that the entry be a directory. An absolute dir is kept as
// such, for the kernel to refuse beneath the root.
PathSplit SplitPath(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  size_t i = path.rfind('/');
  if (i == std::string_view::npos) return {".", std::string(path)};
  std::string dir(path.substr(0, i));
  if (dir.empty()) dir = "/";
  return {dir, std::string(path.substr(i + 1))};
}

bool IsDotOrDotDot(const std::string& base) { return base == "." || base == ".." || base == "/"; }

// A descriptor closed when it goes out of scope.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  // Closes the descriptor held so far before taking the other one. The self-check matters, since a
  // self-move would otherwise close the descriptor it is meant to keep.
  UniqueFd& operator=(UniqueFd&& o) noexcept {
    if (this != &o) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// The parent directory of `path`, opened beneath the root (O_PATH), and
// the final component. Refuses an empty path and a final "." or "..".
struct Parent {
  UniqueFd dir;
  std::string base;
};

// Hands the Parent out by shared_ptr because UniqueFd has move assignment but no move constructor,
// so a Parent cannot be moved or copied into a Result. The directory stays open as long as the
// pointer lives.
Result<std::shared_ptr<Parent>> OpenParent(int rootfd, const std::string& op, std::string_view path) {
  if (path.empty()) return SysErr(op, path, ENOENT);
  PathSplit s = SplitPath(path);
  // The call that later uses base is not bound by the openat2 rules, so a final ".." would reach
  // above the directory opened here.
  if (IsDotOrDotDot(s.base)) return SysErr(op, path, EINVAL);
  // O_PATH needs no read permission on the directory; the descriptor serves only as the starting
  // point of the *at calls.
  int fd = OpenBeneath(rootfd, s.dir, O_PATH | O_DIRECTORY, 0);
  if (fd < 0) return ResolveErr(op, path, -fd);
  auto p = std::make_shared<Parent>();
  p->dir = UniqueFd(fd);
  p->base = std::move(s.base);
  return p;
}

// Reads from the current offset to the end, or fails once the limit is passed. With UINT64_MAX as
// limit, adding one would wrap to 0 and read nothing, so that value is used as it is and the size
// test can never fire.
Result<std::string> ReadLimited(int fd, const std::string& name, uint64_t limit) {
  std::string out;
  // One byte more than the limit tells a file that is too large.
  const uint64_t want = limit == UINT64_MAX ? limit : limit + 1;
  char buf[65536];
  while (out.size() < want) {
    size_t chunk = sizeof buf;
    // The last read is cut to what is still wanted: with limit 10, want is 11, so out never grows
    // past 11 bytes however long the file is.
    if (want - out.size() < chunk) chunk = static_cast<size_t>(want - out.size());
    ssize_t n = ::read(fd, buf, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return SysErr("read", name, errno);
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  if (out.size() > limit) return Error::Make<ErrTooLarge>(name, limit);
  return out;
}

}  // namespace

// ---- errors ----

std::string ErrnoText(int err) {
  char buf[256];
  // This form of strerror_r returns the text, which need not lie in buf, so only s is read
  // afterwards.
  const char* s = strerror_r(err, buf, sizeof buf);
  std::string text = s ? s : "unknown error";
  // The system's descriptions start upper-case; messages here are lower-case.
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' &&
      !(text.size() > 1 && text[1] >= 'A' && text[1] <= 'Z')) {
    // "No such file or directory" becomes "no such file or directory"; a text that opens with two
    // capitals, such as an acronym, is left alone.
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  }
  return text;
}

std::string PathError::Message() const {
  std::string m = op_ + " " + path_;
  if (!path2_.empty()) m += " " + path2_;
  return m + ": " + ErrnoText(errno_);
}

std::string ErrTooLarge::Message() const { return Quote(path_) + " exceeds " + std::to_string(limit_) + " bytes"; }

std::string ErrNotRegular::Message() const { return Quote(path_) + " is not a regular file"; }

// Gives 0 for errors that hold no PathError, such as ErrTooLarge, so IsNotExist and IsExist are
// false for them.
int ErrnoOf(const Error& err) {
  if (auto* p = err.As<PathError>()) return p->err();
  return 0;
}

bool IsNotExist(const Error& err) { return ErrnoOf(err) == ENOENT; }

bool IsExist(const Error& err) {
  int e = ErrnoOf(err);
  // ENOTEMPTY counts too, because renaming onto a directory with entries may report either value.
  return e == EEXIST || e == ENOTEMPTY;
}

// An inode number is unique only within its device, and it can be reused once the file is gone, so
// records of a deleted file prove nothing.
bool SameFile(const FileInfo& a, const FileInfo& b) { return a.dev == b.dev && a.ino == b.ino; }

// ---- File ----

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

File::File(File&& o) noexcept : fd_(std::exchange(o.fd_, -1)), name_(std::move(o.name_)) {}

File& File::operator=(File&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(o.fd_, -1);
    name_ = std::move(o.name_);
  }
  return *this;
}

// Loops because write may take fewer bytes than offered. On an error the bytes already written
// stay in the file. Empty data succeeds without a system call.
Error File::Write(WriteKey, std::string_view data) {
  if (fd_ < 0) return SysErr("write", name_, EBADF);
  while (!data.empty()) {
    ssize_t n = ::write(fd_, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return SysErr("write", name_, errno);
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return Error();
}

Error File::Sync() {
  // A closed File holds -1, for which the kernel itself reports EBADF, so no test of fd_ is
  // needed.
  if (::fsync(fd_) != 0) return SysErr("sync", name_, errno);
  return Error();
}

Error File::Chmod(WriteKey, mode_t mode) {
  // The umask does not apply to fchmod, so this sets exactly the given bits, which the mode of a
  // create call cannot promise.
  if (::fchmod(fd_, mode & 07777) != 0) return SysErr("chmod", name_, errno);
  return Error();
}

Error File::Truncate(WriteKey, uint64_t size) {
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return SysErr("truncate", name_, errno);
  return Error();
}

Result<FileInfo> File::Stat() const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) return SysErr("stat", name_, errno);
  return InfoOf(st);
}

// Starts at the descriptor's current offset, so a second call returns only what follows the first.
Result<std::string> File::ReadAllLimited(uint64_t limit) {
  if (fd_ < 0) return SysErr("read", name_, EBADF);
  return ReadLimited(fd_, name_, limit);
}

Error File::Close() {
  if (fd_ < 0) return SysErr("close", name_, EBADF);
  // Cleared before the close, so that the destructor cannot close the number again after it has
  // been given to another file.
  int fd = std::exchange(fd_, -1);
  // The descriptor is gone after close even when it reports an error.
  if (::close(fd) != 0 && errno != EINTR) return SysErr("close", name_, errno);
  return Error();
}

// ---- RootFS ----

Result<RootFS> RootFS::Open(const std::string& dir) {
  if (dir.empty()) return SysErr("open", dir, ENOENT);
  // With O_PATH and O_NOFOLLOW a final link would be opened itself; O_DIRECTORY turns that into a
  // failure. Links earlier in dir are followed, as confinement starts only at this descriptor.
  int fd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return SysErr("open", dir, errno);
  return RootFS(fd, dir);
}

RootFS::~RootFS() {
  if (fd_ >= 0) ::close(fd_);
}

RootFS::RootFS(RootFS&& o) noexcept : fd_(std::exchange(o.fd_, -1)), name_(std::move(o.name_)) {}

RootFS& RootFS::operator=(RootFS&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(o.fd_, -1);
    name_ = std::move(o.name_);
  }
  return *this;
}

Error RootFS::Close() {
  if (fd_ < 0) return SysErr("close", name_, EBADF);
  ::close(std::exchange(fd_, -1));
  return Error();
}

Result<FileInfo> RootFS::Lstat(std::string_view path) const {
  const std::string op = "fstatat";
  if (path.empty()) return SysErr(op, path, ENOENT);
  PathSplit s = SplitPath(path);
  struct stat st;
  if (IsDotOrDotDot(s.base)) {
    // A directory named by "." or "..": resolve it whole, beneath the root.
    int fd = OpenBeneath(fd_, std::string(path), O_PATH | O_DIRECTORY, 0);
    if (fd < 0) return ResolveErr(op, path, -fd);
    // Only closes fd on each return; fd itself stays in use below.
    UniqueFd holder(fd);
    if (::fstat(fd, &st) != 0) return SysErr("fstat", path, errno);
    return InfoOf(st);
  }
  auto parent = OpenParent(fd_, op, path);
  if (!parent.ok()) return parent.error();
  // The flag makes a final link describe itself, not its target.
  if (::fstatat((*parent)->dir.get(), (*parent)->base.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return SysErr(op, path, errno);
  }
  return InfoOf(st);
}

Result<FileInfo> LstatPath(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return SysErr("lstat", path, errno);
  return InfoOf(st);
}

Result<FileInfo> RootFS::LstatRoot() const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) return SysErr("fstat", name_, errno);
  return InfoOf(st);
}

// O_EXCL makes the existence test and the creation one step, so of two callers racing for a name
// only one succeeds. A link at the path counts as existing, even when it points nowhere.
Result<File> RootFS::CreateExclusive(WriteKey, std::string_view path, mode_t mode) const {
  int fd = OpenBeneath(fd_, std::string(path), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
  if (fd < 0) return ResolveErr("openat", path, -fd);
  return File(fd, std::string(path));
}

Result<File> RootFS::OpenTruncate(WriteKey key, std::string_view path, mode_t mode) const {
  // Non-blocking, so that a named pipe at the path cannot hold the open;
  // the file type is checked before anything is truncated.
  int fd = OpenBeneath(fd_, std::string(path), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK, mode);
  // A named pipe without a reader already fails here with ENXIO; one with a reader opens and is
  // turned away by the type test below.
  if (fd < 0) return ResolveErr("openat", path, -fd);
  // From here f owns fd, so every early return closes it.
  File f(fd, std::string(path));
  auto info = f.Stat();
  if (!info.ok()) return info.error();
  if (!info->IsRegular()) return Error::Make<ErrNotRegular>(std::string(path));
  int fl = ::fcntl(fd, F_GETFL);
  // Clears only the non-blocking flag, which was needed just for the open, and keeps the others.
  if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) return SysErr("fcntl", path, errno);
  if (Error err = f.Truncate(key, 0)) return err;
  return f;
}

Result<File> RootFS::OpenRead(std::string_view path) const {
  int fd = OpenBeneath(fd_, std::string(path), O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0);
  if (fd < 0) return ResolveErr("openat", path, -fd);
  return File(fd, std::string(path));
}

Result<std::string> RootFS::ReadFileLimited(std::string_view path, uint64_t limit) const {
  auto f = OpenRead(path);
  if (!f.ok()) return f.error();
  // Asks the open descriptor, not the path, so the type and size belong to the very file that is
  // read next.
  auto info = f->Stat();
  if (!info.ok()) return info.error();
  if (!info->IsRegular()) return Error::Make<ErrNotRegular>(std::string(path));
  // Refuses early by the recorded size to save the read. ReadAllLimited counts again, because a
  // file can grow meanwhile and some report size 0 though they have content, as under /proc.
  if (info->size > limit) return Error::Make<ErrTooLarge>(std::string(path), limit);
  return f->ReadAllLimited(limit);
}

Result<std::string> ReadRegularFileLimited(const std::string& path, uint64_t limit) {
  if (path.empty()) return SysErr("open", path, ENOENT);
  // O_NOCTTY keeps a terminal at this path from becoming the controlling terminal of the process
  // before the type test can refuse it.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return SysErr("open", path, errno);
  File f(fd, path);
  auto info = f.Stat();
  if (!info.ok()) return info.error();
  if (!info->IsRegular()) return Error::Make<ErrNotRegular>(path);
  if (info->size > limit) return Error::Make<ErrTooLarge>(path, limit);
  return f.ReadAllLimited(limit);
}

Error RootFS::Mkdir(WriteKey, std::string_view path, mode_t mode) const {
  auto parent = OpenParent(fd_, "mkdirat", path);
  if (!parent.ok()) return parent.error();
  // The umask still removes bits from mode here.
  if (::mkdirat((*parent)->dir.get(), (*parent)->base.c_str(), mode & 07777) != 0) {
    return SysErr("mkdirat", path, errno);
  }
  return Error();
}

// The new root has a descriptor of its own, so it outlives this one, and ".." below it cannot
// climb back to the parent root.
Result<RootFS> RootFS::OpenRoot(std::string_view path) const {
  int fd = OpenBeneath(fd_, std::string(path), O_PATH | O_DIRECTORY | O_NOFOLLOW, 0);
  if (fd < 0) return ResolveErr("openat", path, -fd);
  std::string name = name_;
  if (path != ".") {
    // "/p" and "a" give "/p/a", and "/" and "a" give "/a" without a doubled slash; "." keeps the
    // name as it is.
    if (!name.empty() && name.back() != '/') name += '/';
    name += path;
  }
  return RootFS(fd, std::move(name));
}

namespace {

// Both parents of a two-path operation.
Error OpenBoth(int rootfd, const std::string& op, std::string_view from, std::string_view to,
               std::shared_ptr<Parent>& a, std::shared_ptr<Parent>& b) {
  // Both parents are opened before the caller changes anything, and a and b are set only when both
  // opens succeed.
  auto pa = OpenParent(rootfd, op, from);
  if (!pa.ok()) {
    auto* pe = pa.error().As<PathError>();
    // Rebuilt from its errno so that the message names both paths. An escape keeps EXDEV as its
    // errno, so ResolveErr makes it an escape again.
    return ResolveErr(op, from, pe ? pe->err() : EINVAL, to);
  }
  auto pb = OpenParent(rootfd, op, to);
  if (!pb.ok()) {
    auto* pe = pb.error().As<PathError>();
    return ResolveErr(op, from, pe ? pe->err() : EINVAL, to);
  }
  a = *pa;
  b = *pb;
  return Error();
}

}  // namespace

Error RootFS::Rename(WriteKey, std::string_view from, std::string_view to) const {
  std::shared_ptr<Parent> a, b;
  if (Error err = OpenBoth(fd_, "renameat", from, to, a, b)) return err;
  if (::renameat(a->dir.get(), a->base.c_str(), b->dir.get(), b->base.c_str()) != 0) {
    return SysErr("renameat", from, errno, to);
  }
  return Error();
}

Error RootFS::RenameNoReplace(WriteKey, std::string_view from, std::string_view to) const {
  std::shared_ptr<Parent> a, b;
  if (Error err = OpenBoth(fd_, "renameat", from, to, a, b)) return err;
  // The kernel tests and renames in one step; an Lstat before a plain rename would leave a gap in
  // which another entry could appear and be replaced.
  if (::renameat2(a->dir.get(), a->base.c_str(), b->dir.get(), b->base.c_str(), RENAME_NOREPLACE) != 0) {
    return SysErr("renameat", from, errno, to);
  }
  return Error();
}

Error RootFS::Link(WriteKey, std::string_view from, std::string_view to) const {
  std::shared_ptr<Parent> a, b;
  if (Error err = OpenBoth(fd_, "linkat", from, to, a, b)) return err;
  if (::linkat(a->dir.get(), a->base.c_str(), b->dir.get(), b->base.c_str(), 0) != 0) {
    return SysErr("linkat", from, errno, to);
  }
  return Error();
}

// Each path is resolved beneath its own root, so OpenBoth, which takes a single root, does not
// fit. A failed parent therefore names just its own path, while a failed link names both.
Error RootFS::LinkInto(WriteKey, std::string_view from, const RootFS& target, std::string_view to) const {
  auto a = OpenParent(fd_, "linkat", from);
  if (!a.ok()) return a.error();
  auto b = OpenParent(target.fd_, "linkat", to);
  if (!b.ok()) return b.error();
  if (::linkat((*a)->dir.get(), (*a)->base.c_str(), (*b)->dir.get(), (*b)->base.c_str(), 0) != 0) {
    return SysErr("linkat", from, errno, to);
  }
  return Error();
}

Error RootFS::RemoveFile(WriteKey, std::string_view path) const {
  auto parent = OpenParent(fd_, "unlinkat", path);
  if (!parent.ok()) return parent.error();
  if (::unlinkat((*parent)->dir.get(), (*parent)->base.c_str(), 0) != 0) return SysErr("unlinkat", path, errno);
  return Error();
}

Error RootFS::RemoveDir(WriteKey, std::string_view path) const {
  auto parent = OpenParent(fd_, "unlinkat", path);
  if (!parent.ok()) return parent.error();
  if (::unlinkat((*parent)->dir.get(), (*parent)->base.c_str(), AT_REMOVEDIR) != 0) {
    return SysErr("unlinkat", path, errno);
  }
  return Error();
}

Error RootFS::Remove(WriteKey, std::string_view path) const {
  auto parent = OpenParent(fd_, "unlinkat", path);
  if (!parent.ok()) return parent.error();
  int dir = (*parent)->dir.get();
  const char* base = (*parent)->base.c_str();
  // Tried as a file first, then as a directory, which needs no separate look at the type that
  // could be outdated by the time of the removal.
  if (::unlinkat(dir, base, 0) == 0) return Error();
  int e1 = errno;
  if (::unlinkat(dir, base, AT_REMOVEDIR) == 0) return Error();
  // A directory with entries gives EISDIR, then ENOTEMPTY, and the second is reported. A file that
  // the first call could not remove may give ENOTDIR here, and then the first is reported.
  int e2 = errno;
  // Report the error of the call that fits the entry's kind.
  return SysErr("unlinkat", path, e2 == ENOTDIR ? e1 : e2);
}

Result<std::string> RootFS::Readlink(std::string_view path) const {
  auto parent = OpenParent(fd_, "readlinkat", path);
  if (!parent.ok()) return parent.error();
  std::string buf(256, '\0');
  while (true) {
    ssize_t n = ::readlinkat((*parent)->dir.get(), (*parent)->base.c_str(), buf.data(), buf.size());
    if (n < 0) return SysErr("readlinkat", path, errno);
    // readlinkat cuts a long target without an error, so a full buffer may hold only part of it. A
    // target of 300 bytes fills 256, the buffer doubles to 512, and the next call returns 300.
    if (static_cast<size_t>(n) < buf.size()) {
      buf.resize(static_cast<size_t>(n));
      return buf;
    }
    buf.resize(buf.size() * 2);
  }
}

Error RootFS::SyncDir(WriteKey, std::string_view path) const {
  // The root's own descriptor is O_PATH, which fsync refuses, so the directory is opened again for
  // reading, even for ".".
  int fd = OpenBeneath(fd_, std::string(path), O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0);
  if (fd < 0) return ResolveErr("openat", path, -fd);
  UniqueFd holder(fd);
  if (::fsync(fd) != 0) return SysErr("sync", path, errno);
  return Error();
}

Result<std::vector<DirEntry>> RootFS::ReadDir(std::string_view path) const {
  int fd = OpenBeneath(fd_, std::string(path), O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0);
  if (fd < 0) return ResolveErr("openat", path, -fd);
  // On success the stream owns fd and closedir closes it; on failure fd is still ours to close.
  DIR* d = ::fdopendir(fd);
  if (!d) {
    int e = errno;
    ::close(fd);
    return SysErr("fdopendir", path, e);
  }
  std::vector<DirEntry> out;
  while (true) {
    // readdir returns null both at the end and on failure, and only errno tells them apart, so it
    // must be cleared before each call.
    errno = 0;
    struct dirent* ent = ::readdir(d);
    if (!ent) {
      int e = errno;
      if (e != 0) {
        ::closedir(d);
        return SysErr("readdir", path, e);
      }
      break;
    }
    std::string name = ent->d_name;
    if (name == "." || name == "..") continue;
    DirEntry de;
    de.name = name;
    switch (ent->d_type) {
      case DT_REG: de.type = FileType::Regular; break;
      case DT_DIR: de.type = FileType::Dir; break;
      case DT_LNK: de.type = FileType::Symlink; break;
      case DT_FIFO: de.type = FileType::Fifo; break;
      // Some file systems do not report the type in the listing, so it is looked up. If that
      // fails, say because the entry has just been removed, the entry is still listed as Other.
      case DT_UNKNOWN: {
        struct stat st;
        if (::fstatat(::dirfd(d), ent->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) de.type = TypeOf(st.st_mode);
        break;
      }
      default: de.type = FileType::Other; break;
    }
    out.push_back(std::move(de));
  }
  ::closedir(d);
  return out;
}

}  // namespace vestak::platform
