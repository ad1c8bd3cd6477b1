#pragma once
// The project's display facts shared by the cards and the README blocks:
// title, description without trailing emoji, icon, web address, platforms
// and the Open Graph preview choice.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/config/config.hpp"
#include "internal/platform/error.hpp"
#include "internal/platform/rootfs.hpp"

namespace vestak::social {

struct ProjectAssets {
  std::string Title;
  std::string Description;
  std::string IconPath;
  std::string IconFormat;  ///< "svg", "png" or empty
  std::string PreviewKind = "none";  ///< "none", "image" or "terminal"
  std::string PreviewImage;
  std::vector<std::string> TerminalLines;
  std::string FooterURL;
  std::string Platforms;

  bool operator==(const ProjectAssets&) const = default;
};

/// Resolves the record; `root` and `cfg` may be null. On an error nothing
/// of the record is used. `host` is the repository's GitHub host (empty:
/// github.com).
Result<ProjectAssets> ResolveProjectAssets(const platform::RootFS* root, std::string_view pagesDir,
                                           const config::Config* cfg, std::string_view fullName,
                                           std::string_view host = {});

/// Owner and repository of "owner/repo"; both empty for any other form.
std::pair<std::string, std::string> parseRepoName(std::string_view fullName);

/// The first of `<pages>/icon.svg` and `<pages>/icon.png` that exists, with
/// its format; both empty when there is none.
struct projectIcon {
  std::string path;
  std::string format;
};
Result<projectIcon> resolveIcon(const platform::RootFS& root, std::string_view pagesDir);

/// A clean project-relative file path.
Result<std::string> cleanRelativeFile(std::string_view text);

/// The project's web address: `pages.cname`, `repository.homepage`, the
/// repository's page, or empty.
std::string resolveFooterURL(const config::Config* cfg, std::string_view owner, std::string_view repo,
                             std::string_view host = {});

}  // namespace vestak::social
