#include "internal/gh/repo_name.hpp"

#include <vector>

#include "internal/gh/client.hpp"
#include "internal/gh/credentials.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/text.hpp"

namespace vestak::gh {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool percentDecode(std::string_view in, std::string& out) {
  out.clear();
  for (size_t i = 0; i < in.size(); i++) {
    if (in[i] != '%') {
      out += in[i];
      continue;
    }
    if (i + 2 >= in.size()) return false;
    int hi = hexValue(in[i + 1]), lo = hexValue(in[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += char(hi * 16 + lo);
    i += 2;
  }
  return true;
}

bool validScheme(std::string_view s) {
  if (s.empty()) return false;
  char f = s.front();
  if (!((f >= 'a' && f <= 'z') || (f >= 'A' && f <= 'Z'))) return false;
  for (char c : s) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
              c == '.';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::string RemoteURL::String() const {
  std::string out = scheme + "://";
  if (!user.empty()) out += user + "@";
  out += host;
  if (!port.empty()) out += ":" + port;
  out += platform::PercentEncode(path, "/@:+");
  return out;
}

Result<RemoteURL> ParseRemoteURL(std::string_view text) {
  auto bad = [&](const char* why) { return Error::New("parsing address " + platform::Quote(text) + ": " + why); };
  size_t sep = text.find("://");
  if (sep == std::string_view::npos || !validScheme(text.substr(0, sep))) return bad("no scheme");
  RemoteURL u;
  u.scheme = platform::LowerASCII(text.substr(0, sep));
  std::string_view rest = text.substr(sep + 3);
  size_t frag = rest.find_first_of("?#");
  if (frag != std::string_view::npos) rest = rest.substr(0, frag);
  size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  std::string_view path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
    u.user = std::string(authority.substr(0, at));
    authority = authority.substr(at + 1);
  }
  if (!authority.empty() && authority.front() == '[') {
    size_t close = authority.find(']');
    if (close == std::string_view::npos) return bad("unclosed bracket in host");
    u.host = std::string(authority.substr(0, close + 1));
    authority = authority.substr(close + 1);
    if (!authority.empty()) {
      if (authority.front() != ':') return bad("invalid port");
      u.port = std::string(authority.substr(1));
    }
  } else if (size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
    u.host = std::string(authority.substr(0, colon));
    u.port = std::string(authority.substr(colon + 1));
  } else {
    u.host = std::string(authority);
  }
  for (char c : u.port) {
    if (c < '0' || c > '9') return bad("invalid port");
  }
  if (HasControlByte(u.host)) return bad("invalid host");
  if (!percentDecode(path, u.path)) return bad("invalid escape in path");
  return u;
}

Result<Repository> RepoFromURL(const RemoteURL& url) {
  static const char* schemes[] = {"https", "http", "ssh", "git", "git+https", "git+http", "git+ssh", "git+git"};
  bool known = false;
  for (const char* s : schemes) known = known || url.scheme == s;
  if (!known) return Error::New("unsupported address scheme " + platform::Quote(url.scheme));
  if (url.host.empty()) return Error::New("no hostname detected");
  std::string path = url.path;
  while (!path.empty() && path.front() == '/') path.erase(0, 1);
  while (!path.empty() && path.back() == '/') path.pop_back();
  std::vector<std::string_view> parts = platform::Split(path, '/');
  if (parts.size() != 2 || parts[0].empty() || parts[1].empty()) {
    return Error::New("invalid path: " + platform::Quote(url.path));
  }
  Repository r;
  r.host = platform::LowerASCII(url.host);
  bool web = url.scheme == "https" || url.scheme == "http" || url.scheme == "git+https" || url.scheme == "git+http";
  if (web && !url.port.empty()) r.host += ":" + url.port;
  r.owner = parts[0];
  r.name = parts[1];
  if (r.name.size() > 4 && r.name.ends_with(".git")) r.name.resize(r.name.size() - 4);
  if (r.name.empty() || r.owner == "." || r.owner == ".." || r.name == "." || r.name == "..") {
    return Error::New("invalid path: " + platform::Quote(url.path));
  }
  if (Error err = ValidateHost(r.host)) return err;
  return r;
}

std::string NormalizeSCPAddress(std::string_view address) {
  size_t colon = address.find(':');
  if (colon == std::string_view::npos) return std::string(address);
  std::string_view before = address.substr(0, colon);
  std::string_view after = address.substr(colon + 1);
  if (before.find('/') != std::string_view::npos || after.empty() || after.starts_with("//")) {
    return std::string(address);
  }
  return "ssh://" + std::string(before) + "/" + std::string(after);
}

Result<Repository> ParseRepoName(std::string_view text, const std::string& default_host) {
  if (text.find("://") != std::string_view::npos || text.find('@') != std::string_view::npos) {
    std::string address = NormalizeSCPAddress(text);
    auto u = ParseRemoteURL(address);
    if (!u.ok()) return u.error();
    if (u->scheme == "git+ssh") u->scheme = "ssh";
    return RepoFromURL(*u);
  }
  std::vector<std::string_view> parts = platform::Split(text, '/');
  for (const auto& p : parts) {
    if (p.empty()) return Error::New("expected the \"[HOST/]OWNER/REPO\" format, got " + platform::Quote(text));
  }
  Repository r;
  if (parts.size() == 2) {
    r = Repository{platform::LowerASCII(default_host), std::string(parts[0]), std::string(parts[1])};
  } else if (parts.size() == 3) {
    r = Repository{platform::LowerASCII(parts[0]), std::string(parts[1]), std::string(parts[2])};
  } else {
    return Error::New("expected the \"[HOST/]OWNER/REPO\" format, got " + platform::Quote(text));
  }
  if (Error err = ValidateHost(r.host)) return err;
  return r;
}

}  // namespace vestak::gh
