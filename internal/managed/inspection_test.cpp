/*
 * Runs both inspections over tables of literal file contents and compares the full outcome,
 * including the exact reason text. No files are read, so each case stands on its own, and a new
 * form needs just one more table entry.
 */
#include <gtest/gtest.h>

#include "internal/managed/inspection.hpp"

namespace vestak::managed {
namespace {

using S = managedSetupState;

// The cases pair each accepted import form with its near misses: no quotes, no closing quote, a
// backslash, a trailing expression. The `mod?` case shows that a module does not hide a loader
// import after it, and the `'''` case that an import inside a multiline string is not believed.
TEST(ManagedJustInspection, TheLoaderImportInItsLiteralForms) {
  struct Case {
    const char* content;
    managedSetupInspection want;
  } cases[] = {
      {"import 'just/loader.just'\n", {S::Present, ""}},
      {"import? \"./just/loader.just\" # owned\r\ndefault:\r\n    @just --list\r\n", {S::Present, ""}},
      {"default:\n    @just --list\n", {S::Missing, ""}},
      {"", {S::Missing, ""}},
      {"set shell := [\"bash\", \"-c\"]\n[private]\nx := \"1\"\nbuild:\n", {S::Missing, ""}},
      {"import just/loader.just\n", {S::NeedsVerification, "a Just import is not a literal path"}},
      {"import 'just/loader.just\n", {S::NeedsVerification, "a Just import is incomplete"}},
      {"import 'just\\loader.just'\n", {S::NeedsVerification, "a Just import uses an escaped path"}},
      {"import 'just/loader.just' + x\n", {S::NeedsVerification, "a Just import has an unsupported expression"}},
      {"import 'other.just'\n", {S::NeedsVerification, "another Just import can provide the loader"}},
      {"mod tools\n", {S::NeedsVerification, "Just module composition needs manual inspection"}},
      {"mod? tools\nimport 'just/loader.just'\n", {S::Present, ""}},
      {"echo hello\n", {S::NeedsVerification, "unsupported Just syntax"}},
      {"x := '''\nimport 'just/loader.just'\n'''\n",
       {S::NeedsVerification, "multiline Just expressions need manual inspection"}},
      {"    not a header\n# comment\n", {S::Missing, ""}},
  };
  // The content is printed on failure because the cases have no names.
  for (const Case& c : cases) EXPECT_EQ(inspectManagedJust(c.content), c.want) << c.content;
}

// The path picks both the format and the collection key, so `mcpServers` in opencode.json yields
// no servers and no reason. Duplicate keys are refused at the top level and inside a server entry,
// as is text after the document. A disabled server is still listed, because names count and
// settings do not.
TEST(ManagedClientInspection, TheServerCollectionOfEachClientFile) {
  struct Case {
    const char* path;
    const char* content;
    std::set<std::string> servers;
    const char* reason;
  } cases[] = {
      {".mcp.json", "{\"mcpServers\": {\"a\": {}, \"playwright\": {\"disabled\": true}}}", {"a", "playwright"}, ""},
      {".mcp.json", "{}", {}, ""},
      {".mcp.json", "[]", {}, "the JSON root is not an object"},
      {".mcp.json", "", {}, "invalid or ambiguous JSON"},
      {".mcp.json", "{\"a\": 1, \"a\": 2}", {}, "invalid or ambiguous JSON"},
      {".mcp.json", "{\"mcpServers\": {\"x\": {\"k\": 1, \"k\": 1}}}", {}, "invalid or ambiguous JSON"},
      {".mcp.json", "{} {}", {}, "invalid or ambiguous JSON"},
      {".mcp.json", "{\"mcpServers\": {", {}, "invalid or ambiguous JSON"},
      {"opencode.json", "{\"mcp\": []}", {}, "the server collection is not an object or table"},
      {"opencode.json", "{\"mcpServers\": {\"a\": {}}}", {}, ""},
      {".pi/mcp.json", "{\"mcpServers\": {\"b\": {}}}", {"b"}, ""},
      {".codex/config.toml", "[mcp_servers.playwright]\ncommand = \"x\"\n", {"playwright"}, ""},
      {".codex/config.toml", "mcp_servers = 3\n", {}, "the server collection is not an object or table"},
      {".codex/config.toml", "[mcp_servers\n", {}, "invalid TOML"},
  };
  for (const Case& c : cases) {
    managedClientInspection got = inspectManagedClient(c.content, c.path);
    // Both fields are compared, so a rejected file must also leave `servers` empty.
    EXPECT_EQ(got.reason, c.reason) << c.path << ": " << c.content;
    EXPECT_EQ(got.servers, c.servers) << c.path << ": " << c.content;
  }
}

}  // namespace
}  // namespace vestak::managed
