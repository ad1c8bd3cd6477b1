/*
 * Decides which of the four Go swatches this run has to produce and renders them in memory,
 * without writing to the project. A first pass over the configured entries checks destinations and
 * collects the wanted paths. Prerequisites and main packages are then checked, and only after that
 * does rendering begin, so a project that cannot be served fails early. goRenderFacts supplies the
 * facts shared by all renderings.
 */
#include "internal/projecttree/go_swatches.hpp"

#include <array>
#include <set>

#include "internal/files/rooted_files.hpp"
#include "internal/goproject/discover.hpp"
#include "internal/goproject/render.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/rootfs.hpp"

namespace vestak::projecttree {

namespace {

constexpr std::array<std::string_view, 4> kGoSwatchPaths = {goproject::kDockerfilePath, goproject::kLinterConfigPath,
                                                            goproject::kReleaseConfigPath,
                                                            goproject::kBuildWorkflowPath};

bool isGoSwatch(std::string_view path) {
  for (std::string_view p : kGoSwatchPaths) {
    if (p == path) return true;
  }
  return false;
}

// A prerequisite of a wanted Go swatch that is not rendered itself must
// be a regular file of the project.
Result<bool> isRegularFile(const platform::RootFS& root, std::string_view path) {
  // Lstat looks at a link itself, so a link to a regular file answers false. Absence is also
  // false, while other errors are passed up.
  Result<platform::FileInfo> info = root.Lstat(path);
  if (!info.ok()) {
    if (platform::IsNotExist(info.error())) return false;
    return info.error();
  }
  return info->IsRegular();
}

}  // namespace

goproject::RenderFacts goRenderFacts(const config::Config* cfg, const std::string& defaultBranch) {
  goproject::RenderFacts facts;
  facts.goDeclared = config::GoDeclared(cfg);
  facts.goEnabled = config::GoEnabled(cfg);
  facts.cgo = config::EffectiveGoCGO(cfg);
  facts.defaultBranch = defaultBranch;
  return facts;
}

Result<goSwatchMap> prepareGoSwatches(const config::Config* cfg, const std::string& projectDir, stage::ApplyMode mode,
                                      const std::string& defaultBranch, const std::string& host) {
  goSwatchMap rendered;
  if (!cfg) return rendered;
  Result<platform::RootFS> root = platform::RootFS::Open(projectDir);
  if (!root.ok()) return Error::Wrap("opening project root " + platform::Quote(projectDir) + ": ", root.error());

  std::set<std::string> wanted;
  for (const config::SwatchEntry& entry : cfg->Swatches) {
    // Skipping comes before the destination checks, so an inactive or never entry cannot fail the
    // run over what lies at its path.
    if (!isGoSwatch(entry.Path) || !config::SwatchActive(cfg, entry.Path) ||
        entry.mode() == swatch::AlterationMode::Never) {
      continue;
    }
    if (Error err = files::checkParents(*root, entry.Path, "swatch parent")) return err;
    // With removeLink false this pass leaves a link at the destination in place.
    Result<bool> exists = files::prepareSwatchDestination(*root, entry.Path, /*removeLink=*/false);
    if (!exists.ok()) return Error::Wrap("checking swatch " + platform::Quote(entry.Path) + ": ", exists.error());
    // An existing first-fit Dockerfile is not wanted in apply mode but is wanted in recut mode; a
    // missing one is wanted in both.
    if (!*exists || entry.mode() == swatch::AlterationMode::Always || mode == stage::ApplyMode::ModeRecut)
      wanted.insert(entry.Path);
  }

  // A wanted path counts as present although it may not be on disk yet, because this run renders
  // it.
  auto require = [&](std::string_view path) -> Result<bool> {
    if (wanted.count(std::string(path))) return true;
    return isRegularFile(*root, path);
  };
  if (wanted.count(std::string(goproject::kBuildWorkflowPath))) {
    for (std::string_view path : {goproject::kLinterConfigPath, goproject::kReleaseConfigPath}) {
      Result<bool> present = require(path);
      if (!present.ok()) return present.error();
      if (!*present) {
        return Error::New("go builder requires " + std::string(path) + ": provide a regular file or enable its swatch");
      }
    }
  }

  std::vector<goproject::Build> builds;
  // Discovery runs only when the release configuration is to be rendered, so a project that keeps
  // its own needs no discoverable main package.
  if (wanted.count(std::string(goproject::kReleaseConfigPath))) {
    Result<std::vector<goproject::Build>> found = goproject::Discover(projectDir);
    if (!found.ok()) return Error::Wrap("preparing GoReleaser: ", found.error());
    builds = std::move(*found);
    Result<bool> dockerfile = require(goproject::kDockerfilePath);
    if (!dockerfile.ok()) return dockerfile.error();
    if (!*dockerfile) {
      return Error::New("goreleaser requires Dockerfile: provide a regular file or enable its swatch");
    }
  }

  // The set holds each path once, so a path listed twice in the configuration is still rendered
  // once.
  for (const std::string& path : wanted) {
    goproject::RenderFacts facts = goRenderFacts(cfg, defaultBranch);
    facts.host = host;
    // Only the release configuration is given the builds, description and licence.
    if (path == goproject::kReleaseConfigPath) {
      facts.builds = builds;
      if (cfg->Repository && cfg->Repository->Description) facts.description = *cfg->Repository->Description;
      facts.licence = cfg->License;
    }
    Result<std::string> bytes = goproject::Render(path, facts);
    if (!bytes.ok()) return Error::Wrap("rendering swatch " + platform::Quote(path) + ": ", bytes.error());
    rendered[path] = std::move(*bytes);
  }
  return rendered;
}

}  // namespace vestak::projecttree
