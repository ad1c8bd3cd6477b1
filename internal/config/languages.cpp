// The `languages` section: its reader, with the checks in their fixed
// order, and its writer form.

#include <algorithm>
#include <string>
#include <vector>

#include "internal/config/config.hpp"
#include "internal/config/validate_messages.hpp"
#include "internal/platform/quote.hpp"
#include "internal/yaml/decode.hpp"

namespace vestak::config {

namespace {

// The order shows up in the error text: an unknown key is answered with "valid settings: go, rust,
// python, shell, javascript, typescript", which the tests compare word for word.
const std::vector<std::string> kLanguageKeys{"go", "rust", "python", "shell", "javascript", "typescript"};
// Used for the error text alone. The accepted names are spelled out again in the member loop of
// DecodeLanguageSettings, so a new member has to be added in both places.
const std::vector<std::string> kGoKeys{"enabled", "cgo", "ffmpeg-brasken", "ebitengine"};

constexpr std::string_view kEbitengineName = "languages.go.ebitengine";
constexpr std::string_view kAndroidName = "languages.go.ebitengine.android";

// The reader looks at the nodes as written: an alias (`*name`) is neither
// a scalar nor a mapping here, so it fails like any other wrong kind.

// A scalar that YAML resolves as a boolean (a quoted true, yes, on, 1,
// null and an alias are not).
std::optional<bool> boolScalar(const yaml::Node& node) {
  // The tag is checked before the value is decoded, and a failed decode also gives an empty
  // result, so each caller can word its own error.
  if (!node.IsScalarTagged(yaml::kBoolTag)) return std::nullopt;
  auto b = yaml::DecodeBool(node);
  if (!b.ok()) return std::nullopt;
  return *b;
}

bool isTextKey(const yaml::Node& key) { return key.IsScalarTagged(yaml::kStrTag); }

// Gives a pointer into the node tree, or null when the key is absent. Nothing is copied, so the
// result is usable only while the document lives.
const yaml::Node* member(const std::vector<yaml::Pair>& pairs, std::string_view key) {
  for (const yaml::Pair& p : pairs) {
    if (isTextKey(*p.Key) && p.Key->Text() == key) return p.Value;
  }
  return nullptr;
}

// The shared walk of `ebitengine` and `android`. Gives whether the node
// was a mapping.
Result<bool> decodeEbitengine(const yaml::Node& node, std::string_view name, bool flagAllowed) {
  const std::string n(name);
  // False here means a valid bare flag, not a failure; failures travel as errors. Callers use the
  // result to tell `ebitengine: true` from the mapping form.
  if (flagAllowed && boolScalar(node)) return false;
  const yaml::Node& mapping = node;
  if (!mapping.IsMapping()) return Error::New(n + " must be a mapping" + (flagAllowed ? " or bool" : ""));
  auto pairs = yaml::MappingPairs(mapping);
  if (!pairs.ok()) return pairs.error();
  // Presence of `enabled` is settled in a pass of its own, so its absence is reported ahead of a
  // fault in another member: `{sound: true}` gives "enabled is required", not the unknown setting.
  bool hasEnabled = false;
  for (const yaml::Pair& p : *pairs) {
    if (p.Key->IsScalar() && p.Key->Text() == "enabled") hasEnabled = true;
  }
  if (!hasEnabled) return Error::New(n + ".enabled is required");
  for (const yaml::Pair& p : *pairs) {
    if (!isTextKey(*p.Key)) return Error::New(n + " keys must be strings");
    const std::string& key = p.Key->Text();
    // The nested call turns flagAllowed off. That rules out a bare boolean for `android` and makes
    // an `android` key inside `android` an unknown setting, so the recursion goes one level deep
    // at most.
    if (flagAllowed && key == "android") {
      auto android = decodeEbitengine(*p.Value, kAndroidName, false);
      if (!android.ok()) return android.error();
      continue;
    }
    if (key != "enabled") return Error::New("unknown " + n + " setting " + platform::Quote(key));
    if (!boolScalar(*p.Value)) return Error::New(n + "." + key + " must be bool");
  }
  return true;
}

}  // namespace

std::string LanguageSettings::javaScriptYAMLKey() const {
  // Any stored key other than "typescript", an empty one included, is written as "javascript".
  return javaScriptKey == "typescript" ? "typescript" : "javascript";
}

Result<EbitengineAndroidOptions> DecodeEbitengineAndroidOptions(const yaml::Node& node) {
  // The walk does all the checking and the lines below only read. Once it has passed, `enabled` is
  // known to be present and boolean, so value_or(false) does not hide a bad value.
  auto walked = decodeEbitengine(node, kAndroidName, false);
  if (!walked.ok()) return walked.error();
  EbitengineAndroidOptions out;
  auto pairs = yaml::MappingPairs(node);
  if (!pairs.ok()) return pairs.error();
  if (const yaml::Node* enabled = member(*pairs, "enabled")) out.Enabled = boolScalar(*enabled).value_or(false);
  return out;
}

Result<EbitengineOptions> DecodeEbitengineOptions(const yaml::Node& node) {
  auto walked = decodeEbitengine(node, kEbitengineName, true);
  if (!walked.ok()) return walked.error();
  EbitengineOptions out;
  // Records which form the file used, because EncodeEbitengineOptions writes `true` and `{enabled:
  // true}` back differently.
  out.Mapping = *walked;
  if (!out.Mapping) {
    out.Enabled = boolScalar(node).value_or(false);
    return out;
  }
  auto pairs = yaml::MappingPairs(node);
  if (!pairs.ok()) return pairs.error();
  if (const yaml::Node* enabled = member(*pairs, "enabled")) out.Enabled = boolScalar(*enabled).value_or(false);
  if (const yaml::Node* android = member(*pairs, "android")) {
    auto a = DecodeEbitengineAndroidOptions(*android);
    if (!a.ok()) return a.error();
    out.Android = *a;
  }
  return out;
}

Result<LanguageSettings> DecodeLanguageSettings(const yaml::Node& node) {
  // 1. A mapping.
  const yaml::Node& mapping = node;
  if (!mapping.IsMapping()) return Error::New("languages must be a mapping");
  // A key written twice already fails here, before any member is looked at, so the lookups by name
  // below have one match at most.
  auto pairsResult = yaml::MappingPairs(mapping);
  if (!pairsResult.ok()) return pairsResult.error();
  const std::vector<yaml::Pair>& pairs = *pairsResult;

  // 2. Only the known keys, as plain text.
  std::vector<std::string> unknown;
  for (const yaml::Pair& p : pairs) {
    const bool known = isTextKey(*p.Key) && std::find(kLanguageKeys.begin(), kLanguageKeys.end(),
                                                      p.Key->Text()) != kLanguageKeys.end();
    // Unknown keys are gathered before one is reported. A key that is not text counts as unknown
    // too and is shown through KeyText, so `1: true` is reported as "1".
    if (!known) unknown.push_back(yaml::KeyText(*p.Key));
  }
  if (Error err = unrecognisedSettingError("languages", unknown, kLanguageKeys)) return err;

  // 3. One name for JavaScript.
  const yaml::Node* javascript = member(pairs, "javascript");
  const yaml::Node* typescript = member(pairs, "typescript");
  // Presence alone decides, not the values: `{javascript: true, typescript: false}` is refused as
  // well.
  if (javascript && typescript) {
    return Error::New("languages.javascript and languages.typescript cannot both be declared");
  }

  // 4. A fresh record.
  LanguageSettings out;
  // Remembered so that the writer puts the value back under the key the file used.
  if (typescript) out.javaScriptKey = "typescript";

  // 5-7. The plain flags.
  auto flag = [&](std::string_view key, const yaml::Node* value, std::optional<bool>& field) -> Error {
    if (!value) return Error();
    auto b = boolScalar(*value);
    if (!b) return Error::New("languages." + std::string(key) + " must be a bool");
    field = *b;
    return Error();
  };
  // The order of these calls decides which message wins when several flags are wrong: with rust,
  // python and shell all set to 1, shell is named.
  if (Error err = flag("shell", member(pairs, "shell"), out.Shell)) return err;
  if (Error err = flag(typescript ? "typescript" : "javascript", typescript ? typescript : javascript,
                       out.JavaScript)) {
    return err;
  }
  if (Error err = flag("python", member(pairs, "python"), out.Python)) return err;
  if (Error err = flag("rust", member(pairs, "rust"), out.Rust)) return err;

  // 8. Go: absent, a flag or a mapping.
  const yaml::Node* go = member(pairs, "go");
  if (!go) return out;
  // GoOptions stays empty for the bare form, and EncodeLanguageSettings relies on that to write a
  // plain boolean.
  if (auto b = boolScalar(*go)) {
    out.Go = *b;
    return out;
  }
  const yaml::Node& goMapping = *go;
  if (!goMapping.IsMapping()) return Error::New("languages.go must be a bool or mapping");

  // 9. The members of the go mapping, in file order.
  auto goPairs = yaml::MappingPairs(goMapping);
  if (!goPairs.ok()) return goPairs.error();
  std::optional<bool> enabled;
  GoOptions options;
  std::vector<std::string> unknownGo;
  for (const yaml::Pair& p : *goPairs) {
    if (!isTextKey(*p.Key)) {
      // Unknown members are held back until the loop ends, so a known member of the wrong kind is
      // reported first: `{sound: true, enabled: 1}` complains about `enabled`.
      unknownGo.push_back(yaml::KeyText(*p.Key));
      continue;
    }
    const std::string& key = p.Key->Text();
    if (key == "enabled" || key == "cgo" || key == "ffmpeg-brasken") {
      auto b = boolScalar(*p.Value);
      if (!b) return Error::New("languages.go." + key + " must be a bool");
      if (key == "enabled") {
        enabled = *b;
      } else if (key == "cgo") {
        options.CGO = *b;
      } else {
        options.FFmpegBrasken = *b;
      }
    } else if (key == "ebitengine") {
      auto e = DecodeEbitengineOptions(*p.Value);
      if (!e.ok()) return e.error();
      options.Ebitengine = *e;
    } else {
      unknownGo.push_back(key);
    }
  }
  if (Error err = unrecognisedSettingError("languages.go", unknownGo, kGoKeys)) return err;

  // 10-11. enabled is required.
  if (!enabled) return Error::New("languages.go.enabled is required");
  out.Go = *enabled;

  // 12. The static FFmpeg library needs Go and cgo.
  if (options.FFmpegBrasken.value_or(false)) {
    if (!*enabled) return Error::New("languages.go.ffmpeg-brasken requires enabled: true");
    // Only an explicit `cgo: false` fails here; leaving cgo out is accepted.
    if (options.CGO && !*options.CGO) return Error::New("languages.go.ffmpeg-brasken requires cgo: true");
  }

  // 13. Ebitengine against these languages alone.
  out.GoOptions = std::move(options);
  // ValidateEbitengine takes a whole Config, so a temporary one is filled with these languages and
  // nothing else. The options must be moved into `out` before this copy, or the check would not
  // see them.
  Config only;
  only.Languages = out;
  if (Error err = ValidateEbitengine(&only)) return err;
  return out;
}

yaml::Value EncodeEbitengineOptions(const EbitengineOptions& options) {
  // Android options have no place in a bare boolean, so their presence forces the mapping form
  // even when Mapping is false.
  if (!options.Mapping && !options.Android) return yaml::Value(options.Enabled);
  yaml::Value::Mapping m;
  m.emplace_back("enabled", yaml::Value(options.Enabled));
  if (options.Android) {
    yaml::Value::Mapping android;
    android.emplace_back("enabled", yaml::Value(options.Android->Enabled));
    m.emplace_back("android", yaml::Value(std::move(android)));
  }
  return yaml::Value(std::move(m));
}

Result<yaml::Value> EncodeLanguageSettings(const LanguageSettings& languages) {
  yaml::Value::Mapping m;
  if (languages.GoOptions) {
    // The mapping form must carry `enabled`, whose value is held in Go, so options without Go
    // cannot be written.
    if (!languages.Go) return Error::New("languages.go.enabled is required");
    yaml::Value::Mapping go;
    go.emplace_back("enabled", yaml::Value(*languages.Go));
    const GoOptions& o = *languages.GoOptions;
    if (o.CGO) go.emplace_back("cgo", yaml::Value(*o.CGO));
    if (o.FFmpegBrasken) go.emplace_back("ffmpeg-brasken", yaml::Value(*o.FFmpegBrasken));
    if (o.Ebitengine) go.emplace_back("ebitengine", EncodeEbitengineOptions(*o.Ebitengine));
    m.emplace_back("go", yaml::Value(std::move(go)));
  } else if (languages.Go) {
    m.emplace_back("go", yaml::Value(*languages.Go));
  }
  // The keys are written in a fixed order, whatever order the file had, and absent languages are
  // skipped. With nothing declared the result is an empty mapping.
  if (languages.Rust) m.emplace_back("rust", yaml::Value(*languages.Rust));
  if (languages.Python) m.emplace_back("python", yaml::Value(*languages.Python));
  if (languages.Shell) m.emplace_back("shell", yaml::Value(*languages.Shell));
  if (languages.JavaScript) m.emplace_back(languages.javaScriptYAMLKey(), yaml::Value(*languages.JavaScript));
  return yaml::Value(std::move(m));
}

}  // namespace vestak::config
