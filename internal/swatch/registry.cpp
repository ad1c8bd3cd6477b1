/*
 * Holds the fixed table of swatches and serves their contents. Listing and membership functions
 * answer from the constant tables and return fresh copies, so callers can change the results
 * freely. Content is the route to the bytes: it renders the Pages workflow through PagesContent
 * and reads other paths under "swatches/" with ReadCatalogueFile, which also turns a failed lookup
 * into a typed error.
 */
#include "internal/swatch/registry.hpp"

#include <algorithm>
#include <array>
#include <ostream>

#include "internal/platform/embedded.hpp"
#include "internal/platform/local_path.hpp"
#include "internal/platform/quote.hpp"
#include "internal/swatch/pages_workflow.hpp"

namespace vestak::swatch {

namespace {

// A constexpr form of Swatch: string_view lets the table be built at compile time, and toSwatch
// makes the owning copy handed to callers.
struct Row {
  std::string_view path;
  AlterationMode alteration;
  Category category;
};

constexpr Category kDevelopment = Category::Development;
constexpr Category kHealth = Category::Health;

// Default entries are merged in this order; keep it.
constexpr std::array<Row, 37> kRegistry = {{
    {".gitignore", AlterationMode::FirstFit, kDevelopment},
    {".envrc", AlterationMode::FirstFit, kDevelopment},
    {"SECURITY.md", AlterationMode::Always, kHealth},
    {"CODE_OF_CONDUCT.md", AlterationMode::Always, kHealth},
    {"CONTRIBUTING.md", AlterationMode::Always, kHealth},
    {"SUPPORT.md", AlterationMode::Always, kHealth},
    {"flake.nix", AlterationMode::FirstFit, kDevelopment},
    {"cubic.yaml", AlterationMode::FirstFit, kDevelopment},
    {"justfile", AlterationMode::FirstFit, kDevelopment},
    {".shellcheckrc", AlterationMode::FirstFit, kDevelopment},
    {".editorconfig", AlterationMode::FirstFit, kDevelopment},
    {".oxlintrc.json", AlterationMode::FirstFit, kDevelopment},
    {".prettierrc.json", AlterationMode::FirstFit, kDevelopment},
    {".prettierignore", AlterationMode::FirstFit, kDevelopment},
    {"ruff.toml", AlterationMode::FirstFit, kDevelopment},
    {"pyrightconfig.json", AlterationMode::FirstFit, kDevelopment},
    {".golangci.yml", AlterationMode::FirstFit, kDevelopment},
    {".goreleaser.yaml", AlterationMode::FirstFit, kDevelopment},
    {"Dockerfile", AlterationMode::FirstFit, kDevelopment},
    {".github/workflows/build-go.yml", AlterationMode::FirstFit, kDevelopment},
    {".github/workflows/vestak-vendor-hash.yml", AlterationMode::Always, kDevelopment},
    {".github/FUNDING.yml", AlterationMode::FirstFit, kHealth},
    {".github/dependabot.yml", AlterationMode::FirstFit, kHealth},
    {".github/ISSUE_TEMPLATE/bug_report.yml", AlterationMode::Always, kHealth},
    {".github/ISSUE_TEMPLATE/feature_request.yml", AlterationMode::Always, kHealth},
    {".github/ISSUE_TEMPLATE/config.yml", AlterationMode::FirstFit, kHealth},
    {".github/pull_request_template.md", AlterationMode::Never, kHealth},
    {".github/workflows/vestak-pages.yml", AlterationMode::Always, kDevelopment},
    {"pages/index.html", AlterationMode::FirstFit, kDevelopment},
    {"pages/style.css", AlterationMode::FirstFit, kDevelopment},
    {"pages/theme.js", AlterationMode::FirstFit, kDevelopment},
    {"pages/icon.svg", AlterationMode::FirstFit, kDevelopment},
    {"wiki/Home.md", AlterationMode::FirstFit, kDevelopment},
    {"wiki/_Sidebar.md", AlterationMode::FirstFit, kDevelopment},
    {"wiki/_Footer.md", AlterationMode::FirstFit, kDevelopment},
    {".github/workflows/vestak-wiki.yml", AlterationMode::Always, kDevelopment},
    {".vestak.yml", AlterationMode::Always, kDevelopment},
}};

constexpr std::array<std::string_view, 4> kPagesStarter = {
    "pages/index.html", "pages/style.css", "pages/theme.js", "pages/icon.svg"};

// Used for membership tests only, so the order here has no effect, unlike that of the Pages
// starter list, which PagesStarterPaths returns.
constexpr std::array<std::string_view, 4> kWiki = {
    ".github/workflows/vestak-wiki.yml", "wiki/Home.md", "wiki/_Sidebar.md", "wiki/_Footer.md"};

// Must stay equal to the path in the registry row; otherwise Content would look for a stored file
// instead of rendering the workflow.
constexpr std::string_view kPagesWorkflowPath = ".github/workflows/vestak-pages.yml";

// The read-only tree accepts only clean slash paths: no empty, "." or ".."
// element, no leading or trailing slash.
bool validTreePath(std::string_view p) {
  return platform::CheckLocalPath(p) == platform::LocalPathFault::kNone;
}

// The embedded tree lists files, so a directory exists only as a prefix of some file's path.
bool isEmbeddedDirectory(std::string_view p) {
  // The added slash keeps a sibling from matching: "swatches/pages/" is no prefix of
  // "swatches/pages.txt".
  std::string prefix = std::string(p) + "/";
  auto entries = platform::EmbeddedEntries();
  // The binary search needs the entries in ascending path order. It lands on the first path not
  // below the prefix, and if any file lies in the directory, that entry starts with the prefix.
  auto it = std::lower_bound(entries.begin(), entries.end(), prefix,
                             [](const platform::EmbeddedEntry& e, const std::string& v) { return e.path < v; });
  return it != entries.end() && it->path.starts_with(prefix);
}

Swatch toSwatch(const Row& r) {
  return Swatch{std::string(r.path), r.alteration, r.category};
}

}  // namespace

// The stream operators print the configuration word, which also makes failed test assertions
// readable.
std::ostream& operator<<(std::ostream& os, AlterationMode m) { return os << word(m); }
std::ostream& operator<<(std::ostream& os, Category c) { return os << word(c); }

Result<std::string> ReadCatalogueFile(std::string_view fullPath) {
  std::string p(fullPath);
  // The form is checked before any lookup, so a malformed path reports "invalid argument" even
  // when its cleaned form would name a real file.
  if (!validTreePath(fullPath)) return Error::Make<EmbeddedPathError>("open", p, "invalid argument");
  if (auto data = platform::ReadEmbedded(fullPath)) return std::string(*data);
  // Reached only when no file has this exact path; it separates a directory from a name that does
  // not exist at all.
  if (isEmbeddedDirectory(fullPath)) return Error::Make<EmbeddedPathError>("read", p, "is a directory");
  return Error::Make<EmbeddedPathError>("open", p, "file does not exist");
}

Result<std::string> Content(std::string_view path) {
  // This path has no stored file. The fixed arguments are what a caller gets who asks by path and
  // cannot name another generator, site path or branch.
  if (path == kPagesWorkflowPath) return PagesContent("static", "pages", "main");
  // The path is appended without cleaning, so "" becomes "swatches/" and "/x" becomes
  // "swatches//x", and both are refused as malformed.
  auto data = ReadCatalogueFile("swatches/" + std::string(path));
  if (!data.ok()) {
    // The message names the path as the caller gave it, while the wrapped cause carries the full
    // "swatches/" path and stays reachable by its type.
    return Error::Wrap("swatch " + platform::Quote(path) + " not found in embedded files: ", data.error());
  }
  return data;
}

std::vector<std::string> Paths() {
  std::vector<std::string> out;
  out.reserve(kRegistry.size());
  for (const Row& r : kRegistry) out.emplace_back(r.path);
  // Sorts the copy; the table keeps its own order, which All and HealthSwatches pass on.
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<Swatch> All() {
  std::vector<Swatch> out;
  out.reserve(kRegistry.size());
  for (const Row& r : kRegistry) out.push_back(toSwatch(r));
  return out;
}

// Filters in table order without sorting, so moving a health row in the table changes this result
// too.
std::vector<Swatch> HealthSwatches() {
  std::vector<Swatch> out;
  for (const Row& r : kRegistry) {
    if (r.category == kHealth) out.push_back(toSwatch(r));
  }
  return out;
}

bool IsPagesStarter(std::string_view path) {
  return std::find(kPagesStarter.begin(), kPagesStarter.end(), path) != kPagesStarter.end();
}

std::vector<std::string> PagesStarterPaths() { return {kPagesStarter.begin(), kPagesStarter.end()}; }

bool IsWiki(std::string_view path) { return std::find(kWiki.begin(), kWiki.end(), path) != kWiki.end(); }

}  // namespace vestak::swatch
