/*
 * Checks the shape of the YAML tree by looking at node kinds and resolved tags, before any value
 * is turned into a Config field. The validators share one pattern: find the section under the
 * root, succeed when it is absent, otherwise walk its children and return the first failure.
 * `variables`, `pages` and `mcp` have their own loops, `languages` is checked by running its
 * decoder, and `social` is driven by tables of known keys through which checkMapping and
 * checkSubMapping call each other. Nothing is shared but those constant tables, so no validator
 * relies on another having run.
 */
#include "internal/config/load_nodes.hpp"

#include <map>
#include <string>
#include <vector>

#include "internal/config/config.hpp"
#include "internal/config/validate_messages.hpp"
#include "internal/platform/quote.hpp"
#include "internal/yaml/decode.hpp"

namespace vestak::config {

using platform::Quote;

namespace {

// The root read as a map from top-level key text to node, and the node of
// one section when it is there. A root that is no mapping, or one with a
// key written twice, fails with the reader's error.
Result<const yaml::Node*> sectionNode(const yaml::Node& root, const std::string& key) {
  auto top = yaml::MapByKey(root);
  if (!top.ok()) return top.error();
  auto it = top->find(key);
  // Null means the section is absent and is a success. A key written with no value, as in
  // `pages:`, still has a node, so callers go on to refuse it for its kind.
  return it == top->end() ? static_cast<const yaml::Node*>(nullptr) : it->second;
}

// The key/value pairs of a node already known to be a mapping.
std::vector<yaml::Pair> pairsOf(const yaml::Node& mapping) {
  std::vector<yaml::Pair> pairs;
  const auto& c = mapping.Children();
  // Children alternate key, value. Writing the bound as i + 1 < size keeps an empty mapping from
  // wrapping the unsigned size below zero. Duplicate keys are kept, which is what lets
  // validateVariableNodes see them.
  for (size_t i = 0; i + 1 < c.size(); i += 2) pairs.push_back({c[i], c[i + 1]});
  return pairs;
}

std::string keyText(const yaml::Node& key) { return yaml::KeyText(key); }

// An alias does not pass, even when its anchor is a string: `name: *d` is refused as "must be a
// string".
bool isStringScalar(const yaml::Node& n) { return n.IsScalarTagged(yaml::kStrTag); }

std::string tagWord(std::string_view tag) {
  if (tag == yaml::kIntTag) return "int";
  if (tag == yaml::kStrTag) return "string";
  if (tag == yaml::kBoolTag) return "bool";
  return std::string(tag);
}

}  // namespace

Error requireYAMLTag(std::string_view path, const yaml::Node& node, std::string_view tag) {
  if (node.IsScalarTagged(tag)) return Error();
  return Error::New(std::string(path) + " must be a " + tagWord(tag));
}

Error requireYAMLStringSequence(std::string_view path, const yaml::Node& node) {
  if (!node.IsSequence()) return Error::New(std::string(path) + " must be a sequence");
  const auto& items = node.Children();
  for (size_t i = 0; i < items.size(); ++i) {
    // For `terminal: [ok, 1]` the item at index 1 fails, giving "social.og.terminal[1] must be a
    // string". An empty sequence passes.
    if (!isStringScalar(*items[i])) return Error::New(indexedLabel(path, i) + " must be a string");
  }
  return Error();
}

Error validateVariableNodes(const yaml::Node& root) {
  auto section = sectionNode(root, "variables");
  if (!section.ok()) return section.error();
  const yaml::Node* node = *section;
  if (!node) return Error();
  if (!node->IsSequence()) return Error::New("variables must be a sequence");
  const auto& entries = node->Children();
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string label = indexedLabel("variable", i);
    const yaml::Node& entry = *entries[i];
    if (!entry.IsMapping()) return Error::New(label + ": entry must be a mapping");
    bool seenName = false, seenValue = false;
    // Checks run per key in written order: the key is known, then not repeated, then its value is
    // a string. So `{name: A, value: x, value: y}` fails as a duplicate at the third pair.
    for (const auto& [key, value] : pairsOf(entry)) {
      const std::string text = keyText(*key);
      if (!isStringScalar(*key) || (text != "name" && text != "value")) {
        return Error::New(label + ": unrecognised setting " + Quote(text) + ", valid settings: name, value");
      }
      bool& seen = text == "name" ? seenName : seenValue;
      if (seen) return Error::New(label + ": duplicate setting " + Quote(text));
      seen = true;
      if (!isStringScalar(*value)) return Error::New(label + ": " + text + " must be a string");
    }
    // Absence can only be judged once the whole entry has been read, so a bad key or value is
    // reported ahead of a missing setting.
    if (!seenName) return Error::New(label + ": name is required");
    if (!seenValue) return Error::New(label + ": value is required");
  }
  return Error();
}

Error validatePagesNodes(const yaml::Node& root) {
  auto section = sectionNode(root, "pages");
  if (!section.ok()) return section.error();
  const yaml::Node* node = *section;
  if (!node) return Error();
  if (!node->IsMapping()) return Error::New("pages must be a mapping");
  for (const auto& [key, value] : pairsOf(*node)) {
    const std::string text = keyText(*key);
    if (text == "links") {
      if (!value->IsMapping()) return Error::New("pages.links must be a mapping");
      for (const auto& [lk, lv] : pairsOf(*value)) {
        if (lk->Tag() != yaml::kStrTag || !isStringScalar(*lv)) {
          return Error::New("pages.links keys and values must be strings");
        }
      }
      continue;
    }
    // Unknown keys are held to the string rule too: `foo: 1` fails here, while `foo: bar` passes
    // and is left to the semantic check.
    std::string_view want = text == "enabled" ? yaml::kBoolTag : yaml::kStrTag;
    if (!value->IsScalarTagged(want)) {
      // Dropping the tag's first two characters leaves "str" or "bool", so this section says "must
      // be a str" where tagWord would give "string". Tests fix that wording.
      return Error::New("pages." + text + " must be a " + std::string(want.substr(2)));
    }
  }
  return Error();
}

namespace {

// kSub marks a value that is itself a mapping, whose rules are found in checkSubMapping by its
// dotted path.
enum class Rule { kBool, kStr, kInt, kStrSeq, kStrOrBool, kSub };

struct KeyRule {
  std::string_view key;
  Rule rule;
};

// Declared ahead because checkMapping and checkSubMapping call each other.
Error checkMapping(const std::string& path, const yaml::Node& node, const std::vector<KeyRule>& rules);

Error checkSubMapping(const std::string& path, const yaml::Node& node) {
  static const std::map<std::string, std::vector<KeyRule>> kTables = {
      {"social.og",
       {{"image", Rule::kStr}, {"output", Rule::kStr}, {"include_preview", Rule::kBool}, {"terminal", Rule::kStrSeq}}},
      {"social.readme",
       {{"header", Rule::kBool},
        {"footer", Rule::kBool},
        {"demo", Rule::kBool},
        {"stats", Rule::kBool},
        {"contributors", Rule::kBool},
        {"community", Rule::kStr},
        {"packages", Rule::kStrSeq},
        {"preferred_links", Rule::kStrSeq},
        {"sponsors", Rule::kStrOrBool},
        {"star_history", Rule::kSub}}},
      {"social.readme.star_history", {{"enabled", Rule::kBool}, {"min_stars", Rule::kInt}, {"min_days", Rule::kInt}}},
      {"social.live", {{"branch", Rule::kStr}, {"schedule", Rule::kStr}}},
  };
  // at() throws for a path without a table, so every key marked kSub needs an entry above under
  // its full path, such as "social.readme.star_history".
  return checkMapping(path, node, kTables.at(path));
}

Error checkMapping(const std::string& path, const yaml::Node& node, const std::vector<KeyRule>& rules) {
  if (!node.IsMapping()) return Error::New(path + " must be a mapping");
  for (const auto& [key, value] : pairsOf(node)) {
    const std::string text = keyText(*key);
    const KeyRule* rule = nullptr;
    for (const auto& r : rules) {
      if (r.key == text) rule = &r;
    }
    if (!rule) continue;  // unrecognised keys are reported by the semantic check
    const std::string keyPath = path + "." + text;
    Error err;
    switch (rule->rule) {
      case Rule::kBool: err = requireYAMLTag(keyPath, *value, yaml::kBoolTag); break;
      case Rule::kStr: err = requireYAMLTag(keyPath, *value, yaml::kStrTag); break;
      case Rule::kInt: err = requireYAMLTag(keyPath, *value, yaml::kIntTag); break;
      case Rule::kStrSeq: err = requireYAMLStringSequence(keyPath, *value); break;
      case Rule::kStrOrBool:
        if (!value->IsScalarTagged(yaml::kStrTag) && !value->IsScalarTagged(yaml::kBoolTag)) {
          err = Error::New(keyPath + " must be a string or bool");
        }
        break;
      case Rule::kSub: err = checkSubMapping(keyPath, *value); break;
    }
    if (err) return err;
  }
  return Error();
}

}  // namespace

Error validateSocialNodes(const yaml::Node& root) {
  auto section = sectionNode(root, "social");
  if (!section.ok()) return section.error();
  if (!*section) return Error();
  static const std::vector<KeyRule> kSocial = {
      {"enabled", Rule::kBool},   {"theme", Rule::kStr}, {"accent", Rule::kStr}, {"background", Rule::kStr},
      {"platforms", Rule::kStr},  {"og", Rule::kSub},    {"readme", Rule::kSub}, {"live", Rule::kSub},
  };
  return checkMapping("social", **section, kSocial);
}

Error validateLanguageNodes(const yaml::Node& root) {
  auto top = yaml::MapByKey(root);
  if (!top.ok()) return top.error();
  auto it = top->find("languages");
  if (it == top->end()) return Error();
  // The decoded settings are dropped; only the decoder's error matters here.
  auto languages = DecodeLanguageSettings(*it->second);
  return languages.ok() ? Error() : languages.error();
}

Error validateMCPNodes(const yaml::Node& root) {
  auto section = sectionNode(root, "mcp");
  if (!section.ok()) return section.error();
  const yaml::Node* node = *section;
  if (!node) return Error();
  if (!node->IsMapping()) return Error::New("mcp must be a mapping");
  std::vector<std::string> unrecognised;
  for (const auto& [key, value] : pairsOf(*node)) {
    const std::string text = keyText(*key);
    if (key->Tag() == yaml::kStrTag && (text == "playwright" || text == "blender")) {
      if (!value->IsScalarTagged(yaml::kBoolTag)) return Error::New("mcp." + text + " must be a bool");
      continue;
    }
    // Unknown keys are gathered rather than refused at once, so a non-bool `playwright` or
    // `blender` is reported first wherever it stands. With `zed` and `alpha` both present, the
    // message names "alpha".
    unrecognised.push_back(text);
  }
  if (unrecognised.empty()) return Error();
  return unrecognisedSettingError("mcp", std::move(unrecognised), {"blender", "playwright"});
}

}  // namespace vestak::config
