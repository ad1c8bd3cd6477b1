#include "internal/platform/scratch_directory.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "internal/platform/random.hpp"

namespace vestak::platform {

namespace {

constexpr int kAttempts = 8;

int OpenDirectoryAt(int parentfd, const std::string& name) {
  return ::openat(parentfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Removes the directories "<prefix><26 random characters>" in the
// directory open as `parentfd` that belong to this user and that no live
// run holds. Best effort: what cannot be removed stays.
void RemoveAbandonedScratchDirectories(int parentfd, std::string_view prefix) {
  int listfd = ::openat(parentfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listfd < 0) return;
  DIR* dir = ::fdopendir(listfd);
  if (!dir) {
    ::close(listfd);
    return;
  }
  std::vector<std::string> names;
  while (const struct dirent* e = ::readdir(dir)) {
    if (IsRandomName(e->d_name, prefix)) names.emplace_back(e->d_name);
  }
  ::closedir(dir);
  for (const std::string& name : names) {
    int fd = OpenDirectoryAt(parentfd, name);
    if (fd < 0) continue;
    struct stat st;
    // Another user's, or held by a live run: not ours to remove.
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      RemoveTreeAt(parentfd, name.c_str());
    }
    ::close(fd);
  }
}

}  // namespace

Result<std::unique_ptr<ScratchDirectory>> ScratchDirectory::Create(std::string_view prefix) {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) return Error::New(ec.message());
  std::unique_ptr<ScratchDirectory> dir(new ScratchDirectory());
  dir->parent_ = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir->parent_ < 0) return Error::Make<PathError>("open", base.string(), errno);
  RemoveAbandonedScratchDirectories(dir->parent_, prefix);

  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    auto random = RandomName(prefix);
    if (!random.ok()) return random.error();
    std::string name = std::move(*random);
    std::string path = (base / name).string();
    CleanupSignalHold hold;
    if (::mkdirat(dir->parent_, name.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      return Error::Make<PathError>("mkdir", path, errno);
    }
    auto reg = CleanupRegistration::RegisterDirectory(dir->parent_, name);
    if (!reg.ok()) {
      RemoveTreeAt(dir->parent_, name.c_str());
      return reg.error();
    }
    // Locked at once; another run's sweep may have taken it in between,
    // which leaves it removed (no links) or locked: then another name.
    int fd = OpenDirectoryAt(dir->parent_, name);
    struct stat st;
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) {
      dir->lock_ = fd;
      dir->registration_ = std::move(*reg);
      dir->name_ = std::move(name);
      dir->path_ = std::move(path);
      return dir;
    }
    if (fd >= 0) ::close(fd);
    reg->Release();
  }
  return Error::New("no unused scratch directory name in " + base.string() + " after " + std::to_string(kAttempts) +
                    " attempts");
}

ScratchDirectory::~ScratchDirectory() {
  if (!name_.empty()) {
    CleanupSignalHold hold;
    RemoveTreeAt(parent_, name_.c_str());
    registration_.Release();
  }
  if (lock_ >= 0) ::close(lock_);
  if (parent_ >= 0) ::close(parent_);
}

}  // namespace vestak::platform
