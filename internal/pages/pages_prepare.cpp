/*
 * Builds the run's Pages record from the settings and checks the project tree against it without
 * writing. Settings are laid over the record's defaults, and rendering the workflow vets generator
 * and path before the project directory is opened. A static source that is empty, or left by an
 * interrupted starter run, previews the starter and returns early. Other sources must be a real
 * directory without links below it and pass their generator's check, then the page dry run. The
 * first failure is returned; a null record without an error means Pages is off.
 */
#include "internal/pages/pages_prepare.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "internal/files/rooted_files.hpp"
#include "internal/pages/hugo_source.hpp"
#include "internal/pages/jekyll_source.hpp"
#include "internal/pages/pages_files.hpp"
#include "internal/pages/pages_regions.hpp"
#include "internal/pages/pages_starter.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/rootfs.hpp"
#include "internal/swatch/pages_workflow.hpp"

namespace vestak::pages {

using platform::Quote;

namespace {

// The first symbolic link below `dir`, walking in lexical order without
// following links.
Error findSourceLink(const platform::RootFS& root, const std::string& dir) {
  Result<std::vector<platform::DirEntry>> entries = root.ReadDir(dir);
  if (!entries.ok()) return entries.error();
  // Sorted so that a tree with several links reports the same one on each run, whatever order
  // ReadDir gives.
  std::sort(entries->begin(), entries->end(),
            [](const platform::DirEntry& a, const platform::DirEntry& b) { return a.name < b.name; });
  for (const platform::DirEntry& entry : *entries) {
    std::string path = pagesJoin(dir, entry.name);
    if (entry.type == platform::FileType::Symlink) {
      return Error::New("pages source " + Quote(path) + " is a symlink");
    }
    // A link has already returned above, so the recursion enters real directories only.
    if (entry.type == platform::FileType::Dir) {
      if (Error err = findSourceLink(root, path)) return err;
    }
  }
  return Error();
}

// Only the static branch writes to `prep`. Any other generator name passes here, because the
// workflow rendering in preparePagesSource has to refuse it first.
Error checkGeneratorSource(const platform::RootFS& root, const std::string& projectDir, pagesPreparation& prep) {
  if (prep.Generator == "hugo") return validateHugoSource(root, projectDir, prep.Path);
  if (prep.Generator == "jekyll") return validateJekyllSource(root, prep.Path);
  if (prep.Generator == "static") {
    Result<std::string> page = pagesReadFile(root, pagesJoin(prep.Path, "index.html"));
    if (!page.ok()) return page.error();
    prep.Navigation = hasPagesRepositoryLinks(*page);
  }
  return Error();
}

}  // namespace

Result<std::shared_ptr<pagesPreparation>> preparePagesSource(const config::Config& cfg, const std::string& projectDir,
                                                             stage::ApplyMode mode) {
  (void)mode;
  if (!config::PagesEnabled(&cfg)) return std::shared_ptr<pagesPreparation>();
  auto prep = std::make_shared<pagesPreparation>();
  const model::PagesSettings& pages = *cfg.Pages;
  if (pages.Generator) prep->Generator = *pages.Generator;
  if (pages.Path) prep->Path = *pages.Path;
  if (pages.Branch) prep->Branch = *pages.Branch;
  // There is no break: a later entry for the workflow path overwrites an earlier one, so "never"
  // followed by "first-fit" ends as "first-fit".
  for (const config::SwatchEntry& entry : cfg.Swatches) {
    if (entry.Path != kPagesWorkflowPath) continue;
    Result<swatch::AlterationMode> alteration = config::SwatchMode(entry);
    if (!alteration.ok()) return alteration.error();
    prep->Entry.Alteration = *alteration;
  }

  // The text is thrown away; the call is made for its error, which refuses a path such as
  // "../site" before it is joined to anything on disk.
  Result<std::string> rendered = swatch::PagesContent(prep->Generator, prep->Path, "main");
  if (!rendered.ok()) return rendered.error();

  Result<platform::RootFS> root = platform::RootFS::Open(projectDir);
  if (!root.ok()) return Error::Wrap("opening pages project: ", root.error());
  // Joining index.html makes the source directory itself one of the parents checked. A file or
  // link in its place is refused for each generator, while a missing directory passes.
  if (Error err = files::checkParents(*root, pagesJoin(prep->Path, "index.html"), "pages source parent")) return err;

  if (prep->Generator == "static") {
    Result<bool> empty = pagesStarterEmpty(*root, prep->Path);
    if (!empty.ok()) return empty.error();
    Result<bool> interrupted = *empty ? Result<bool>(false) : pagesStarterInterrupted(*root, prep->Path);
    if (!interrupted.ok()) return interrupted.error();
    if (*empty || *interrupted) {
      // There is no home page to scan for markers yet, so Navigation is set outright.
      prep->Navigation = true;
      prep->Starter = true;
      FileRows dry = processPagesStarter(cfg, projectDir, stage::ApplyMode::ModePreview, *prep);
      if (dry.err) return dry.err;
      return prep;
    }
  }

  // A missing hugo or jekyll directory is reported here; a missing static one has already taken
  // the starter path.
  Result<platform::FileInfo> info = root->Lstat(prep->Path);
  if (!info.ok()) return Error::Wrap("pages source directory " + Quote(prep->Path) + ": ", info.error());
  if (!info->IsDir()) return Error::New("pages source " + Quote(prep->Path) + " is not a directory");
  if (Error err = findSourceLink(*root, prep->Path)) return Error::Wrap("checking pages source: ", err);
  if (Error err = checkGeneratorSource(*root, projectDir, *prep)) {
    return Error::Wrap("checking " + prep->Generator + " pages source: ", err);
  }

  // Run for its error alone: a lone licence end marker, for instance, stops the run here.
  Result<std::optional<stage::SwatchResult>> dry =
      processStaticPages(cfg, projectDir, stage::ApplyMode::ModePreview, prep.get());
  if (!dry.ok()) return dry.error();
  return prep;
}

}  // namespace vestak::pages
