/*
 * Finds, reads and checks the project's configuration file. Load opens the project root, makes
 * sure the file is regular and within the size limit, and hands its text to parseAndValidate.
 * There the text becomes a node tree, checks on the raw nodes run first, then the tree is decoded
 * into a Config, and the checks on the finished record come last. The first error ends the work,
 * so the order of the steps and of the check table decides which message the user sees.
 */
#include "internal/config/load.hpp"

#include "internal/config/defaults.hpp"
#include "internal/config/load_nodes.hpp"
#include "internal/config/validate_messages.hpp"
#include "internal/config/validate_pages.hpp"
#include "internal/config/validate_repository.hpp"
#include "internal/config/validate_ruleset.hpp"
#include "internal/config/validate_social.hpp"
#include "internal/config/validate_variables.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/rootfs.hpp"
#include "internal/yaml/decode.hpp"
#include "internal/yaml/node.hpp"

namespace vestak::config {

namespace {

Error notRegular() { return Error::New("reading config: " + std::string(kConfigFile) + " is not a regular file"); }
// The limit is spelled out in the text, so this wording has to change together with
// kMaxConfigSize.
Error tooLarge() { return Error::New("reading config: " + std::string(kConfigFile) + " exceeds maximum size of 1 MiB"); }

// The homepage that carries the inferred-homepage marker as its line
// comment, or nothing.
std::string inferredHomepage(const yaml::Node& root) {
  auto top = yaml::MapByKey(root);
  if (!top.ok()) return {};
  auto repo = top->find("repository");
  if (repo == top->end()) return {};
  auto fields = yaml::MapByKey(*repo->second);
  if (!fields.ok()) return {};
  auto homepage = fields->find("homepage");
  if (homepage == fields->end()) return {};
  const yaml::Node& value = *homepage->second;
  const std::string& text = value.Resolved().Text();
  if (text.empty() || !value.Resolved().IsScalar()) return {};
  // The comment must quote the present value exactly. If the homepage is edited and the old
  // comment stays, the two no longer match and the value stops counting as inferred. The text
  // comes from the resolved node, the comment from the node as written.
  if (value.LineComment() != inferredHomepageMarker(text)) return {};
  return text;
}

const std::vector<std::string>& topLevelKeys() {
  static const std::vector<std::string> keys = {
      "actions", "code_quality", "code_scanning", "immutable_releases", "labels", "languages", "license",
      "mcp",     "pages",        "repository",    "ruleset",            "social", "swatches",  "variables"};
  return keys;
}

}  // namespace

std::string inferredHomepageMarker(std::string_view homepage) {
  // inferredHomepage compares comments with this exact text, so changing the wording would make
  // markers in existing files go unrecognised.
  return "# vestak: inferred homepage " + platform::Quote(homepage);
}

Result<bool> Exists(const std::string& projectDir) {
  auto root = platform::RootFS::Open(projectDir);
  if (!root.ok()) {
    return Error::Wrap("checking config: opening project root " + platform::Quote(projectDir) + ": ", root.error());
  }
  // Lstat looks at the entry itself, so a link, even a dangling one, or a directory also counts as
  // existing; Load is what refuses them. Only "not found" gives false, and other failures are
  // passed on as errors.
  auto info = root->Lstat(kConfigFile);
  if (info.ok()) return true;
  if (platform::IsNotExist(info.error())) return false;
  return Error::Wrap("checking config: ", info.error());
}

Result<Config> Load(const std::string& projectDir) {
  auto root = platform::RootFS::Open(projectDir);
  if (!root.ok()) {
    return Error::Wrap("reading config: opening project root " + platform::Quote(projectDir) + ": ", root.error());
  }
  auto info = root->Lstat(kConfigFile);
  if (!info.ok()) return Error::Wrap("reading config: ", info.error());
  // Because Lstat does not follow links, a symbolic link is refused here even when it leads to a
  // regular file.
  if (!info->IsRegular()) return notRegular();

  // OpenRead never follows a final link and never blocks on a named pipe,
  // so a file swapped in after the check above is caught by Stat below.
  auto file = root->OpenRead(kConfigFile);
  if (!file.ok()) return Error::Wrap("reading config: ", file.error());
  auto opened = file->Stat();
  if (!opened.ok()) return Error::Wrap("reading config metadata: ", opened.error());
  if (!opened->IsRegular()) return notRegular();
  if (opened->size > kMaxConfigSize) return tooLarge();
  // The file may grow after Stat, so the read has a limit of its own, and passing it gives the
  // same message as the size check.
  auto content = file->ReadAllLimited(kMaxConfigSize);
  if (!content.ok()) {
    if (content.error().Is<platform::ErrTooLarge>()) return tooLarge();
    return Error::Wrap("reading config: ", content.error());
  }
  (void)file->Close();  // read-only: nothing to lose
  return parseAndValidate(*content, "config");
}

Result<Config> parseAndValidate(std::string_view content, std::string_view source) {
  const std::string prefix = "parsing " + std::string(source) + ": ";
  auto doc = yaml::Parse(content);
  if (!doc.ok()) return Error::Wrap(prefix, doc.error());
  const yaml::Node& root = doc->Root();

  // These checks need the raw nodes and run before DecodeConfig, so their messages take precedence
  // over decoding errors.
  for (auto check : {validateVariableNodes, validatePagesNodes, validateSocialNodes, validateLanguageNodes,
                     validateMCPNodes}) {
    if (Error err = check(root)) return Error::Wrap(prefix, err);
  }
  auto cfg = DecodeConfig(root);
  if (!cfg.ok()) return Error::Wrap(prefix, cfg.error());
  // Taken from the tree because the marker lives in a YAML comment.
  cfg->InferredHomepage = inferredHomepage(root);
  // Errors from this stage are returned without the "parsing" prefix, since the text itself was
  // read successfully.
  if (Error err = validate(*cfg)) return err;
  return cfg;
}

Error validateSwatches(const Config& cfg, bool admitRetired) {
  for (size_t i = 0; i < cfg.Swatches.size(); ++i) {
    const SwatchEntry& entry = cfg.Swatches[i];
    const std::string label = indexedLabel("swatch", i);
    if (entry.Path.empty()) return Error::New(label + ": path must not be empty");
    using swatch::AlterationMode;
    const std::optional<AlterationMode> m = entry.mode();
    // A recognised mode other than Triggered is accepted at once. Triggered passes only for a
    // retired workflow path with admitRetired set; otherwise it ends in the error below, as does
    // an entry without a recognised mode. The message does not offer Triggered as a choice.
    if (m && *m != AlterationMode::Triggered) continue;
    if (admitRetired && IsRetiredWorkflowPath(entry.Path) && m == AlterationMode::Triggered) continue;
    return Error::New(label + ": alteration must be " + quotedAlternatives({std::string(swatch::word(AlterationMode::Always)),
                                         std::string(swatch::word(AlterationMode::FirstFit)),
                                         std::string(swatch::word(AlterationMode::Never))}) +
                      ", got " +
                      platform::Quote(entry.Alteration));
  }
  return Error();
}

// The strict form, which refuses Triggered even for retired paths; loading goes through validate,
// which admits them.
Error ValidateSwatches(const Config& cfg) { return validateSwatches(cfg, false); }

Error validateTopLevelSettings(const Config& cfg) {
  return unrecognisedSettings("top-level", cfg.Extra, topLevelKeys());
}

Error validate(const Config& cfg) {
  using Check = Error (*)(const Config&);
  // The checks run from top to bottom and stop at the first error, so moving an entry changes
  // which message a file with several faults gets. The lambda captures nothing, which lets it
  // convert to the plain function pointer stored here.
  static const Check kChecks[] = {
      ValidateImmutableReleases,
      validateTopLevelSettings,
      [](const Config& c) { return validateSwatches(c, true); },
      ValidateRepoSettings,
      ValidateWorkflowPermissions,
      ValidateRepoStringSettings,
      ValidateSecretScanning,
      ValidateActions,
      ValidateCodeScanning,
      ValidateCodeQuality,
      ValidateRuleset,
      ValidatePages,
      ValidateSocial,
      ValidateTopics,
      ValidateLabels,
      ValidateVariables,
  };
  for (Check check : kChecks) {
    if (Error err = check(cfg)) return err;
  }
  return Error();
}

}  // namespace vestak::config
