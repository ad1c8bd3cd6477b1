/*
 * Replaces or tidies the configuration file through a root opened on the project directory,
 * leaving the temporary file and its publication to the files layer. WriteConfigText looks at the
 * old entry first, since its type decides whether writing may go on and its mode can pass to the
 * new file.
 */
#include "internal/config/writer.hpp"

#include "internal/files/atomic_write.hpp"
#include "internal/platform/quote.hpp"

namespace vestak::config {

namespace {

constexpr files::publishWords kConfigWords{"temporary config", "config", "config parent", /*namesPath=*/false};

}  // namespace

Error WriteConfigText(const std::string& projectDir, std::string_view text, const WriteOptions& options) {
  auto root = platform::RootFS::Open(projectDir);
  if (!root.ok()) return Error::Wrap("opening project root " + platform::Quote(projectDir) + ": ", root.error());

  mode_t mode = 0644;
  // Lstat does not follow a link, which the symlink test below depends on. A missing file is fine
  // and leaves the mode at 0644.
  auto info = root->Lstat(kConfigFile);
  if (!info.ok()) {
    if (!platform::IsNotExist(info.error())) return Error::Wrap("inspecting config: ", info.error());
  } else if (info->IsSymlink()) {
    return Error::New("writing config: " + std::string(kConfigFile) + " is a symbolic link");
  } else if (info->IsRegular()) {
    mode = info->mode & 0777;
  }

  files::publishOptions publishing;
  publishing.mode = mode;
  publishing.createParents = false;
  publishing.removeLeftovers = options.removeLeftovers;
  if (options.afterTemporaryCreated) {
    // The hook gets the project root opened above, not the one passed in here. The lambda holds
    // references, so it must not outlive this call.
    publishing.afterTempCreate = [&](const platform::RootFS&, std::string_view name) {
      return options.afterTemporaryCreated(*root, name);
    };
  }
  files::publication published = files::publish(*root, kConfigFile, text, publishing, kConfigWords);
  return published.err;
}

Error RemoveConfigLeftovers(const std::string& projectDir) {
  auto root = platform::RootFS::Open(projectDir);
  if (!root.ok()) return Error::Wrap("opening project root " + platform::Quote(projectDir) + ": ", root.error());
  Error removed = files::removeLeftoverTemporaries(*root, kConfigFile);
  // The root is closed before either error is looked at; a removal error takes precedence over a
  // close error.
  Error closed = root->Close();
  if (removed) return Error::Wrap("removing leftover config temporaries: ", removed);
  return closed;
}

}  // namespace vestak::config
