#pragma once
// A directory handle that confines every path to the directory it was
// opened on. Paths are relative, with "/" separators; each one is resolved
// by the kernel beneath the root and may not pass through a symbolic link
// anywhere (a link as the final component is only ever looked at, never
// followed). Absolute paths, ".." that climbs out of the root, links
// pointing anywhere and "magic" /proc links are all refused.
//
// Failures are values. System failures are PathError values carrying the
// operation, the path and the errno, with a message in the form
//
//   openat a/b: no such file or directory
//   renameat a b: file exists
//
// (operation, the path or paths as given, a colon, the system's description
// of the errno in lower case). A path refused because it would leave the
// root reads "path escapes from parent". Every descriptor is close-on-exec.
//
// Reading is open to every caller; every step that writes (creates, renames,
// links, removes, changes a file or flushes a directory) takes a WriteKey,
// which only the files package can make. So the compiler keeps writes to
// the files package's steps, and a feature package writes only through them.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "internal/platform/error.hpp"

namespace vestak::files::detail {
class writeAccess;
}  // namespace vestak::files::detail

namespace vestak::platform {

/// The pass that every writing step of RootFS and File takes (and the
/// platform steps built on them: registered temporaries, lock files). Only
/// files::detail::writeAccess (internal/files/write_access.hpp, a header
/// no package but files includes) can make one; it is passed on by value.
class WriteKey {
  WriteKey() = default;
  friend class files::detail::writeAccess;
};

/// A failed system call on a path below a root (or on the root itself).
class PathError : public ErrorNode {
 public:
  PathError(std::string op, std::string path, int err, std::string path2 = {})
      : op_(std::move(op)), path_(std::move(path)), path2_(std::move(path2)), errno_(err) {}
  std::string Message() const override;
  const std::string& op() const { return op_; }
  const std::string& path() const { return path_; }
  /// The second path of a two-path operation (rename, link); else empty.
  const std::string& path2() const { return path2_; }
  int err() const { return errno_; }

 private:
  std::string op_, path_, path2_;
  int errno_;
};
using ErrSys = PathError;

/// A bounded read met more bytes than allowed.
class ErrTooLarge : public ErrorNode {
 public:
  ErrTooLarge(std::string path, uint64_t limit) : path_(std::move(path)), limit_(limit) {}
  /// "\"PATH\" exceeds LIMIT bytes"
  std::string Message() const override;
  const std::string& path() const { return path_; }
  uint64_t limit() const { return limit_; }

 private:
  std::string path_;
  uint64_t limit_;
};

/// A read that needs a regular file found something else (a directory, a
/// link, a named pipe, a device, a socket).
class ErrNotRegular : public ErrorNode {
 public:
  explicit ErrNotRegular(std::string path) : path_(std::move(path)) {}
  /// "\"PATH\" is not a regular file"
  std::string Message() const override;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

/// True when the chain holds a PathError for a missing entry (ENOENT).
bool IsNotExist(const Error& err);
/// True when the chain holds a PathError for an existing entry (EEXIST,
/// ENOTEMPTY).
bool IsExist(const Error& err);
/// The errno of the first PathError in the chain, or 0.
int ErrnoOf(const Error& err);
/// The lower-case system description of an errno ("no such file or directory").
std::string ErrnoText(int err);

enum class FileType { Regular, Dir, Symlink, Fifo, Other };

/// What an lstat reports of one entry.
struct FileInfo {
  FileType type = FileType::Other;
  mode_t mode = 0;  ///< permission bits (07777)
  uint64_t size = 0;
  uint64_t nlink = 0;
  uint64_t dev = 0;
  uint64_t ino = 0;
  /// The modification time in nanoseconds since the epoch.
  int64_t mtimeNanos = 0;

  bool IsRegular() const { return type == FileType::Regular; }
  bool IsDir() const { return type == FileType::Dir; }
  bool IsSymlink() const { return type == FileType::Symlink; }
};

/// True when both records describe the same file (device and inode).
bool SameFile(const FileInfo& a, const FileInfo& b);

/// Metadata of the entry at `path` (absolute, or relative to the working
/// directory), not following a final link; outside any root.
Result<FileInfo> LstatPath(const std::string& path);

/// One entry of a directory listing.
struct DirEntry {
  std::string name;
  FileType type = FileType::Other;
};

/// An open file below a root. Owns its descriptor; closes it when
/// destroyed (errors of that implicit close are lost: call Close).
class File {
 public:
  File() = default;
  File(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  ~File();
  File(File&& o) noexcept;
  File& operator=(File&& o) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  /// The path it was opened by, relative to its root.
  const std::string& Name() const { return name_; }
  int Fd() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }

  /// Writes all of `data`.
  Error Write(WriteKey, std::string_view data);
  /// Flushes the file's data and metadata to the disk.
  Error Sync();
  /// Sets the permission bits.
  Error Chmod(WriteKey, mode_t mode);
  /// Shortens or extends the file to `size` bytes.
  Error Truncate(WriteKey, uint64_t size);
  /// The metadata of the open file.
  Result<FileInfo> Stat() const;
  /// Reads to the end; more than `limit` bytes is ErrTooLarge.
  Result<std::string> ReadAllLimited(uint64_t limit);
  /// Closes the descriptor; a second close is an error.
  Error Close();

 private:
  int fd_ = -1;
  std::string name_;
};

class RootFS {
 public:
  /// Opens a root on `dir` (any path, absolute or relative to the working
  /// directory). `dir` itself must be a directory, not a link to one.
  static Result<RootFS> Open(const std::string& dir);

  RootFS() = default;
  ~RootFS();
  RootFS(RootFS&& o) noexcept;
  RootFS& operator=(RootFS&& o) noexcept;
  RootFS(const RootFS&) = delete;
  RootFS& operator=(const RootFS&) = delete;

  /// The directory it was opened on (a subdirectory's name is its parent's
  /// name joined with the relative path).
  const std::string& Name() const { return name_; }
  int Fd() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  Error Close();

  /// Metadata of the entry at `path`, not following a final link.
  Result<FileInfo> Lstat(std::string_view path) const;
  /// Metadata of the root directory itself.
  Result<FileInfo> LstatRoot() const;

  /// Creates a new file, failing when anything exists at `path`
  /// (O_CREAT|O_EXCL), write-only, with the permission bits `mode`
  /// (filtered by the umask, as the system does).
  Result<File> CreateExclusive(WriteKey, std::string_view path, mode_t mode) const;
  /// Opens `path` for writing in place: truncated when it is there, else
  /// created with `mode`. A link at `path` is refused.
  Result<File> OpenTruncate(WriteKey, std::string_view path, mode_t mode) const;
  /// Opens `path` read-only without following a final link and without
  /// blocking on a named pipe (the descriptor stays non-blocking). The
  /// caller looks at Stat() before reading.
  Result<File> OpenRead(std::string_view path) const;
  /// Reads a regular file of at most `limit` bytes. Not a regular file:
  /// ErrNotRegular; larger (by its size, or by what a read returns):
  /// ErrTooLarge. Never blocks on a named pipe.
  Result<std::string> ReadFileLimited(std::string_view path, uint64_t limit) const;

  /// Creates one directory.
  Error Mkdir(WriteKey, std::string_view path, mode_t mode) const;
  /// Opens the directory at `path` as a root of its own.
  Result<RootFS> OpenRoot(std::string_view path) const;
  /// Renames, replacing an entry at `to`.
  Error Rename(WriteKey, std::string_view from, std::string_view to) const;
  /// Renames only when nothing exists at `to` (EEXIST otherwise). Where the
  /// system cannot do this atomically the rename fails; it never falls back
  /// to a replacing rename.
  Error RenameNoReplace(WriteKey, std::string_view from, std::string_view to) const;
  /// Makes `to` a hard link to `from` (a link at `from` is linked itself,
  /// not followed). Fails when `to` exists.
  Error Link(WriteKey, std::string_view from, std::string_view to) const;
  /// Links the file at `from` below this root to `to` below `target` (a
  /// second name on the same file system); EEXIST when `to` exists.
  Error LinkInto(WriteKey, std::string_view from, const RootFS& target, std::string_view to) const;
  /// Removes a file, a link, a named pipe: anything but a directory.
  Error RemoveFile(WriteKey, std::string_view path) const;
  /// Removes an empty directory.
  Error RemoveDir(WriteKey, std::string_view path) const;
  /// Removes a file, a link or an empty directory.
  Error Remove(WriteKey, std::string_view path) const;
  /// The target of the link at `path`.
  Result<std::string> Readlink(std::string_view path) const;
  /// Flushes the directory at `path` ("." for the root) to the disk.
  Error SyncDir(WriteKey, std::string_view path) const;
  /// The entries of the directory at `path` ("." for the root) without
  /// "." and "..", in the order the system returns them.
  Result<std::vector<DirEntry>> ReadDir(std::string_view path) const;

 private:
  RootFS(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  int fd_ = -1;
  std::string name_;
};

/// Reads the regular file at `path` (an ordinary path: absolute or from
/// the working directory, links followed) of at most `limit` bytes, for
/// files outside any project root such as a user's configuration. Opened
/// without blocking, so that a named pipe there cannot hold the caller.
/// Not a regular file: ErrNotRegular; larger: ErrTooLarge; a failed open
/// or read: a PathError ("open PATH: ...").
Result<std::string> ReadRegularFileLimited(const std::string& path, uint64_t limit);

}  // namespace vestak::platform
