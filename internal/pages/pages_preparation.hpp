#pragma once
// The Pages plan of one run, and the guarded reads of the Pages source that
// every Pages step shares.

#include <cstdint>
#include <string>
#include <string_view>

#include "internal/pages/pages_results.hpp"
#include "internal/platform/error.hpp"
#include "internal/platform/rootfs.hpp"
#include "internal/swatch/registry.hpp"

namespace vestak::pages {

/// The project-relative path of the managed Pages workflow.
inline constexpr std::string_view kPagesWorkflowPath = ".github/workflows/vestak-pages.yml";

/// The most a Pages input file or a rendered page may hold.
inline constexpr uint64_t kPagesInputLimit = 1048576;

/// What `swatches` says of one file: its path and alteration mode.
struct PagesSwatchEntry {
  std::string Path;
  swatch::AlterationMode Alteration = swatch::AlterationMode::Always;

  bool operator==(const PagesSwatchEntry&) const = default;
};

/// The Pages plan of one run: made before any network call, completed by
/// the preflight once the repository is known, read by the later steps.
struct pagesPreparation {
  /// "static", "hugo" or "jekyll".
  std::string Generator = "static";
  /// The project-relative source directory of the site.
  std::string Path = "pages";
  /// The branch that publishes the site; empty until the preflight fills
  /// it with the repository's default branch.
  std::string Branch;
  /// The repository's address on its GitHub web host; empty before
  /// the preflight and without a repository context.
  std::string RepoURL;
  /// The static page holds a repository-link region, or the starter is
  /// going to be created.
  bool Navigation = false;
  /// Static generator with a missing or empty source: the files stage
  /// creates the starter site.
  bool Starter = false;
  /// The repository name; empty before the preflight.
  std::string ProjectName;
  /// The rendered Pages workflow.
  std::string Content;
  /// The swatch entry that governs the Pages workflow.
  PagesSwatchEntry Entry{std::string(kPagesWorkflowPath), swatch::AlterationMode::Always};
  /// The planned outcome for the Pages workflow file.
  stage::SwatchResult Result;
};

/// Reads a Pages input file: every existing parent a real directory, the
/// file itself a regular file of at most 1 MiB.
Result<std::string> pagesReadFile(const platform::RootFS& root, std::string_view path);

/// The directory of the source where `vestak social` writes its cards.
inline constexpr std::string_view kSocialCardDirectory = "social";

/// Whether `dir` holds nothing but the cards that `vestak social` writes:
/// regular files named "<card>-dark.svg" or "<card>-light.svg".
Result<bool> onlySocialCards(const platform::RootFS& root, std::string_view dir);

/// Whether the source directory `path` is missing or holds no entry at all
/// (hidden ones count) but the card directory with nothing but cards in it.
/// Anything but a directory there is an error.
Result<bool> pagesStarterEmpty(const platform::RootFS& root, std::string_view path);

/// `dir` + "/" + `name`, cleaned ("." + "/a" is "a").
std::string pagesJoin(std::string_view dir, std::string_view name);

}  // namespace vestak::pages
