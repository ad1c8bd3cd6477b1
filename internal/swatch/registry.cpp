#include "internal/swatch/registry.hpp"

#include <algorithm>
#include <array>

#include "internal/platform/embedded.hpp"
#include "internal/platform/local_path.hpp"
#include "internal/platform/quote.hpp"
#include "internal/swatch/pages_workflow.hpp"

namespace vestak::swatch {

namespace {

struct Row {
  std::string_view path;
  std::string_view alteration;
  std::string_view category;
};

// Default entries are merged in this order; keep it.
constexpr std::array<Row, 37> kRegistry = {{
    {".gitignore", kFirstFit, kDevelopment},
    {".envrc", kFirstFit, kDevelopment},
    {"SECURITY.md", kAlways, kHealth},
    {"CODE_OF_CONDUCT.md", kAlways, kHealth},
    {"CONTRIBUTING.md", kAlways, kHealth},
    {"SUPPORT.md", kAlways, kHealth},
    {"flake.nix", kFirstFit, kDevelopment},
    {"cubic.yaml", kFirstFit, kDevelopment},
    {"justfile", kFirstFit, kDevelopment},
    {".shellcheckrc", kFirstFit, kDevelopment},
    {".editorconfig", kFirstFit, kDevelopment},
    {".oxlintrc.json", kFirstFit, kDevelopment},
    {".prettierrc.json", kFirstFit, kDevelopment},
    {".prettierignore", kFirstFit, kDevelopment},
    {"ruff.toml", kFirstFit, kDevelopment},
    {"pyrightconfig.json", kFirstFit, kDevelopment},
    {".golangci.yml", kFirstFit, kDevelopment},
    {".goreleaser.yaml", kFirstFit, kDevelopment},
    {"Dockerfile", kFirstFit, kDevelopment},
    {".github/workflows/build-go.yml", kFirstFit, kDevelopment},
    {".github/workflows/vestak-vendor-hash.yml", kAlways, kDevelopment},
    {".github/FUNDING.yml", kFirstFit, kHealth},
    {".github/dependabot.yml", kFirstFit, kHealth},
    {".github/ISSUE_TEMPLATE/bug_report.yml", kAlways, kHealth},
    {".github/ISSUE_TEMPLATE/feature_request.yml", kAlways, kHealth},
    {".github/ISSUE_TEMPLATE/config.yml", kFirstFit, kHealth},
    {".github/pull_request_template.md", kNever, kHealth},
    {".github/workflows/vestak-pages.yml", kAlways, kDevelopment},
    {"pages/index.html", kFirstFit, kDevelopment},
    {"pages/style.css", kFirstFit, kDevelopment},
    {"pages/theme.js", kFirstFit, kDevelopment},
    {"pages/icon.svg", kFirstFit, kDevelopment},
    {"wiki/Home.md", kFirstFit, kDevelopment},
    {"wiki/_Sidebar.md", kFirstFit, kDevelopment},
    {"wiki/_Footer.md", kFirstFit, kDevelopment},
    {".github/workflows/vestak-wiki.yml", kAlways, kDevelopment},
    {".vestak.yml", kAlways, kDevelopment},
}};

constexpr std::array<std::string_view, 4> kPagesStarter = {
    "pages/index.html", "pages/style.css", "pages/theme.js", "pages/icon.svg"};

constexpr std::array<std::string_view, 4> kWiki = {
    ".github/workflows/vestak-wiki.yml", "wiki/Home.md", "wiki/_Sidebar.md", "wiki/_Footer.md"};

constexpr std::string_view kPagesWorkflowPath = ".github/workflows/vestak-pages.yml";

// The read-only tree accepts only clean slash paths: no empty, "." or ".."
// element, no leading or trailing slash.
bool validTreePath(std::string_view p) {
  return platform::CheckLocalPath(p) == platform::LocalPathFault::kNone;
}

bool isEmbeddedDirectory(std::string_view p) {
  std::string prefix = std::string(p) + "/";
  auto entries = platform::EmbeddedEntries();
  auto it = std::lower_bound(entries.begin(), entries.end(), prefix,
                             [](const platform::EmbeddedEntry& e, const std::string& v) { return e.path < v; });
  return it != entries.end() && it->path.starts_with(prefix);
}

Swatch toSwatch(const Row& r) {
  return Swatch{std::string(r.path), std::string(r.alteration), std::string(r.category)};
}

}  // namespace

Result<std::string> ReadCatalogueFile(std::string_view fullPath) {
  std::string p(fullPath);
  if (!validTreePath(fullPath)) return Error::Make<EmbeddedPathError>("open", p, "invalid argument");
  if (auto data = platform::ReadEmbedded(fullPath)) return std::string(*data);
  if (isEmbeddedDirectory(fullPath)) return Error::Make<EmbeddedPathError>("read", p, "is a directory");
  return Error::Make<EmbeddedPathError>("open", p, "file does not exist");
}

Result<std::string> Content(std::string_view path) {
  if (path == kPagesWorkflowPath) return PagesContent("static", "pages", "main");
  auto data = ReadCatalogueFile("swatches/" + std::string(path));
  if (!data.ok()) {
    return Error::Wrap("swatch " + platform::Quote(path) + " not found in embedded files: ", data.error());
  }
  return data;
}

std::vector<std::string> Paths() {
  std::vector<std::string> out;
  out.reserve(kRegistry.size());
  for (const Row& r : kRegistry) out.emplace_back(r.path);
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<Swatch> All() {
  std::vector<Swatch> out;
  out.reserve(kRegistry.size());
  for (const Row& r : kRegistry) out.push_back(toSwatch(r));
  return out;
}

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
