#pragma once
// The parsed `.vestak.yml`: one optional record per section, the label,
// variable and swatch lists, the licence and a catch-all for unrecognised
// top-level keys; the `languages` and `mcp` sections; and the accessors
// through which the rest of the tool asks what the file declares.
//
// Accessors take the configuration by pointer and accept nullptr (no
// configuration): they then answer false, nothing or the default.
//   ...Declared   the key is present
//   ...Enabled    the key is present and true
//   Effective...  the declared value or its built-in default

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/model/field_table.hpp"
#include "internal/model/pages.hpp"
#include "internal/model/settings.hpp"
#include "internal/model/social.hpp"
#include "internal/platform/error.hpp"
#include "internal/swatch/registry.hpp"
#include "internal/yaml/value.hpp"

namespace vestak::yaml {
class Node;
}  // namespace vestak::yaml

namespace vestak::config {

/// `languages.go.ebitengine.android`.
struct EbitengineAndroidOptions {
  bool Enabled = false;  // enabled

  bool operator==(const EbitengineAndroidOptions&) const = default;
};

/// `languages.go.ebitengine`: a bare flag or a mapping.
struct EbitengineOptions {
  bool Enabled = false;                             // enabled (or the bare flag)
  std::optional<EbitengineAndroidOptions> Android;  // android
  /// Not a key: the value was read as a mapping and is written back as one.
  bool Mapping = false;

  bool operator==(const EbitengineOptions&) const = default;
};

/// The members of a `languages.go` mapping other than `enabled`.
struct GoOptions {
  std::optional<bool> CGO;                       // cgo
  std::optional<bool> FFmpegBrasken;             // ffmpeg-brasken
  std::optional<EbitengineOptions> Ebitengine;   // ebitengine

  bool operator==(const GoOptions&) const = default;
};

/// The `languages` section (no catch-all; read by its own rules).
struct LanguageSettings {
  std::optional<bool> Go;          // go: the flag, or `enabled` of a mapping
  std::optional<bool> Rust;        // rust
  std::optional<bool> Python;      // python
  std::optional<bool> Shell;       // shell
  std::optional<bool> JavaScript;  // javascript or typescript
  std::optional<config::GoOptions> GoOptions;  // only when `go` was a mapping
  /// Internal: "typescript" when the file used that key, otherwise empty.
  std::string javaScriptKey;

  /// The key to write for JavaScript: "typescript" or "javascript".
  std::string javaScriptYAMLKey() const;

  bool operator==(const LanguageSettings&) const = default;
};

/// The `mcp` section (no catch-all; its shape is checked by the loader).
struct MCPSettings {
  std::optional<bool> Blender;     // blender
  std::optional<bool> Playwright;  // playwright

  bool operator==(const MCPSettings&) const = default;
};

/// One entry of `swatches` (unrecognised keys are dropped). The
/// alteration keeps the file's word, so that validation can quote a bad
/// one; decisions read `mode()`.
struct SwatchEntry {
  std::string Path;        // path
  std::string Alteration;  // alteration

  /// The alteration mode the word names; none for a word outside the
  /// vocabulary (a configuration that did not pass validation).
  std::optional<swatch::AlterationMode> mode() const { return swatch::kAlterationModeWords.find(Alteration); }

  bool operator==(const SwatchEntry&) const = default;
};

/// The configuration file's name in the project directory.
inline constexpr std::string_view kConfigFile = ".vestak.yml";

/// The whole parsed `.vestak.yml`.
struct Config {
  std::optional<model::ImmutableReleasesSettings> ImmutableReleases;  // immutable_releases
  std::string License;                                                // license
  std::optional<LanguageSettings> Languages;                          // languages
  std::optional<MCPSettings> MCP;                                     // mcp
  std::optional<model::RepositorySettings> Repository;                // repository
  std::optional<model::ActionsSettings> Actions;                      // actions
  std::optional<model::CodeScanningSettings> CodeScanning;            // code_scanning
  std::optional<model::CodeQualitySettings> CodeQuality;              // code_quality
  std::optional<model::RulesetSettings> Ruleset;                      // ruleset
  std::optional<model::PagesSettings> Pages;                          // pages
  std::optional<model::SocialSettings> Social;                        // social
  std::vector<model::LabelEntry> Labels;                              // labels
  std::vector<model::VariableEntry> Variables;                        // variables
  std::vector<SwatchEntry> Swatches;                                  // swatches
  /// Not a key: the homepage the tool filled in itself (marker comment).
  std::string InferredHomepage;
  /// Every unrecognised top-level key with its decoded value.
  model::Extras Extra;

  bool operator==(const Config&) const = default;
};

}  // namespace vestak::config

namespace vestak::model {

// The field tables of a `swatches` entry and of the `mcp` section: both
// decode by the common rules and keep no unrecognised keys.
template <>
struct RecordTraits<config::SwatchEntry> {
  static constexpr bool kCatchAll = false;
  static constexpr auto Fields() {
    using R = config::SwatchEntry;
    return std::make_tuple(Def("path", 0, &R::Path), Def("alteration", 1, &R::Alteration));
  }
};

template <>
struct RecordTraits<config::MCPSettings> {
  static constexpr bool kCatchAll = false;
  static constexpr auto Fields() {
    using R = config::MCPSettings;
    return std::make_tuple(Def("blender", 0, &R::Blender), Def("playwright", 1, &R::Playwright));
  }
};

}  // namespace vestak::model

namespace vestak::config {

// ---- Decoding ----

/// Decodes a whole document's root node into a new Config. A missing or
/// null section stays absent; the lists have no absent state. Fails on a
/// key written twice, a value that cannot become its field, and with the
/// messages of the `languages` reader. The message carries no "parsing"
/// prefix (the loader adds it). Does not look at the inferred-homepage
/// comment and runs no semantic checks.
Result<Config> DecodeConfig(const yaml::Node& root);

/// The `languages` reader, with its messages in its fixed order
/// ("languages must be a mapping", "languages.go.enabled is required", ...).
Result<LanguageSettings> DecodeLanguageSettings(const yaml::Node& node);

/// The `languages.go.ebitengine` reader (bare flag or mapping).
Result<EbitengineOptions> DecodeEbitengineOptions(const yaml::Node& node);

/// The `languages.go.ebitengine.android` reader (mapping only).
Result<EbitengineAndroidOptions> DecodeEbitengineAndroidOptions(const yaml::Node& node);

/// The `languages` mapping to write: go, rust, python, shell, then
/// javascript or typescript, each only when present. A GoOptions with no
/// Go fails with "languages.go.enabled is required".
Result<yaml::Value> EncodeLanguageSettings(const LanguageSettings& languages);

/// The bare flag when not read as a mapping and no android; else a mapping
/// of enabled and android.
yaml::Value EncodeEbitengineOptions(const EbitengineOptions& options);

// ---- Declared and enabled accessors ----

bool GoDeclared(const Config* cfg);
bool GoEnabled(const Config* cfg);
bool RustDeclared(const Config* cfg);
bool RustEnabled(const Config* cfg);
bool PythonDeclared(const Config* cfg);
bool PythonEnabled(const Config* cfg);
bool ShellDeclared(const Config* cfg);
bool ShellEnabled(const Config* cfg);
bool JavaScriptDeclared(const Config* cfg);
bool JavaScriptEnabled(const Config* cfg);
/// Go present (any value), GoOptions present and cgo present.
bool GoCGODeclared(const Config* cfg);
/// EffectiveGoCGO gives true.
bool GoCGOEnabled(const Config* cfg);
bool FFmpegBraskenDeclared(const Config* cfg);
/// Go present and true, and ffmpeg-brasken present and true.
bool FFmpegBraskenEnabled(const Config* cfg);
/// Ebitengine gives options.
bool EbitengineDeclared(const Config* cfg);
/// Go present and true, ebitengine present and enabled.
bool EbitengineEnabled(const Config* cfg);
/// EbitengineEnabled, and android present and enabled.
bool EbitengineAndroidEnabled(const Config* cfg);
bool BlenderDeclared(const Config* cfg);
bool BlenderEnabled(const Config* cfg);
bool PlaywrightDeclared(const Config* cfg);
bool PlaywrightEnabled(const Config* cfg);
/// pages.enabled present / present and true.
bool PagesDeclared(const Config* cfg);
bool PagesEnabled(const Config* cfg);
/// social.enabled present / present and true.
bool SocialDeclared(const Config* cfg);
bool SocialEnabled(const Config* cfg);
/// repository.homepage present, and InferredHomepage empty or different.
bool HomepageDeclared(const Config& cfg);

/// The ebitengine options when Go is present (any value) and GoOptions is
/// present; otherwise nothing.
std::optional<EbitengineOptions> Ebitengine(const Config* cfg);

/// Nothing unless Go is present and true; then the declared cgo, else true
/// when ffmpeg-brasken is declared true, else nothing.
std::optional<bool> EffectiveGoCGO(const Config* cfg);

/// "languages.go.ebitengine requires enabled Go" or "ebitengine.android
/// requires enabled Ebitengine"; no error otherwise.
Error ValidateEbitengine(const Config* cfg);

/// Whether a swatch path applies under the configured languages (exact
/// comparison; language-bound paths are inactive with no configuration).
bool SwatchActive(const Config* cfg, std::string_view path);

/// The paths of the swatch entries a run may write: active under the
/// configured languages and not of alteration "never", in declared order.
std::vector<std::string> AlterableSwatchPaths(const Config& cfg);

/// The alteration mode of `entry`, or "unknown alteration mode %q for
/// swatch %q" for a word outside the vocabulary.
Result<swatch::AlterationMode> SwatchMode(const SwatchEntry& entry);

/// Whether any configured swatch entry for `path` (exact comparison) is set
/// to never.
bool SwatchSetToNever(const Config& cfg, std::string_view path);

/// The registry rows whose path is active, in registry order.
std::vector<swatch::Swatch> ActiveDefaultSwatches(const Config* cfg);

// ---- Social settings with their defaults (social.enabled is not read) ----

std::string EffectiveSocialTheme(const Config* cfg);        // "dark"
std::string EffectiveSocialAccent(const Config* cfg);       // ""
std::string EffectiveSocialBackground(const Config* cfg);   // ""
std::string EffectiveSocialPlatforms(const Config* cfg);    // ""
std::string EffectiveSocialOGOutput(const Config* cfg);     // "pages/og.png"
bool EffectiveSocialOGIncludePreview(const Config* cfg);    // false
std::string EffectiveSocialOGImage(const Config* cfg);      // ""
/// A copy; nothing when absent, an empty list when declared empty.
std::optional<std::vector<std::string>> EffectiveSocialOGTerminal(const Config* cfg);
bool EffectiveSocialReadmeHeader(const Config* cfg);        // true
std::optional<std::vector<std::string>> EffectiveSocialPreferredLinks(const Config* cfg);
std::string EffectiveSocialCommunity(const Config* cfg);    // "auto"
std::optional<std::vector<std::string>> EffectiveSocialPackages(const Config* cfg);
bool EffectiveSocialDemo(const Config* cfg);                // true
bool EffectiveSocialReadmeStats(const Config* cfg);         // true
bool EffectiveSocialStarHistoryEnabled(const Config* cfg);  // true
int64_t EffectiveSocialStarHistoryMinStars(const Config* cfg);  // 25
int64_t EffectiveSocialStarHistoryMinDays(const Config* cfg);   // 30
std::string EffectiveSocialSponsors(const Config* cfg);     // "auto"
bool EffectiveSocialContributors(const Config* cfg);        // true
bool EffectiveSocialFooter(const Config* cfg);              // true
std::string EffectiveSocialLiveBranch(const Config* cfg);   // "social-assets"
std::string EffectiveSocialLiveSchedule(const Config* cfg); // "0 4 * * *"

}  // namespace vestak::config
