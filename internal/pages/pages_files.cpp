/*
 * Brings the project's Pages files up to date: the home page and the line in `.gitignore` that
 * keeps build output out of Git. processPagesFiles leads, running either the starter or the
 * refresh of an existing static page, and then the ignore step. The refresh and the ignore step
 * work out the new text, compare it with the old, and write when the mode asks for it. An empty
 * optional from them means that there is nothing to report for this site.
 */
#include "internal/pages/pages_files.hpp"

#include <string>
#include <vector>

#include "internal/files/atomic_write.hpp"
#include "internal/files/rooted_files.hpp"
#include "internal/pages/pages_links.hpp"
#include "internal/pages/pages_regions.hpp"
#include "internal/pages/pages_starter.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/rootfs.hpp"

namespace vestak::pages {

using platform::Quote;

namespace {

constexpr std::string_view kIgnoreFile = ".gitignore";

// Compares whole lines, so `/public/` is not found in `/public/assets`. One CR before the LF is
// dropped, which lets a file with CR LF endings match.
bool holdsLine(std::string_view content, std::string_view line) {
  size_t at = 0;
  while (at <= content.size()) {
    size_t lf = content.find('\n', at);
    std::string_view piece = content.substr(at, lf == std::string_view::npos ? std::string_view::npos : lf - at);
    if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
    if (piece == line) return true;
    if (lf == std::string_view::npos) break;
    at = lf + 1;
  }
  return false;
}

}  // namespace

std::string pagesIgnoreLine(std::string_view path, std::string_view outputDir) {
  std::string line = "/";
  std::string dir = files::cleanPath(path);
  if (dir != ".") {
    for (char c : dir) {
      // Characters with a meaning in an ignore pattern get a backslash. Without it a directory
      // named `a*` would make the line cover its neighbours too.
      if (c == '\\' || c == '*' || c == '?' || c == '[' || c == ']' || c == ' ' || c == '#' || c == '!') line += '\\';
      line += c;
    }
    line += '/';
  }
  line += outputDir;
  line += '/';
  return line;
}

// Refreshes the repository links in the home page of a static site. Other generators, and a run
// without a preparation, give no row.
Result<std::optional<stage::SwatchResult>> processStaticPages(const config::Config& cfg, const std::string& projectDir,
                                                              stage::ApplyMode mode,
                                                              const pagesPreparation* preparation) {
  if (!preparation || preparation->Generator != "static") return std::optional<stage::SwatchResult>();
  Result<platform::RootFS> root = platform::RootFS::Open(projectDir);
  if (!root.ok()) return root.error();
  std::string path = pagesJoin(preparation->Path, "index.html");
  if (stage::ShouldWrite(mode)) {
    // The home page of a starter is linked into place last; a run killed
    // right after may have left its temporary.
    if (Error err = files::removeLeftoversBeside(*root, path)) return err;
  }
  Result<std::string> old = pagesReadFile(*root, path);
  if (!old.ok()) return old.error();
  // Rendering comes before the question whether there are links to manage, so an error from it is
  // reported in either case.
  Result<std::string> page = renderStaticPages(cfg, *old, preparation->RepoURL);
  if (!page.ok()) return page.error();
  bool linksDeclared = cfg.Pages && cfg.Pages->Links;
  // A page that already holds repository links is still handled when the config no longer declares
  // them, so that it follows the withdrawn setting.
  if (!linksDeclared && !hasPagesRepositoryLinks(*old)) return std::optional<stage::SwatchResult>();
  if (*page == *old)
    return std::optional<stage::SwatchResult>(stage::SwatchResult{path, stage::SwatchCategory::NoChange, {}});
  // Checked before the mode is looked at, so a run that writes nothing reports the error as well.
  if (page->size() > kPagesInputLimit) return Error::New("static pages output exceeds 1 MiB");
  if (stage::ShouldWrite(mode)) {
    if (Error err = files::writeFileWithParentObserver(*root, path, *page, nullptr)) return err;
  }
  return std::optional<stage::SwatchResult>(stage::SwatchResult{path, stage::SwatchCategory::WouldOverwrite, {}});
}

// Adds the generator's output directory to `.gitignore` unless the line is there already. The
// existing content is kept and the line goes at the end. A static site has no build output and
// gives no row.
Result<std::optional<stage::SwatchResult>> processPagesIgnore(const config::Config& cfg, const std::string& projectDir,
                                                              stage::ApplyMode mode,
                                                              const pagesPreparation* preparation) {
  if (!preparation || preparation->Generator == "static") return std::optional<stage::SwatchResult>();
  std::string outputDir;
  if (preparation->Generator == "hugo") {
    outputDir = "public";
  } else if (preparation->Generator == "jekyll") {
    outputDir = "_site";
  } else {
    return Error::New("unknown Pages generator " + Quote(preparation->Generator));
  }
  std::string path(kIgnoreFile);
  // Comes before the project is opened, so a file set to never is neither read nor checked.
  if (config::SwatchSetToNever(cfg, kIgnoreFile)) {
    return std::optional<stage::SwatchResult>(
        stage::SwatchResult{path, stage::SwatchCategory::Skipped, stage::NamedReason::ModeNever});
  }
  Result<platform::RootFS> root = platform::RootFS::Open(projectDir);
  if (!root.ok()) return Error::Wrap("opening project root " + Quote(projectDir) + ": ", root.error());

  // A link here would count as a missing file, and the new file written in
  // its place would hold the Pages line alone: the rules behind the link
  // would no longer apply. Refuse it instead.
  Result<platform::FileInfo> info = root->Lstat(path);
  // Lstat looks at the link and not at its target. When it fails, as for a file that does not
  // exist yet, the destination check below decides.
  if (info.ok() && info->IsSymlink()) {
    return Error::New("checking Pages ignore file: " + Quote(path) +
                      " is a symlink; replace it with a regular file so that the build-output line can be added");
  }
  Result<bool> exists = files::prepareSwatchDestination(*root, path, stage::ShouldWrite(mode));
  if (!exists.ok()) return Error::Wrap("checking Pages ignore file: ", exists.error());
  std::string content;
  if (*exists) {
    Result<std::string> read = root->ReadFileLimited(path, kPagesInputLimit);
    if (!read.ok()) return Error::Wrap("reading Pages ignore file: ", read.error());
    content = std::move(*read);
  }
  std::string line = pagesIgnoreLine(preparation->Path, outputDir);
  if (holdsLine(content, line))
    return std::optional<stage::SwatchResult>(stage::SwatchResult{path, stage::SwatchCategory::NoChange, {}});
  // Without this LF the new line would run into the last one: `node_modules` and `/public/` would
  // become `node_modules/public/`, and both rules would be lost.
  if (!content.empty() && content.back() != '\n') content += '\n';
  content += line;
  content += '\n';
  stage::SwatchCategory category = *exists ? stage::SwatchCategory::WouldOverwrite : stage::SwatchCategory::WouldCopy;
  if (stage::ShouldWrite(mode)) {
    if (Error err = files::writeFileWithParentObserver(*root, path, content, nullptr)) return err;
  }
  return std::optional<stage::SwatchResult>(stage::SwatchResult{path, category, {}});
}

// A null preparation gives no rows and no error. On a failure in the ignore step the rows gathered
// before it stay in the result beside the error, since the page may already have been written.
FileRows processPagesFiles(const config::Config& cfg, const std::string& projectDir, stage::ApplyMode mode,
                           const pagesPreparation* preparation) {
  FileRows out;
  // The starter and the static refresh exclude each other, so a run does not handle the home page
  // twice.
  if (preparation && preparation->Starter) {
    out = processPagesStarter(cfg, projectDir, mode, *preparation);
    if (out.err) return out;
  } else {
    Result<std::optional<stage::SwatchResult>> page = processStaticPages(cfg, projectDir, mode, preparation);
    if (!page.ok()) {
      out.err = page.error();
      return out;
    }
    if (*page) out.value.push_back(**page);
  }
  Result<std::optional<stage::SwatchResult>> ignore = processPagesIgnore(cfg, projectDir, mode, preparation);
  if (!ignore.ok()) {
    out.err = ignore.error();
    return out;
  }
  if (*ignore) out.value.push_back(**ignore);
  return out;
}

}  // namespace vestak::pages
