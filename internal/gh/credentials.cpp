#include "internal/gh/credentials.hpp"

#include <libfyaml.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "internal/gh/run_program.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/utf8.hpp"

namespace vestak::gh {

namespace {

constexpr size_t kMaxHostsFile = 1u << 20;

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string lowerASCII(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  return out;
}

std::string trim(std::string s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

std::string scalarText(struct fy_node* node) {
  if (!node || !fy_node_is_scalar(node)) return "";
  size_t len = 0;
  const char* text = fy_node_get_scalar(node, &len);
  return text ? std::string(text, len) : std::string();
}

bool readSmallFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string data;
  data.resize(kMaxHostsFile + 1);
  in.read(data.data(), std::streamsize(data.size()));
  size_t n = size_t(in.gcount());
  if (n > kMaxHostsFile) return false;
  data.resize(n);
  out = std::move(data);
  return true;
}

}  // namespace

std::string ConfigDir() {
  if (std::string d = env("GH_CONFIG_DIR"); !d.empty()) return d;
  if (std::string x = env("XDG_CONFIG_HOME"); !x.empty()) return x + "/gh";
  return env("HOME") + "/.config/gh";
}

std::vector<ConfiguredHost> ConfiguredHosts() {
  std::vector<ConfiguredHost> out;
  std::string data;
  if (!readSmallFile(ConfigDir() + "/hosts.yml", data) || data.empty()) return out;
  struct fy_parse_cfg cfg = {};
  cfg.flags = FYPCF_QUIET;
  struct fy_document* doc = fy_document_build_from_string(&cfg, data.data(), data.size());
  if (!doc) return out;
  struct fy_node* root = fy_document_root(doc);
  if (root && fy_node_is_mapping(root)) {
    void* iter = nullptr;
    while (struct fy_node_pair* pair = fy_node_mapping_iterate(root, &iter)) {
      std::string host = scalarText(fy_node_pair_key(pair));
      if (host.empty()) continue;
      ConfiguredHost entry{host, ""};
      struct fy_node* value = fy_node_pair_value(pair);
      if (value && fy_node_is_mapping(value)) {
        void* inner = nullptr;
        while (struct fy_node_pair* p = fy_node_mapping_iterate(value, &inner)) {
          if (scalarText(fy_node_pair_key(p)) == "oauth_token") entry.oauth_token = scalarText(fy_node_pair_value(p));
        }
      }
      out.push_back(std::move(entry));
    }
  }
  fy_document_destroy(doc);
  return out;
}

bool IsPublicHost(std::string_view host) { return lowerASCII(host) == kPublicHost; }

Token LookupToken(const std::string& host) {
  std::string h = lowerASCII(host);
  if (h.empty()) return {};
  const char* first = IsPublicHost(h) ? "GH_TOKEN" : "GH_ENTERPRISE_TOKEN";
  const char* second = IsPublicHost(h) ? "GITHUB_TOKEN" : "GITHUB_ENTERPRISE_TOKEN";
  if (std::string t = env(first); !t.empty()) return {t, first};
  if (std::string t = env(second); !t.empty()) return {t, second};
  for (const auto& entry : ConfiguredHosts()) {
    if (lowerASCII(entry.host) == h && !entry.oauth_token.empty()) return {entry.oauth_token, "oauth_token"};
  }
  // Logins kept in a keyring are only reachable through the program itself.
  if (ValidateHost(h)) return {};
  auto out = runProgram({"gh", "auth", "token", "--hostname", h}, std::chrono::seconds(10));
  if (out.ok()) {
    std::string t = trim(*out);
    if (!t.empty() && t.find_first_of(" \t\r\n") == std::string::npos) return {t, "keyring"};
  }
  return {};
}

std::string DefaultHost() {
  if (std::string h = env("GH_HOST"); !h.empty()) return h;
  auto hosts = ConfiguredHosts();
  if (hosts.empty()) return std::string(kPublicHost);
  for (const auto& entry : hosts) {
    if (IsPublicHost(entry.host)) return std::string(kPublicHost);
  }
  return hosts.front().host;
}

std::vector<std::string> KnownHosts() {
  std::vector<std::string> out;
  auto add = [&](const std::string& h) {
    if (h.empty()) return;
    for (const auto& have : out) {
      if (lowerASCII(have) == lowerASCII(h)) return;
    }
    out.push_back(h);
  };
  add(env("GH_HOST"));
  if (!env("GH_TOKEN").empty() || !env("GITHUB_TOKEN").empty()) add(std::string(kPublicHost));
  for (const auto& entry : ConfiguredHosts()) add(entry.host);
  return out;
}

Error ValidateHost(std::string_view host) {
  auto bad = [&] { return Error::New("invalid GitHub host " + platform::Quote(host)); };
  if (host.empty()) return bad();
  std::string_view name = host;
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
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    if (!ok) return bad();
  }
  return Error();
}

std::string RESTRoot(std::string_view host) {
  if (IsPublicHost(host)) return "https://api.github.com/";
  return "https://" + lowerASCII(host) + "/api/v3/";
}

std::string GraphQLURL(std::string_view host) {
  if (IsPublicHost(host)) return "https://api.github.com/graphql";
  return "https://" + lowerASCII(host) + "/api/graphql";
}

}  // namespace vestak::gh
