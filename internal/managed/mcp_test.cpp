/*
 * Tests the rendered client files and the registry's checks. The file tests load a small YAML
 * configuration, render the fixed table for a path, and compare the result with the catalogue,
 * with exact text or with what a JSON or TOML parser reads back. The registry tests work on fresh
 * copies of the table, changing one thing at a time and expecting a particular message. Entries
 * are picked by index, so they depend on the table's order: Blender then Playwright, and Claude,
 * Codex, OpenCode, Pi within each.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <toml++/toml.h>

#include "internal/managed/mcp_files.hpp"
#include "internal/managed/mcp_registry.hpp"
#include "internal/managed/test_config.hpp"
#include "internal/swatch/registry.hpp"

namespace vestak::managed {
namespace {

using testing::loadConfig;

const char* const kClientFiles[] = {".mcp.json", ".codex/config.toml", "opencode.json", ".pi/mcp.json"};

// A failed rendering is recorded without stopping the test and yields an empty string, so the
// checks that follow in the caller may fail as well.
std::string render(const std::string& yaml, const std::string& path) {
  config::Config cfg = loadConfig(yaml);
  Result<std::string> out = renderManagedMCPDestination(&cfg, path, fixedManagedMCPRegistry());
  EXPECT_TRUE(out.ok()) << path << ": " << out.error().Message();
  return out.ok() ? *out : "";
}

// Codex is the one client with a TOML file; the other paths are checked as JSON. The parser's
// exception is turned into a failure that names the path, which lets the caller's loop go on to
// the remaining files.
void expectParses(const std::string& path, const std::string& text) {
  if (path == ".codex/config.toml") {
    try {
      (void)toml::parse(text);
    } catch (const toml::parse_error& err) {
      ADD_FAILURE() << path << ": " << err.description();
    }
  } else {
    EXPECT_TRUE(nlohmann::json::accept(text)) << path << ":\n" << text;
  }
}

TEST(ManagedMCPFiles, BothServersGiveTheCatalogueFilesByteForByte) {
  for (const char* path : kClientFiles) {
    std::string text = render("mcp:\n  blender: true\n  playwright: true\n", path);
    Result<std::string> catalogue = swatch::Content(path);
    ASSERT_TRUE(catalogue.ok()) << path;
    // Equality with the catalogue fixes spacing, key order and the final newline, none of which a
    // parser would notice.
    EXPECT_EQ(text, *catalogue) << path;
    expectParses(path, text);
    // If the Blender name were absent, `find` would give npos, the largest value, and this
    // comparison would fail too.
    EXPECT_LT(text.find("blender-agent-bridge"), text.find("playwright")) << path;
  }
}

TEST(ManagedMCPFiles, PlaywrightAloneUsesThePiLauncherWithTheProxy) {
  std::string yaml = "mcp:\n  playwright: true\n";
  for (const char* path : kClientFiles) {
    std::string text = render(yaml, path);
    expectParses(path, text);
    // The short word covers both the server name and its command, so no trace of the undeclared
    // server may remain.
    EXPECT_EQ(text.find("blender"), std::string::npos) << path;
  }
  EXPECT_EQ(render(yaml, ".codex/config.toml"),
            "[mcp_servers.playwright]\ncommand = \"playwright-mcp\"\nargs = [\"--headless\", \"--isolated\"]\n"
            "enabled = true\n");
  nlohmann::json pi = nlohmann::json::parse(render(yaml, ".pi/mcp.json"));
  const nlohmann::json& server = pi["mcpServers"]["playwright"];
  EXPECT_EQ(server["command"], "sh");
  EXPECT_EQ(server["disabled"], false);
  EXPECT_EQ(server["lifecycle"], "lazy");
  EXPECT_EQ(server["directTools"], false);
  // `contains` asks about the key without reading it; indexing a const JSON object with an absent
  // key is undefined.
  EXPECT_FALSE(server.contains("type"));
  // Must stop the test on failure, because the next check reads the second element.
  ASSERT_EQ(server["args"].size(), 2u);
  EXPECT_EQ(server["args"][1],
            "if [ -n \"${HTTPS_PROXY:-}\" ]; then exec playwright-mcp --headless --isolated --proxy-server "
            "\"$HTTPS_PROXY\"; else exec playwright-mcp --headless --isolated; fi");
}

// The whole text is compared because parsed JSON would not show the order of the keys: command,
// arguments, type, then enabled.
TEST(ManagedMCPFiles, BlenderAloneOnPiIsAStdioServerEnabledAfterItsArguments) {
  EXPECT_EQ(render("mcp:\n  blender: true\n", ".pi/mcp.json"),
            "{\n  \"mcpServers\": {\n    \"blender-agent-bridge\": {\n      \"command\": \"blender-bridge\",\n"
            "      \"args\": [\n        \"--bridge-url\",\n        \"http://127.0.0.1:8765\"\n      ],\n"
            "      \"type\": \"stdio\",\n      \"enabled\": true\n    }\n  }\n}\n");
}

// Covers three refusals (no enabled server, an unknown path, a null configuration) and then the
// quoting of TOML keys. A bare TOML key allows letters, digits, hyphens and underscores, so a dot
// or a space calls for quotes.
TEST(ManagedMCPFiles, RefusalsAndKeys) {
  config::Config none = loadConfig("mcp:\n  blender: false\n");
  EXPECT_EQ(renderManagedMCPDestination(&none, ".mcp.json", fixedManagedMCPRegistry()).error().Message(),
            "managed MCP destination \".mcp.json\" has no enabled server definitions");
  config::Config on = loadConfig("mcp:\n  playwright: true\n");
  EXPECT_EQ(renderManagedMCPDestination(&on, ".vestak.yml", fixedManagedMCPRegistry()).error().Message(),
            "unsupported managed MCP destination \".vestak.yml\"");
  EXPECT_EQ(renderManagedMCPDestination(nullptr, ".mcp.json", fixedManagedMCPRegistry()).error().Message(),
            "managed MCP rendering requires a config");
  EXPECT_EQ(managedMCPTOMLKey("blender-agent-bridge"), "blender-agent-bridge");
  EXPECT_EQ(managedMCPTOMLKey("a.b"), "\"a.b\"");
  EXPECT_EQ(managedMCPTOMLKey("a b"), "\"a b\"");

  std::vector<managedMCPServerDefinition> servers = fixedManagedMCPRegistry();
  // Changes only this copy. The entry keeps its State function, so the configuration still enables
  // it under the new name.
  servers[1].Name = "play.wright";
  std::string codex = *renderManagedMCPDestination(&on, ".codex/config.toml", servers);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(codex.rfind("[mcp_servers.\"play.wright\"]\n", 0), 0u) << codex;
  toml::table parsed = toml::parse(codex);
  // Without the quotes, TOML would read the dot as nesting and put a table `wright` inside `play`,
  // and this lookup would find nothing.
  EXPECT_TRUE(parsed["mcp_servers"]["play.wright"]["enabled"].value_or(false));
}

// A server whose name, command and arguments hold quotes, backslashes,
// control characters and non-ASCII text reads back unchanged from every
// client file.
TEST(ManagedMCPFiles, HostileValuesRoundTripThroughTheParsers) {
  const std::string name = std::string("sr\"v\\1\t\x01\x7f caf\xc3\xa9");
  const std::string command = std::string("/opt/\"my tool\"\\bin\nx\r\b\f\x1b\xe2\x9c\x93");
  // The explicit length keeps the embedded NUL, which would otherwise end the string after three
  // characters. Six bytes also take in the literal's own terminator, so this argument holds two
  // NULs, one of them at its end.
  const std::vector<std::string> args = {"--a=\"b\"", std::string("c\\d\0e", 6), "\xf0\x9f\x98\x80 \xe2\x80\xae"};
  // The definition goes straight to the renderers, past validation, which would refuse these
  // control characters. That way the escaping itself is put to the test.
  managedMCPProviderDefinition d;
  d.Type = "stdio";
  d.Command = command;
  d.Args = args;
  d.Enabled = true;
  std::vector<managedMCPNamedDefinition> defs = {{name, d}};

  for (const std::string& text : {renderManagedMCPClaude(defs), renderManagedMCPPi(defs)}) {
    nlohmann::json j = nlohmann::json::parse(text);
    const nlohmann::json& server = j["mcpServers"][name];
    EXPECT_EQ(server["command"].get<std::string>(), command) << text;
    EXPECT_EQ(server["args"].get<std::vector<std::string>>(), args) << text;
  }
  nlohmann::json open = nlohmann::json::parse(renderManagedMCPOpenCode(defs));
  // OpenCode takes the command and its arguments as one array, so the expected list starts with
  // the command.
  std::vector<std::string> whole = {command};
  whole.insert(whole.end(), args.begin(), args.end());
  EXPECT_EQ(open["mcp"][name]["command"].get<std::vector<std::string>>(), whole);

  std::string codex = renderManagedMCPCodex(defs);
  // Declared outside the `try` because the node view and the array pointer below refer into it.
  toml::table parsed;
  try {
    parsed = toml::parse(codex);
  } catch (const toml::parse_error& err) {
    FAIL() << err.description() << "\n" << codex;
  }
  toml::node_view server = parsed["mcp_servers"][name];
  EXPECT_EQ(server["command"].value_or(std::string()), command) << codex;
  const toml::array* got = server["args"].as_array();
  // Both assertions guard the loop: the first against a null array, the second against reading
  // beyond its end.
  ASSERT_NE(got, nullptr) << codex;
  ASSERT_EQ(got->size(), args.size());
  for (size_t i = 0; i < args.size(); ++i) EXPECT_EQ((*got)[i].value_or(std::string()), args[i]) << i;
}

TEST(ManagedMCPRegistry, WhichClientFilesAreWanted) {
  std::vector<managedMCPServerDefinition> servers = fixedManagedMCPRegistry();
  config::Config blenderOff = loadConfig("mcp:\n  blender: false\n");
  config::Config playwright = loadConfig("mcp:\n  playwright: true\n");
  for (const char* path : kClientFiles) {
    EXPECT_FALSE(managedMCPDestinationEnabled(&blenderOff, path, servers)) << path;
    EXPECT_TRUE(managedMCPDestinationEnabled(&playwright, path, servers)) << path;
  }
  // The name lacks the leading dot of Claude's file, so it maps to no provider although Playwright
  // is enabled.
  EXPECT_FALSE(managedMCPDestinationEnabled(&playwright, "mcp.json", servers));
}

// Each case breaks a valid table in one place, and `message` is the beginning of the expected
// error.
TEST(ManagedMCPRegistry, ValidationNamesTheServerAndTheProvider) {
  struct Case {
    const char* name;
    std::function<void(std::vector<managedMCPServerDefinition>&)> change;
    std::string message;
  };
  // Index 0 is Blender and 1 is Playwright; definition 0 is Claude, 1 Codex and 3 Pi. In the
  // U+0085 case the literal is split before "b", which would otherwise be read as a further
  // hexadecimal digit.
  std::vector<Case> cases = {
      {"no Pi", [](auto& s) { s[0].Definitions.pop_back(); },
       "managed MCP server \"blender-agent-bridge\" requires a Pi provider definition"},
      {"Pi second form without direct tools", [](auto& s) { s[1].Definitions[3].DirectTools.reset(); },
       "managed MCP server \"playwright\" has unsupported Pi provider fields"},
      {"Codex with a type", [](auto& s) { s[1].Definitions[1].Type = "stdio"; },
       "managed MCP server \"playwright\" has unsupported Codex provider fields"},
      {"tab in the name", [](auto& s) { s[0].Name = "a\tb"; },
       "managed MCP registry contains invalid server name \"a\\tb\""},
      {"U+0085 in the name", [](auto& s) { s[0].Name = "a\xc2\x85" "b"; },
       "managed MCP registry contains invalid server name "},
      {"token in the name", [](auto& s) { s[0].Name = "[[VESTAK_X]]"; },
       "managed MCP server name \"[[VESTAK_X]]\" contains an unresolved Vestak token"},
      {"duplicate name", [](auto& s) { s[1].Name = s[0].Name; },
       "managed MCP registry contains duplicate server name \"blender-agent-bridge\""},
      {"no state", [](auto& s) { s[0].State = nullptr; },
       "managed MCP server \"blender-agent-bridge\" requires declaration state"},
      {"no definitions", [](auto& s) { s[0].Definitions.clear(); },
       "managed MCP server \"blender-agent-bridge\" requires a provider definition"},
      {"duplicate provider", [](auto& s) { s[0].Definitions[1] = s[0].Definitions[0]; },
       "managed MCP server \"blender-agent-bridge\" contains duplicate \"claude\" provider definitions"},
      {"no command", [](auto& s) { s[0].Definitions[0].Command.clear(); },
       "managed MCP server \"blender-agent-bridge\" provider \"claude\" requires a command"},
      {"token before a later control character", [](auto& s) {
         // Two faults in one definition: the token is reported, because the launcher check
         // finishes its token pass before it looks for control characters.
         s[0].Definitions[0].Args = {"[[VESTAK_URL]]", "x\ny"};
       },
       "managed MCP server \"blender-agent-bridge\" provider \"claude\" contains an unresolved Vestak token"},
      {"control character", [](auto& s) { s[0].Definitions[0].Args = {"x\ny"}; },
       "managed MCP server \"blender-agent-bridge\" provider \"claude\" contains invalid launcher data"},
      {"unknown provider", [](auto& s) { s[0].Definitions[0].Provider = "cursor"; },
       "managed MCP server \"blender-agent-bridge\" has unsupported provider \"cursor\""},
  };
  // An Error is true when it holds a failure. The unchanged table has to pass first, so that a
  // failure below can be put down to the change.
  EXPECT_FALSE(validateManagedMCPRegistry(fixedManagedMCPRegistry()));
  for (const Case& c : cases) {
    std::vector<managedMCPServerDefinition> servers = fixedManagedMCPRegistry();
    c.change(servers);
    Error err = validateManagedMCPRegistry(servers);
    ASSERT_TRUE(err) << c.name;
    // Only the prefix is compared, so the U+0085 case can leave out how the name is quoted.
    EXPECT_EQ(err.Message().substr(0, c.message.size()), c.message) << c.name;
  }
}

}  // namespace
}  // namespace vestak::managed
