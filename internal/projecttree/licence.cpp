#include "internal/projecttree/licence.hpp"

#include "internal/files/atomic_write.hpp"
#include "internal/files/rooted_files.hpp"
#include "internal/gh/auth.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/rootfs.hpp"

namespace vestak::projecttree {

namespace {

constexpr std::string_view kLicencePath = "LICENSE";

bool licenceConfigured(const config::Config* cfg) { return cfg && !cfg->License.empty() && cfg->License != "none"; }

}  // namespace

Result<std::optional<stage::SwatchResult>> ProcessLicence(const config::Config* cfg, const std::string& projectDir,
                                                          stage::ApplyMode mode, gh::RESTClient* client,
                                                          platform::Writer* warnings) {
  Result<platform::RootFS> root = platform::RootFS::Open(projectDir);
  if (!root.ok()) return Error::Wrap("opening project root " + platform::Quote(projectDir) + ": ", root.error());

  auto body = [&]() -> Result<std::optional<stage::SwatchResult>> {
    Result<platform::FileInfo> info = root->Lstat(kLicencePath);
    bool exists = info.ok();
    if (!exists && !platform::IsNotExist(info.error())) {
      return Error::Wrap("checking licence " + platform::Quote(kLicencePath) + ": ", info.error());
    }
    if (!licenceConfigured(cfg)) {
      if ((!exists || !info->IsRegular()) && warnings) {
        (void)warnings->Write(
            "No licence file found and no licence configured. Add 'license: BlueOak-1.0.0' (or another "
            "identifier) to '.vestak.yml' and run 'vestak alter'.\n");
      }
      return std::optional<stage::SwatchResult>();
    }
    bool link = false;
    if (exists) {
      if (info->IsDir()) return Error::New("licence destination " + platform::Quote(kLicencePath) + " is a directory");
      if (info->IsRegular()) {
        // A run killed right after linking the licence into place left its temporary.
        if (stage::ShouldWrite(mode)) {
          if (Error err = files::removeLeftoversBeside(*root, kLicencePath)) return err;
        }
        return std::optional<stage::SwatchResult>(stage::SwatchResult{
            std::string(kLicencePath), stage::SwatchCategory::Skipped, stage::NamedReason::FirstFitExists});
      }
      if (!info->IsSymlink()) {
        return Error::New("licence destination " + platform::Quote(kLicencePath) + " is not a regular file");
      }
      link = true;
    }
    if (stage::ShouldWrite(mode)) {
      if (!client) return Error::New("fetching licence " + platform::Quote(cfg->License) + ": no GitHub client");
      Result<std::string> text = gh::FetchLicence(*client, cfg->License);
      if (!text.ok()) return text.error();
      if (link) {
        if (Error err = root->RemoveFile(kLicencePath)) return Error::Wrap("removing destination symlink: ", err);
      }
      if (Error err = files::writeFile(*root, kLicencePath, *text)) return err;
    }
    return std::optional<stage::SwatchResult>(
        stage::SwatchResult{std::string(kLicencePath), stage::SwatchCategory::WouldCopy, {}});
  };
  Result<std::optional<stage::SwatchResult>> out = body();
  Error closed = root->Close();
  if (!out.ok()) return out;
  if (closed) return Error::Wrap("closing project root " + platform::Quote(projectDir) + ": ", closed);
  return out;
}

}  // namespace vestak::projecttree
