#include "internal/config/writer.hpp"

#include <openssl/rand.h>

#include <array>

#include "internal/platform/quote.hpp"

namespace vestak::config {

namespace {

constexpr std::string_view kConfigFile = ".vestak.yml";

// 26 characters of the base-32 alphabet from the cryptographic source.
Result<std::string> TemporaryName() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  std::array<unsigned char, 26> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    return Error::New("reading random bytes failed");
  }
  std::string name(kTemporaryConfigPrefix);
  for (unsigned char b : bytes) name.push_back(kAlphabet[b & 31]);
  return name;
}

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

  auto name = TemporaryName();
  if (!name.ok()) return Error::Wrap("creating temporary config: ", name.error());
  auto created = root->CreateExclusive(*name, 0600);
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
    // The new file is in place; make its directory entry durable too.
    if (Error err = root->SyncDir(".")) return Error::Wrap("syncing config directory: ", err);
    return Error();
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
