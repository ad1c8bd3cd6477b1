/*
 * Turns the root node of the configuration document into a Config and answers questions about it.
 * Decoding sends each top-level pair to the field for its key, and unknown keys go to a catch-all.
 * The accessors share small helpers that walk from the Config pointer down to a section and give
 * null as soon as a level is missing, so no caller has to test each level itself. Defaults are
 * applied when a value is read and are not stored in the Config, which therefore still shows what
 * was declared.
 */
#include "internal/config/config.hpp"

#include <string>
#include <vector>

#include "internal/model/decode.hpp"
#include "internal/platform/quote.hpp"

namespace vestak::config {

Result<Config> DecodeConfig(const yaml::Node& root) {
  Config cfg;
  // A null document is a valid configuration that declares nothing, not an error.
  if (root.IsNull()) return cfg;
  const yaml::Node& mapping = root.Resolved();
  if (!mapping.IsMapping()) return yaml::MismatchError(root, "", "mapping");
  auto pairs = yaml::MappingPairs(mapping);
  if (!pairs.ok()) return pairs.error();
  using model::detail::decodeField;
  // The first pair that fails ends the decoding, so one error comes back even when several
  // sections are bad, and the partly filled cfg is dropped.
  for (const yaml::Pair& p : *pairs) {
    const std::string key = yaml::KeyText(*p.Key);
    const yaml::Node& v = *p.Value;
    Error err;
    if (key == "immutable_releases") {
      err = decodeField(v, cfg.ImmutableReleases, key);
    } else if (key == "license") {
      err = decodeField(v, cfg.License, key);
    } else if (key == "languages") {
      // This section has its own reader instead of decodeField, so null is handled here: the
      // section stays absent and DecodeLanguageSettings is not called.
      cfg.Languages.reset();
      if (!v.IsNull()) {
        // The section's own alias is followed here like elsewhere in the
        // file; the structural check has refused it before a load gets here.
        auto languages = DecodeLanguageSettings(v.Resolved());
        if (!languages.ok()) return languages.error();
        cfg.Languages = std::move(*languages);
      }
    } else if (key == "mcp") {
      err = decodeField(v, cfg.MCP, key);
    } else if (key == "repository") {
      err = decodeField(v, cfg.Repository, key);
    } else if (key == "actions") {
      err = decodeField(v, cfg.Actions, key);
    } else if (key == "code_scanning") {
      err = decodeField(v, cfg.CodeScanning, key);
    } else if (key == "code_quality") {
      err = decodeField(v, cfg.CodeQuality, key);
    } else if (key == "ruleset") {
      err = decodeField(v, cfg.Ruleset, key);
    } else if (key == "pages") {
      err = decodeField(v, cfg.Pages, key);
    } else if (key == "social") {
      err = decodeField(v, cfg.Social, key);
    } else if (key == "labels") {
      err = decodeField(v, cfg.Labels, key);
    } else if (key == "variables") {
      err = decodeField(v, cfg.Variables, key);
    } else if (key == "swatches") {
      err = decodeField(v, cfg.Swatches, key);
    } else {
      // An unknown key is no error. A misspelt section such as `page` lands in Extra with its
      // value, while cfg.Pages stays absent.
      auto value = yaml::DecodeValue(v);
      if (!value.ok()) return value.error();
      cfg.Extra[key] = std::move(*value);
    }
    // Checks the result of the decodeField branches; the `languages` and catch-all branches return
    // their own errors above.
    if (err) return err;
  }
  return cfg;
}

// ---- Declared and enabled ----

namespace {

// Null stands for both no configuration and no `languages` section. The pointer leads into cfg, so
// it must not outlive it.
const LanguageSettings* languagesOf(const Config* cfg) {
  return cfg && cfg->Languages ? &*cfg->Languages : nullptr;
}

// The member pointer lets one body serve all five languages. Only presence counts: `rust: false`
// is declared but not enabled.
bool declared(const Config* cfg, std::optional<bool> LanguageSettings::*field) {
  const LanguageSettings* l = languagesOf(cfg);
  return l && (l->*field).has_value();
}

bool enabled(const Config* cfg, std::optional<bool> LanguageSettings::*field) {
  const LanguageSettings* l = languagesOf(cfg);
  return l && (l->*field).value_or(false);
}

// GoOptions when Go is present with any value.
const GoOptions* goOptions(const Config* cfg) {
  const LanguageSettings* l = languagesOf(cfg);
  // Go's value is not tested, only its presence. With `enabled: false` and `cgo: true` the options
  // still come back, so callers that need Go switched on must ask GoEnabled as well.
  if (!l || !l->Go || !l->GoOptions) return nullptr;
  return &*l->GoOptions;
}

const MCPSettings* mcpOf(const Config* cfg) { return cfg && cfg->MCP ? &*cfg->MCP : nullptr; }

const model::SocialSettings* socialOf(const Config* cfg) { return cfg && cfg->Social ? &*cfg->Social : nullptr; }

const model::SocialOGSettings* ogOf(const Config* cfg) {
  const auto* s = socialOf(cfg);
  return s && s->OG ? &*s->OG : nullptr;
}

const model::SocialReadmeSettings* readmeOf(const Config* cfg) {
  const auto* s = socialOf(cfg);
  return s && s->Readme ? &*s->Readme : nullptr;
}

// Null when Social, Readme or StarHistory is missing, since each helper passes on the null of the
// one above it.
const model::SocialStarHistorySettings* starHistoryOf(const Config* cfg) {
  const auto* r = readmeOf(cfg);
  return r && r->StarHistory ? &*r->StarHistory : nullptr;
}

const model::SocialLiveSettings* liveOf(const Config* cfg) {
  const auto* s = socialOf(cfg);
  return s && s->Live ? &*s->Live : nullptr;
}

// Absence has two forms: a null pointer for a missing section and an empty optional for a missing
// key. A declared value is returned even if it is an empty string.
std::string textOr(const std::optional<std::string>* value, std::string fallback) {
  return value && value->has_value() ? **value : std::move(fallback);
}

// Unlike textOr, this treats a declared empty string as not set and returns the fallback.
std::string nonEmptyOr(const std::optional<std::string>* value, std::string fallback) {
  return value && value->has_value() && !(*value)->empty() ? **value : std::move(fallback);
}

bool flagOr(const std::optional<bool>* value, bool fallback) {
  return value && value->has_value() ? **value : fallback;
}

std::optional<std::vector<std::string>> listCopy(const std::optional<std::vector<std::string>>* value) {
  if (!value || !value->has_value()) return std::nullopt;
  return **value;
}

}  // namespace

bool GoDeclared(const Config* cfg) { return declared(cfg, &LanguageSettings::Go); }
bool GoEnabled(const Config* cfg) { return enabled(cfg, &LanguageSettings::Go); }
bool RustDeclared(const Config* cfg) { return declared(cfg, &LanguageSettings::Rust); }
bool RustEnabled(const Config* cfg) { return enabled(cfg, &LanguageSettings::Rust); }
bool PythonDeclared(const Config* cfg) { return declared(cfg, &LanguageSettings::Python); }
bool PythonEnabled(const Config* cfg) { return enabled(cfg, &LanguageSettings::Python); }
bool ShellDeclared(const Config* cfg) { return declared(cfg, &LanguageSettings::Shell); }
bool ShellEnabled(const Config* cfg) { return enabled(cfg, &LanguageSettings::Shell); }
bool JavaScriptDeclared(const Config* cfg) { return declared(cfg, &LanguageSettings::JavaScript); }
bool JavaScriptEnabled(const Config* cfg) { return enabled(cfg, &LanguageSettings::JavaScript); }

bool GoCGODeclared(const Config* cfg) {
  const GoOptions* o = goOptions(cfg);
  return o && o->CGO.has_value();
}

// Can be true while GoCGODeclared is false: with Go enabled, no `cgo` key and `ffmpeg-brasken:
// true`, EffectiveGoCGO gives true.
bool GoCGOEnabled(const Config* cfg) { return EffectiveGoCGO(cfg).value_or(false); }

bool FFmpegBraskenDeclared(const Config* cfg) {
  const GoOptions* o = goOptions(cfg);
  return o && o->FFmpegBrasken.has_value();
}

bool FFmpegBraskenEnabled(const Config* cfg) {
  const GoOptions* o = goOptions(cfg);
  // GoEnabled is asked separately because goOptions also returns the options of a Go that is
  // switched off.
  return GoEnabled(cfg) && o && o->FFmpegBrasken.value_or(false);
}

std::optional<EbitengineOptions> Ebitengine(const Config* cfg) {
  const GoOptions* o = goOptions(cfg);
  if (!o) return std::nullopt;
  return o->Ebitengine;
}

// Options whose Enabled is false still count as declared.
bool EbitengineDeclared(const Config* cfg) { return Ebitengine(cfg).has_value(); }

bool EbitengineEnabled(const Config* cfg) {
  auto e = Ebitengine(cfg);
  return GoEnabled(cfg) && e && e->Enabled;
}

bool EbitengineAndroidEnabled(const Config* cfg) {
  auto e = Ebitengine(cfg);
  // The order matters: EbitengineEnabled is true only when the options exist, and that makes the
  // dereference of `e` after it valid.
  return EbitengineEnabled(cfg) && e->Android && e->Android->Enabled;
}

bool BlenderDeclared(const Config* cfg) {
  const MCPSettings* m = mcpOf(cfg);
  return m && m->Blender.has_value();
}
bool BlenderEnabled(const Config* cfg) {
  const MCPSettings* m = mcpOf(cfg);
  return m && m->Blender.value_or(false);
}
bool PlaywrightDeclared(const Config* cfg) {
  const MCPSettings* m = mcpOf(cfg);
  return m && m->Playwright.has_value();
}
bool PlaywrightEnabled(const Config* cfg) {
  const MCPSettings* m = mcpOf(cfg);
  return m && m->Playwright.value_or(false);
}

// A `pages` section without `enabled` counts as not declared, and the same holds for `social`
// below.
bool PagesDeclared(const Config* cfg) { return cfg && cfg->Pages && cfg->Pages->Enabled.has_value(); }
bool PagesEnabled(const Config* cfg) { return cfg && cfg->Pages && cfg->Pages->Enabled.value_or(false); }
bool SocialDeclared(const Config* cfg) { return cfg && cfg->Social && cfg->Social->Enabled.has_value(); }
bool SocialEnabled(const Config* cfg) { return cfg && cfg->Social && cfg->Social->Enabled.value_or(false); }

bool HomepageDeclared(const Config& cfg) {
  if (!cfg.Repository || !cfg.Repository->Homepage) return false;
  // A homepage equal to the inferred one was filled in by the tool, so it does not count as the
  // user's declaration. Once the user changes it, the two differ and it does.
  return cfg.InferredHomepage.empty() || cfg.InferredHomepage != *cfg.Repository->Homepage;
}

std::optional<bool> EffectiveGoCGO(const Config* cfg) {
  if (!GoEnabled(cfg)) return std::nullopt;
  const GoOptions* o = goOptions(cfg);
  if (!o) return std::nullopt;
  // An explicit `cgo` is tested first and wins: `cgo: false` with `ffmpeg-brasken: true` gives
  // false. Without `cgo` the same file gives true, and with neither key the answer is nothing,
  // which leaves the choice to the caller.
  if (o->CGO) return *o->CGO;
  if (o->FFmpegBrasken.value_or(false)) return true;
  return std::nullopt;
}

Error ValidateEbitengine(const Config* cfg) {
  auto e = Ebitengine(cfg);
  if (!e) return Error();
  if (e->Enabled) {
    // Ebitengine returned options, so Go is present here; this error therefore means that Go is
    // declared false.
    if (!GoEnabled(cfg)) return Error::New("languages.go.ebitengine requires enabled Go");
    return Error();
  }
  // Reached only when Ebitengine itself is off. A disabled Ebitengine passes even with Go off,
  // unless its Android part is enabled.
  if (e->Android && e->Android->Enabled) return Error::New("ebitengine.android requires enabled Ebitengine");
  return Error();
}

Result<swatch::AlterationMode> SwatchMode(const SwatchEntry& entry) {
  // The lookup happens on each call because the entry stores the file's word, which the error
  // below can then quote.
  if (std::optional<swatch::AlterationMode> m = entry.mode()) return *m;
  return Error::New("unknown alteration mode " + platform::Quote(entry.Alteration) + " for swatch " +
                    platform::Quote(entry.Path));
}

bool SwatchSetToNever(const Config& cfg, std::string_view path) {
  for (const SwatchEntry& entry : cfg.Swatches) {
    // One matching entry set to never is enough, whatever other entries for the same path say. An
    // unknown word gives no mode and so does not match.
    if (entry.Path == path && entry.mode() == swatch::AlterationMode::Never) return true;
  }
  return false;
}

bool SwatchActive(const Config* cfg, std::string_view path) {
  // Ties language-specific files to their language. A null cfg makes the Enabled accessors answer
  // false, which turns these paths off.
  if (path == "ruff.toml" || path == "pyrightconfig.json") return PythonEnabled(cfg);
  if (path == ".editorconfig" || path == ".shellcheckrc") return ShellEnabled(cfg);
  if (path == ".oxlintrc.json" || path == ".prettierrc.json" || path == ".prettierignore") {
    return JavaScriptEnabled(cfg);
  }
  if (path == "Dockerfile" || path == ".golangci.yml" || path == ".goreleaser.yaml" ||
      path == ".github/workflows/build-go.yml" || path == ".github/workflows/vestak-vendor-hash.yml") {
    return GoEnabled(cfg);
  }
  // Any path not listed above is active in every project, even without a configuration. A new
  // language-bound swatch must therefore be added to the lists above, or it will apply regardless
  // of language.
  return true;
}

std::vector<std::string> AlterableSwatchPaths(const Config& cfg) {
  std::vector<std::string> paths;
  for (const SwatchEntry& entry : cfg.Swatches) {
    // An entry without a known mode also differs from Never, so its path is kept; SwatchMode is
    // what reports a bad word. A path entered twice is listed twice.
    if (SwatchActive(&cfg, entry.Path) && entry.mode() != swatch::AlterationMode::Never) paths.push_back(entry.Path);
  }
  return paths;
}

std::vector<swatch::Swatch> ActiveDefaultSwatches(const Config* cfg) {
  std::vector<swatch::Swatch> out;
  // The rows kept are moved out of the list, so this relies on All handing over a list that nobody
  // else reads afterwards.
  for (swatch::Swatch& s : swatch::All()) {
    if (SwatchActive(cfg, s.Path)) out.push_back(std::move(s));
  }
  return out;
}

// ---- Social settings with their defaults ----

std::string EffectiveSocialTheme(const Config* cfg) {
  const auto* s = socialOf(cfg);
  // The address of the optional is passed, not its value, so that a missing section and a missing
  // key both reach the fallback.
  return nonEmptyOr(s ? &s->Theme : nullptr, "dark");
}

std::string EffectiveSocialAccent(const Config* cfg) {
  const auto* s = socialOf(cfg);
  return textOr(s ? &s->Accent : nullptr, "");
}

std::string EffectiveSocialBackground(const Config* cfg) {
  const auto* s = socialOf(cfg);
  return textOr(s ? &s->Background : nullptr, "");
}

std::string EffectiveSocialPlatforms(const Config* cfg) {
  const auto* s = socialOf(cfg);
  return textOr(s ? &s->Platforms : nullptr, "");
}

std::string EffectiveSocialOGOutput(const Config* cfg) {
  const auto* og = ogOf(cfg);
  return nonEmptyOr(og ? &og->Output : nullptr, "pages/og.png");
}

bool EffectiveSocialOGIncludePreview(const Config* cfg) {
  const auto* og = ogOf(cfg);
  // The preview is opt-in, whereas the README switches below default to true.
  return flagOr(og ? &og->IncludePreview : nullptr, false);
}

std::string EffectiveSocialOGImage(const Config* cfg) {
  const auto* og = ogOf(cfg);
  return textOr(og ? &og->Image : nullptr, "");
}

std::optional<std::vector<std::string>> EffectiveSocialOGTerminal(const Config* cfg) {
  const auto* og = ogOf(cfg);
  // The optional keeps apart a list that was not declared, which gives nothing, and one declared
  // empty, which gives an empty list.
  return listCopy(og ? &og->Terminal : nullptr);
}

bool EffectiveSocialReadmeHeader(const Config* cfg) {
  const auto* r = readmeOf(cfg);
  // With no Readme section at all, the header, demo, stats, star history, contributors and footer
  // all count as on; each needs an explicit false to go away.
  return flagOr(r ? &r->Header : nullptr, true);
}

std::optional<std::vector<std::string>> EffectiveSocialPreferredLinks(const Config* cfg) {
  const auto* r = readmeOf(cfg);
  return listCopy(r ? &r->PreferredLinks : nullptr);
}

std::string EffectiveSocialCommunity(const Config* cfg) {
  const auto* r = readmeOf(cfg);
  return nonEmptyOr(r ? &r->Community : nullptr, "auto");
}

std::optional<std::vector<std::string>> EffectiveSocialPackages(const Config* cfg) {
  const auto* r = readmeOf(cfg);
  return listCopy(r ? &r->Packages : nullptr);
}

bool EffectiveSocialDemo(const Config* cfg) {
  const auto* r = readmeOf(cfg);
  return flagOr(r ? &r->Demo : nullptr, true);
}

bool EffectiveSocialReadmeStats(const Config* cfg) {
  const auto* r = readmeOf(cfg);
  return flagOr(r ? &r->Stats : nullptr, true);
}

bool EffectiveSocialStarHistoryEnabled(const Config* cfg) {
  const auto* h = starHistoryOf(cfg);
  return flagOr(h ? &h->Enabled : nullptr, true);
}

int64_t EffectiveSocialStarHistoryMinStars(const Config* cfg) {
  const auto* h = starHistoryOf(cfg);
  // Only presence is tested, so a declared 0 stays 0 and does not become 25. No range is checked
  // here, and MinDays below works the same way.
  return h && h->MinStars ? *h->MinStars : 25;
}

int64_t EffectiveSocialStarHistoryMinDays(const Config* cfg) {
  const auto* h = starHistoryOf(cfg);
  return h && h->MinDays ? *h->MinDays : 30;
}

std::string EffectiveSocialSponsors(const Config* cfg) {
  const auto* r = readmeOf(cfg);
  return nonEmptyOr(r ? &r->Sponsors : nullptr, "auto");
}

bool EffectiveSocialContributors(const Config* cfg) {
  const auto* r = readmeOf(cfg);
  return flagOr(r ? &r->Contributors : nullptr, true);
}

bool EffectiveSocialFooter(const Config* cfg) {
  const auto* r = readmeOf(cfg);
  return flagOr(r ? &r->Footer : nullptr, true);
}

std::string EffectiveSocialLiveBranch(const Config* cfg) {
  const auto* l = liveOf(cfg);
  // An empty declared branch also gives the default, so callers always receive a non-empty name.
  return nonEmptyOr(l ? &l->Branch : nullptr, "social-assets");
}

std::string EffectiveSocialLiveSchedule(const Config* cfg) {
  const auto* l = liveOf(cfg);
  // The default is a cron expression for 04:00 every day. A declared schedule is returned as
  // written, without a syntax check here.
  return nonEmptyOr(l ? &l->Schedule : nullptr, "0 4 * * *");
}

}  // namespace vestak::config
