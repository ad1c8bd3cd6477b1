#include "internal/config/writer.hpp"

#include "internal/platform/quote.hpp"
#include "internal/platform/random.hpp"
#include "internal/platform/temp_cleanup.hpp"

namespace vestak::config {

namespace {

constexpr std::string_view kConfigFile = ".vestak.yml";

}  // namespace

Error WriteConfigText(const std::string& projectDir, std::string_view text, const WriteOptions& options) {
  auto root = platform::RootFS::Open(projectDir);
  if (!root.ok()) return Error::Wrap("opening project root " + platform::Quote(projectDir) + ": ", root.error());

  mode_t mode = 0644;
  auto info = root->Lstat(kConfigFile);
  if (!info.ok()) {
    if (!platform::IsNotExist(info.error())) return Error::Wrap("inspecting config: ", info.error());
  } else if (info->IsSymlink()) {
    return Error::New("writing config: " + std::string(kConfigFile) + " is a symbolic link");
  } else if (info->IsRegular()) {
    mode = info->mode & 0777;
  }

  auto name = platform::TempSiblingName(kConfigFile);
  if (!name.ok()) return Error::Wrap("creating temporary config: ", name.error());
  // Registered, so that an interrupt or a kill cannot leave it behind.
  platform::TempFileRegistration registration;
  auto created = platform::CreateRegisteredTemporary(*root, *name, 0600, registration);
  if (!created.ok()) return Error::Wrap("creating temporary config: ", created.error());
  platform::File tmp = std::move(*created);
  bool moved = false;

  auto run = [&]() -> Error {
    if (options.afterTemporaryCreated) {
      if (Error err = options.afterTemporaryCreated(*root, *name)) return err;
    }
    if (Error err = tmp.Write(text)) return Error::Wrap("writing temporary config: ", err);
    if (Error err = tmp.Chmod(mode)) return Error::Wrap("setting temporary config permissions: ", err);
    if (Error err = tmp.Sync()) return Error::Wrap("syncing temporary config: ", err);
    if (Error err = tmp.Close()) return Error::Wrap("closing temporary config: ", err);
    if (Error err = root->Rename(*name, kConfigFile)) return Error::Wrap("replacing config: ", err);
    moved = true;
    registration.Release();
    // The new file is in place; make its directory entry durable too.
    auto dir = root->OpenRead(".");
    if (!dir.ok()) return Error::Wrap("opening config directory: ", dir.error());
    Error synced = dir->Sync();
    Error closed = dir->Close();
    return Join({synced ? Error::Wrap("syncing config directory: ", synced) : Error(),
                 closed ? Error::Wrap("closing config directory: ", closed) : Error()});
  };

  Error err = run();
  std::vector<Error> errs{err};
  if (tmp.IsOpen()) {
    if (Error c = tmp.Close()) errs.push_back(Error::Wrap("closing temporary config: ", c));
  }
  if (!moved) {
    Error r = root->RemoveFile(*name);
    if (r && !platform::IsNotExist(r)) errs.push_back(Error::Wrap("removing temporary config: ", r));
  }
  return Join(std::move(errs));
}

}  // namespace vestak::config
