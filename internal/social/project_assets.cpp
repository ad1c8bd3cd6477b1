/*
 * Gathers a project's display facts from its configuration, its "owner/repo" name and the files
 * below its root. ResolveProjectAssets settles the pages directory first, because the icon and the
 * still image are looked up inside it, then fills the record field by field. The file checks need
 * a root handle; without one they are skipped. The first error ends the work, and the partly
 * filled record is dropped.
 */
#include "internal/social/project_assets.hpp"

#include "internal/files/rooted_files.hpp"
#include "internal/platform/emoji.hpp"
#include "internal/platform/project_title.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/repo_address.hpp"
#include "internal/platform/text.hpp"
#include "internal/social/root_files.hpp"
#include "internal/social/tables.hpp"
#include "internal/social/text_util.hpp"

namespace vestak::social {

using platform::Quote;

namespace {

// Tries the configured image, then demo-still.png in the pages directory, then the terminal lines;
// with none of them the kind stays "none". A configured image that is missing is an error, whereas
// a missing still just moves on to the next choice.
Error resolvePreview(const platform::RootFS* root, const std::string& pagesDir, const config::Config* cfg,
                     ProjectAssets& out) {
  std::string image = std::string(platform::TrimUnicodeSpace(config::EffectiveSocialOGImage(cfg)));
  if (!image.empty()) {
    auto cleaned = cleanRelativeFile(image);
    if (!cleaned.ok()) return cleaned.error();
    // Without a root the cleaned path is accepted though its existence has not been checked.
    if (root) {
      auto exists = checkRootRegularFile(*root, *cleaned, kPreviewImageCap);
      if (!exists.ok()) return exists.error();
      if (!*exists) return Error::New("social.og.image " + Quote(*cleaned) + " does not exist");
    }
    out.PreviewKind = "image";
    out.PreviewImage = *cleaned;
    return Error();
  }
  if (root) {
    std::string still = joinSlash(pagesDir, "demo-still.png");
    auto exists = checkRootRegularFile(*root, still, kPreviewImageCap);
    if (!exists.ok()) return exists.error();
    if (*exists) {
      out.PreviewKind = "image";
      out.PreviewImage = still;
      return Error();
    }
  }
  auto terminal = config::EffectiveSocialOGTerminal(cfg);
  if (terminal && !terminal->empty()) {
    out.PreviewKind = "terminal";
    out.TerminalLines = *terminal;
  }
  return Error();
}

}  // namespace

std::pair<std::string, std::string> parseRepoName(std::string_view fullName) {
  std::string t = std::string(platform::TrimUnicodeSpace(fullName));
  size_t slash = t.find('/');
  if (slash == std::string::npos) return {};
  std::string owner = t.substr(0, slash), repo = t.substr(slash + 1);
  // Exactly one slash with text on both sides is accepted: " a/b " gives a and b, while "a/" and
  // "a/b/c" give two empty strings.
  if (owner.empty() || repo.empty() || repo.find('/') != std::string::npos) return {};
  return {owner, repo};
}

Result<projectIcon> resolveIcon(const platform::RootFS& root, std::string_view pagesDir) {
  // The order makes svg win when both files exist. A failed check on the svg returns its error
  // instead of falling back to the png.
  for (const char* format : {"svg", "png"}) {
    std::string path = joinSlash(pagesDir, std::string("icon.") + format);
    auto exists = checkRootRegularFile(root, path, kIconCap);
    if (!exists.ok()) return exists.error();
    if (*exists) return projectIcon{path, format};
  }
  return projectIcon{};
}

Result<std::string> cleanRelativeFile(std::string_view text) {
  std::string t = std::string(platform::TrimUnicodeSpace(text));
  if (t.empty() || t.find('\\') != std::string::npos || t.front() == '/') {
    return Error::New("social asset path " + Quote(text) + " must be a relative path");
  }
  // The escape test needs the cleaned form, because a path such as "a/../../b" climbs out without
  // starting with "../". A result of "." names the root itself and cannot be a file.
  std::string cleaned = files::cleanPath(t);
  if (cleaned == "." || cleaned == ".." || cleaned.starts_with("../")) {
    return Error::New("social asset path " + Quote(text) + " escapes project root");
  }
  return cleaned;
}

std::string resolveFooterURL(const config::Config* cfg, std::string_view owner, std::string_view repo,
                             std::string_view host) {
  // A blank value counts as unset, so the next source is tried.
  if (cfg && cfg->Pages && cfg->Pages->CNAME) {
    std::string cname = std::string(platform::TrimUnicodeSpace(*cfg->Pages->CNAME));
    if (!cname.empty()) {
      if (cname.starts_with("https://") || cname.starts_with("http://")) return cname;
      return "https://" + cname;
    }
  }
  if (cfg && cfg->Repository && cfg->Repository->Homepage) {
    std::string homepage = std::string(platform::TrimUnicodeSpace(*cfg->Repository->Homepage));
    if (!homepage.empty()) return homepage;
  }
  if (!owner.empty() && !repo.empty()) {
    return platform::RepoWebURL(host, owner, repo);
  }
  return "";
}

Result<ProjectAssets> ResolveProjectAssets(const platform::RootFS* root, std::string_view pagesDir,
                                           const config::Config* cfg, std::string_view fullName,
                                           std::string_view host) {
  std::string dirText(pagesDir);
  // The configured path steps in when the caller's directory is blank; it goes through the same
  // cleaning as a given one.
  if (platform::TrimUnicodeSpace(dirText).empty() && cfg && cfg->Pages && cfg->Pages->Path) dirText = *cfg->Pages->Path;
  auto dir = cleanRelativeDir(dirText);
  if (!dir.ok()) return dir.error();
  // Any other form of name leaves both parts empty, and resolveFooterURL then skips the repository
  // page.
  auto [owner, repo] = parseRepoName(fullName);
  ProjectAssets out;
  out.Title = platform::ProjectTitle(fullName);
  if (cfg && cfg->Repository && cfg->Repository->Description) {
    out.Description = platform::StripTrailingEmoji(*cfg->Repository->Description);
  }
  out.FooterURL = resolveFooterURL(cfg, owner, repo, host);
  out.Platforms = config::EffectiveSocialPlatforms(cfg);
  if (root) {
    auto icon = resolveIcon(*root, *dir);
    if (!icon.ok()) return icon.error();
    out.IconPath = icon->path;
    out.IconFormat = icon->format;
  }
  // With previews switched off the preview settings are not examined at all, so a configured image
  // that does not exist causes no error.
  if (config::EffectiveSocialOGIncludePreview(cfg)) {
    if (Error err = resolvePreview(root, *dir, cfg, out)) return err;
  }
  return out;
}

}  // namespace vestak::social
