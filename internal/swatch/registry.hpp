#pragma once
// The swatch catalogue: the fixed registry of the files a `.vestak.yml`
// `swatches` list may name, and the one way to read a catalogue file.

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "internal/platform/error.hpp"
#include "internal/platform/word_table.hpp"

namespace vestak::swatch {

/// How the alteration engine treats a swatch. The configuration reader
/// also knows Triggered for retired workflows; no registry row uses it,
/// and the writing stages refuse it.
enum class AlterationMode {
  Always,
  FirstFit,
  Never,
  Triggered,
  kCount,
};

inline constexpr platform::WordTable<AlterationMode> kAlterationModeWords{{{
    {AlterationMode::Always, "always"},
    {AlterationMode::FirstFit, "first-fit"},
    {AlterationMode::Never, "never"},
    {AlterationMode::Triggered, "triggered"},
}}};

/// The configuration word of `m` ("always", ...).
constexpr std::string_view word(AlterationMode m) { return kAlterationModeWords.word(m); }
std::ostream& operator<<(std::ostream& os, AlterationMode m);

/// What a swatch is for: development tooling, or one of the
/// community-health files `measure` checks.
enum class Category {
  Development,
  Health,
  kCount,
};

inline constexpr platform::WordTable<Category> kCategoryWords{{{
    {Category::Development, "development"},
    {Category::Health, "health"},
}}};

/// The registry word of `c` ("development" or "health").
constexpr std::string_view word(Category c) { return kCategoryWords.word(c); }
std::ostream& operator<<(std::ostream& os, Category c);

/// One registry row.
struct Swatch {
  std::string Path;                  // project-relative, forward slashes
  AlterationMode DefaultAlteration;  // mode of a default entry
  swatch::Category Category;

  bool operator==(const Swatch&) const = default;
};

/// The bytes of one catalogue file ("swatches/" followed by the path, not
/// cleaned). The Pages workflow's registry path is rendered for the static
/// generator, the path "pages" and the branch "main". A missing file, a
/// directory or a malformed path gives
/// "swatch %q not found in embedded files: %w".
Result<std::string> Content(std::string_view path);

/// The 37 registry paths in ascending byte order (a new list).
std::vector<std::string> Paths();

/// A copy of the 37 registry rows in registry order.
std::vector<Swatch> All();

/// The rows of category "health", in registry order.
std::vector<Swatch> HealthSwatches();

/// Whether the path is exactly one of the four Pages starter paths.
bool IsPagesStarter(std::string_view path);

/// The Pages starter paths in their order.
std::vector<std::string> PagesStarterPaths();

/// Whether the path is exactly the wiki workflow or one of the three wiki
/// starter pages.
bool IsWiki(std::string_view path);

/// The error a catalogue read fails with: what was attempted, on which
/// embedded path, and why.
class EmbeddedPathError : public ErrorNode {
 public:
  EmbeddedPathError(std::string op, std::string path, std::string reason)
      : op_(std::move(op)), path_(std::move(path)), reason_(std::move(reason)) {}
  std::string Message() const override { return op_ + " " + path_ + ": " + reason_; }
  const std::string& path() const { return path_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string op_;
  std::string path_;
  std::string reason_;
};

/// Reads one embedded file by its full path ("swatches/pages/static.yml"),
/// with the read-only tree's own refusals (malformed path, missing file,
/// directory) as an EmbeddedPathError.
Result<std::string> ReadCatalogueFile(std::string_view fullPath);

}  // namespace vestak::swatch
