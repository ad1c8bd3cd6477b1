/*
 * Reads files the user keeps and reports what they already set up, without changing them.
 * `inspectManagedClient` parses TOML or JSON by path and collects server names, or gives a reason.
 * `inspectManagedJust` scans a `justfile` line by line and leaves its import lines to
 * `importCause`. Whatever the scan cannot decide from the text becomes a request for manual
 * verification, not a guess.
 */
#include "internal/managed/inspection.hpp"

#include "internal/files/safe_read.hpp"
#include "internal/files/toml_read.hpp"
#include "internal/platform/text.hpp"

namespace vestak::managed {

namespace {


// The cause of an import line that is not a plain literal path, or "" with
// `path` set to its path.
std::string importCause(std::string_view line, std::string& path) {
  // The caller has matched "import " or "import? ", so a space is present. For `import 'a.just' #
  // x` the rest is `'a.just' # x`, the closing quote is at 7, `inner` is `a.just` and `after` is
  // `# x`.
  std::string_view rest = platform::Trim(line.substr(line.find(' ') + 1));
  if (rest.size() < 2 || (rest[0] != '\'' && rest[0] != '"')) return "a Just import is not a literal path";
  size_t close = rest.find(rest[0], 1);
  if (close == std::string_view::npos) return "a Just import is incomplete";
  std::string_view inner = rest.substr(1, close - 1);
  // A backslash is refused in both quote styles, so the path can be compared as written.
  if (inner.find_first_of("\\\r\n") != std::string_view::npos) return "a Just import uses an escaped path";
  std::string_view after = platform::Trim(rest.substr(close + 1));
  if (!after.empty() && after[0] != '#') return "a Just import has an unsupported expression";
  path = std::string(inner);
  return "";
}

}  // namespace

std::string_view managedClientCollectionKey(std::string_view path) {
  if (path == ".codex/config.toml") return "mcp_servers";
  if (path == "opencode.json") return "mcp";
  return "mcpServers";
}

// An empty `reason` means the file was understood, even when `servers` is empty too.
managedClientInspection inspectManagedClient(std::string_view content, std::string_view path) {
  managedClientInspection out;
  const std::string key(managedClientCollectionKey(path));
  if (path == ".codex/config.toml") {
    Result<toml::table> doc = files::readTOMLDocument(content);
    if (!doc.ok()) {
      out.reason = "invalid TOML";
      return out;
    }
    const toml::node* collection = doc->get(key);
    // A missing collection is a valid file with no servers, unlike one of the wrong type.
    if (!collection) return out;
    const toml::table* table = collection->as_table();
    if (!table) {
      out.reason = "the server collection is not an object or table";
      return out;
    }
    // Just the names are taken; the values are not checked.
    for (const auto& [name, value] : *table) out.servers.insert(std::string(name.str()));
    return out;
  }
  Result<nlohmann::json> root = files::readInspectedJSON(content);
  if (!root.ok()) {
    out.reason = "invalid or ambiguous JSON";
    return out;
  }
  if (!root->is_object()) {
    out.reason = "the JSON root is not an object";
    return out;
  }
  auto it = root->find(key);
  if (it == root->end()) return out;
  if (!it->is_object()) {
    out.reason = "the server collection is not an object or table";
    return out;
  }
  for (const auto& [name, value] : it->items()) out.servers.insert(name);
  return out;
}

// Unsupported lines stop the scan at once, while other imports and modules merely leave a note
// that a later loader import overrides.
managedSetupInspection inspectManagedJust(std::string_view content) {
  bool loader = false;
  std::string note;
  auto stop = [](std::string cause) { return managedSetupInspection{managedSetupState::NeedsVerification, cause}; };
  for (std::string_view line : platform::Split(content, '\n')) {
    std::string_view trimmed = platform::Trim(line);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    // Tested before indented lines are skipped, so it applies inside recipe bodies too. Text
    // within a multiline string could otherwise pass for an import.
    if (trimmed.find("'''") != std::string_view::npos || trimmed.find("\"\"\"") != std::string_view::npos ||
        trimmed.find("```") != std::string_view::npos) {
      return stop("multiline Just expressions need manual inspection");
    }
    // Indented lines are taken as recipe bodies. The line is not empty here, since its trimmed
    // form is not.
    if (line[0] == ' ' || line[0] == '\t') continue;
    if (line.starts_with("import ") || line.starts_with("import? ")) {
      std::string path;
      std::string cause = importCause(line, path);
      if (!cause.empty()) return stop(cause);
      if (path == "just/loader.just" || path == "./just/loader.just") {
        loader = true;
      } else {
        note = "another Just import can provide the loader";
      }
      continue;
    }
    if (line.starts_with("mod ") || line.starts_with("mod? ")) {
      note = "Just module composition needs manual inspection";
      continue;
    }
    // The colon covers recipe headers as well as `:=` assignments and aliases.
    if (line.find(':') != std::string_view::npos || line.starts_with("set ") || line.starts_with("[")) continue;
    return stop("unsupported Just syntax");
  }
  // A loader that was found outweighs the notes: `mod? tools` followed by the loader import is
  // still Present.
  if (loader) return {managedSetupState::Present, ""};
  if (!note.empty()) return {managedSetupState::NeedsVerification, note};
  return {managedSetupState::Missing, ""};
}

}  // namespace vestak::managed
