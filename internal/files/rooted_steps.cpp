#include "internal/files/rooted_steps.hpp"

#include "internal/files/write_access.hpp"

namespace vestak::files {

using detail::writeKey;

Error makeDirectory(const platform::RootFS& root, std::string_view path, mode_t mode) {
  return root.Mkdir(writeKey(), path, mode);
}

Error deleteFile(const platform::RootFS& root, std::string_view path) { return root.RemoveFile(writeKey(), path); }

Error removeDirectory(const platform::RootFS& root, std::string_view path) { return root.RemoveDir(writeKey(), path); }

Error removeEntry(const platform::RootFS& root, std::string_view path) { return root.Remove(writeKey(), path); }

Error syncDirectory(const platform::RootFS& root, std::string_view path) { return root.SyncDir(writeKey(), path); }

Error setFileMode(platform::File& file, mode_t mode) { return file.Chmod(writeKey(), mode); }

Error linkRegisteredSecondName(const platform::RootFS& from, std::string_view path, const platform::RootFS& to,
                               std::string_view target, platform::CleanupRegistration& registration) {
  return platform::LinkRegisteredSecondName(writeKey(), from, path, to, target, registration);
}

Result<platform::File> openLockFile(const platform::RootFS& dir, std::string_view name, mode_t mode) {
  return platform::OpenLockFile(writeKey(), dir, name, mode);
}

}  // namespace vestak::files
