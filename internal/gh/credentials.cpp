/*
 * Finds the token for a GitHub host, picks and checks hosts, and builds their API addresses.
 * Environment variables and hosts.yml are read afresh on each call, with nothing cached.
 * LookupToken uses ReadConfiguredHosts and passes its error on, while DefaultHost and KnownHosts
 * go through ConfiguredHosts, which treats an unreadable file as an empty one. Address building
 * does not check the host; ValidateHost is a separate step.
 */
#include "internal/gh/credentials.hpp"

#include <cstdlib>

#include "internal/gh/run_program.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/rootfs.hpp"
#include "internal/platform/text.hpp"
#include "internal/platform/utf8.hpp"
#include "internal/yaml/decode.hpp"
#include "internal/yaml/node.hpp"

namespace vestak::gh {

namespace {

// 1,048,576 bytes; a larger file is a read error.
constexpr size_t kMaxHostsFile = 1u << 20;

// Unset and empty look the same to callers, so an empty GH_TOKEN falls through to the next source.
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string hostsFile() { return ConfigDir() + "/hosts.yml"; }

Error invalidConfigFile(const std::string& path, std::string_view why) {
  return Error::New("invalid config file " + platform::Quote(path) + ": " + std::string(why));
}

// "line L, column C" of a YAML error, never the library's words, which may
// quote the file.
std::string positionOf(const Error& err) {
  std::string text = err.Message();
  size_t comma = text.find(", column ");
  if (!text.starts_with("line ") || comma == std::string::npos) return "";
  size_t end = text.find(':', comma);
  return text.substr(0, end == std::string::npos ? text.size() : end);
}

Error invalidYAML(const std::string& path, const yaml::Node* at, const Error& parseErr) {
  // A duplicate key has a node to point at and comes with an empty Error; a parse failure has no
  // node, so its position is taken from the message.
  std::string pos = at ? "line " + std::to_string(at->Line()) + ", column " + std::to_string(at->Column())
                       : positionOf(parseErr);
  return invalidConfigFile(path, pos.empty() ? "invalid yaml" : "invalid yaml (" + pos + ")");
}

std::string scalarText(const yaml::Node& node) {
  const yaml::Node& r = node.Resolved();
  // A null, a mapping or a list gives "", which callers treat as no host or no token.
  return r.IsScalar() && !r.IsNull() ? r.Text() : std::string();
}

}  // namespace

bool HasControlByte(std::string_view s) {
  // The unsigned type matters: byte 0xC3 of a UTF-8 letter is 195 here, but -61 as a signed char,
  // which would pass for a control byte.
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

std::string ConfigDir() {
  if (std::string d = env("GH_CONFIG_DIR"); !d.empty()) return d;
  if (std::string x = env("XDG_CONFIG_HOME"); !x.empty()) return x + "/gh";
  return env("HOME") + "/.config/gh";
}

Result<std::vector<ConfiguredHost>> ReadConfiguredHosts() {
  std::vector<ConfiguredHost> out;
  const std::string path = hostsFile();
  auto data = platform::ReadRegularFileLimited(path, kMaxHostsFile);
  if (!data.ok()) {
    // Only a missing file means "no hosts". Other read failures are reported, so a damaged setup
    // is not mistaken for a fresh one.
    if (platform::IsNotExist(data.error())) return out;
    return Error::Wrap("reading GitHub CLI configuration: ", data.error());
  }
  auto wrap = [](Error err) { return Error::Wrap("reading GitHub CLI configuration: ", std::move(err)); };
  auto doc = yaml::Parse(*data);
  if (!doc.ok()) return wrap(invalidYAML(path, nullptr, doc.error()));
  const yaml::Node& root = doc->Root().Resolved();
  if (root.IsNull()) return out;
  if (!root.IsMapping()) return wrap(invalidConfigFile(path, "invalid format"));
  // With a repeated host it would be unclear which token counts, so the file is refused at the
  // position of the duplicate. The same check runs below for the keys inside each host.
  if (const yaml::Node* dup = yaml::FirstDuplicateKey(root)) return wrap(invalidYAML(path, dup, Error()));
  const auto& kids = root.Children();
  // Children alternate between key and value: kids[0] is the first host, kids[1] its settings,
  // kids[2] the next host.
  for (size_t i = 0; i + 1 < kids.size(); i += 2) {
    std::string host = scalarText(*kids[i]);
    if (host.empty()) continue;
    ConfiguredHost entry{host, ""};
    const yaml::Node& value = kids[i + 1]->Resolved();
    // A host whose value is no mapping is still listed, with an empty token, so DefaultHost and
    // KnownHosts see it.
    if (value.IsMapping()) {
      if (const yaml::Node* dup = yaml::FirstDuplicateKey(value)) return wrap(invalidYAML(path, dup, Error()));
      const auto& inner = value.Children();
      for (size_t j = 0; j + 1 < inner.size(); j += 2) {
        // Only a key directly under the host counts; deeper mappings are not searched.
        if (scalarText(*inner[j]) == "oauth_token") entry.oauth_token = scalarText(*inner[j + 1]);
      }
    }
    out.push_back(std::move(entry));
  }
  return out;
}

std::vector<ConfiguredHost> ConfiguredHosts() {
  auto hosts = ReadConfiguredHosts();
  return hosts.ok() ? *hosts : std::vector<ConfiguredHost>();
}

bool IsPublicHost(std::string_view host) { return platform::LowerASCII(host) == kPublicHost; }

Error CheckTokenText(std::string_view token, std::string_view source) {
  if (!HasControlByte(token)) return Error();
  return Error::New("the GitHub token from " + std::string(source) +
                    " holds a control character; refusing to send it");
}

Token LookupToken(const std::string& host) {
  std::string h = platform::LowerASCII(host);
  if (h.empty()) return {};
  // `shown` names the source in a refusal.
  auto checked = [](std::string value, std::string source, const std::string& shown) {
    // A refused token ends the lookup: the value is blanked, the source is kept, and no later
    // source is tried in its place.
    if (Error err = CheckTokenText(value, shown)) return Token{"", std::move(source), err};
    return Token{std::move(value), std::move(source), Error()};
  };
  // This comes before the environment on purpose: further down, a set GH_TOKEN would return early
  // and hide the broken file.
  auto configured = ReadConfiguredHosts();
  if (!configured.ok()) return Token{"", "hosts.yml", configured.error()};
  const char* first = IsPublicHost(h) ? "GH_TOKEN" : "GH_ENTERPRISE_TOKEN";
  const char* second = IsPublicHost(h) ? "GITHUB_TOKEN" : "GITHUB_ENTERPRISE_TOKEN";
  if (std::string t = env(first); !t.empty()) return checked(t, first, first);
  if (std::string t = env(second); !t.empty()) return checked(t, second, second);
  for (const auto& entry : *configured) {
    // An entry with an empty token is passed over, so a host that is listed without one can still
    // get its token from the program below.
    if (platform::EqualFoldASCII(entry.host, h) && !entry.oauth_token.empty()) {
      return checked(entry.oauth_token, "oauth_token", platform::Quote(hostsFile()));
    }
  }
  // Logins kept in a keyring are only reachable through the program itself.
  if (ValidateHost(h)) return {};
  // A failure or the ten second limit gives an empty token without an error, the same as having no
  // login.
  auto out = runProgram({"gh", "auth", "token", "--hostname", h}, std::chrono::seconds(10));
  if (out.ok()) {
    // The program ends its answer with one line feed; anything else stays.
    std::string t = *out;
    // Exactly one line feed is removed. An answer of "abc\r\n" leaves "abc\r", which the control
    // character check then refuses.
    if (!t.empty() && t.back() == '\n') t.pop_back();
    if (!t.empty()) return checked(t, "keyring", "gh auth token");
  }
  return {};
}

std::string DefaultHost() {
  if (std::string h = env("GH_HOST"); !h.empty()) return h;
  auto hosts = ConfiguredHosts();
  if (hosts.empty()) return std::string(kPublicHost);
  for (const auto& entry : hosts) {
    // The public host wins wherever it stands in the file; file order counts only when it is
    // absent.
    if (IsPublicHost(entry.host)) return std::string(kPublicHost);
  }
  return hosts.front().host;
}

std::vector<std::string> KnownHosts() {
  std::vector<std::string> out;
  auto add = [&](const std::string& h) {
    if (h.empty()) return;
    for (const auto& have : out) {
      // The comparison ignores letter case and the first spelling stays: GH_HOST "GitHub.com"
      // followed by "github.com" from the file gives one entry, "GitHub.com".
      if (platform::EqualFoldASCII(have, h)) return;
    }
    out.push_back(h);
  };
  add(env("GH_HOST"));
  // The enterprise token variables are not consulted, because they do not say which host they
  // belong to.
  if (!env("GH_TOKEN").empty() || !env("GITHUB_TOKEN").empty()) add(std::string(kPublicHost));
  for (const auto& entry : ConfiguredHosts()) add(entry.host);
  return out;
}

Error ValidateHost(std::string_view host) {
  auto bad = [&] { return Error::New("invalid GitHub host " + platform::Quote(host)); };
  if (host.empty()) return bad();
  std::string_view name = host;
  // The last colon splits off the port. In "a:b:80" the name is "a:b", and its own colon is then
  // refused by the loop below.
  size_t colon = host.rfind(':');
  if (colon != std::string_view::npos) {
    std::string_view port = host.substr(colon + 1);
    if (port.empty() || port.size() > 5) return bad();
    for (char c : port) {
      if (c < '0' || c > '9') return bad();
    }
    name = host.substr(0, colon);
  }
  if (name.empty() || name.front() == '.' || name.front() == '-') return bad();
  // Only ASCII letters, digits, dots and hyphens pass. Characters such as '/', '@', '?' and '#'
  // would end the host part of an address or shift it, so they are refused along with everything
  // else.
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    if (!ok) return bad();
  }
  return Error();
}

std::string RESTRoot(std::string_view host) {
  if (IsPublicHost(host)) return "https://api.github.com/";
  return "https://" + platform::LowerASCII(host) + "/api/v3/";
}

std::string GraphQLURL(std::string_view host) {
  // Unlike the REST root this is a complete address, so it has no trailing slash, and on other
  // hosts it does not sit under /api/v3/.
  if (IsPublicHost(host)) return "https://api.github.com/graphql";
  return "https://" + platform::LowerASCII(host) + "/api/graphql";
}

}  // namespace vestak::gh
