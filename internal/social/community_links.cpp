/*
 * Takes web addresses apart and decides which ones name a Discord invite, a Telegram channel or a
 * forum. parseWebAddress does the splitting, and the other readers build on its result, testing
 * its ok flag before they use any field. The Discord and Telegram readers compare the host with
 * fixed lists and work on the decoded path. The forum reader keeps the raw path, so the address is
 * written out with its escapes unchanged.
 */
#include "internal/social/community_links.hpp"

#include <cctype>
#include <memory>
#include <vector>

#include "internal/platform/text.hpp"
#include "internal/social/tables.hpp"

namespace vestak::social {

namespace {

constexpr std::string_view kDiscordShortHost = "discord.gg";
// ExtractDiscordInviteCode passes these entries by index, so a host added here must be added there
// too.
constexpr std::string_view kDiscordWebHosts[] = {"discord.com", "www.discord.com", "discordapp.com",
                                                 "www.discordapp.com"};
constexpr std::string_view kTelegramHosts[] = {"t.me", "www.t.me", "telegram.me", "www.telegram.me", "telegram.dog",
                                               "www.telegram.dog"};

// Compares exactly, without subdomains or case folding, so the host must already be lower case.
bool oneOf(std::string_view host, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names) {
    if (host == n) return true;
  }
  return false;
}

}  // namespace

// Fills the result step by step and sets ok only at the very end. An early return can leave some
// fields filled, so they mean nothing while ok is false.
webAddress parseWebAddress(std::string_view text) {
  webAddress out;
  std::string t = std::string(platform::TrimUnicodeSpace(text));
  // Runs after trimming, so outer whitespace is tolerated while inner spaces and control
  // characters reject the address.
  for (unsigned char c : t) {
    if (c <= 0x20 || c == 0x7f) return out;
  }
  size_t sep = t.find("://");
  if (sep == std::string::npos) return out;
  out.scheme = platform::LowerASCII(t.substr(0, sep));
  if (out.scheme != "http" && out.scheme != "https") return out;
  std::string rest = t.substr(sep + 3);
  size_t end = rest.find_first_of("/?#");
  std::string authority = rest.substr(0, end);
  rest = end == std::string::npos ? "" : rest.substr(end);
  // The last "@" separates user information from the host, so an earlier "@" stays in the user
  // part.
  size_t at = authority.rfind('@');
  if (at != std::string::npos) {
    out.user = authority.substr(0, at);
    // Marks an empty user part, as in "@host", so that callers testing for user information still
    // notice it.
    if (out.user.empty()) out.user = "@";
    authority = authority.substr(at + 1);
  }
  out.authority = authority;
  std::string host = authority;
  // A bracketed IPv6 host contains colons, so it is cut at its bracket and not at the first colon.
  // The brackets stay in the host.
  if (!host.empty() && host[0] == '[') {
    size_t close = host.find(']');
    if (close == std::string::npos) return out;
    host = host.substr(0, close + 1);
  } else if (size_t colon = host.find(':'); colon != std::string::npos) {
    std::string port = host.substr(colon + 1);
    if (port.find_first_not_of("0123456789") != std::string::npos) return out;
    host = host.substr(0, colon);
  }
  out.host = platform::LowerASCII(host);
  // The fragment goes first, so a "?" inside it is not taken for a query.
  size_t hash = rest.find('#');
  if (hash != std::string::npos) rest = rest.substr(0, hash);
  size_t q = rest.find('?');
  out.rawPath = rest.substr(0, q);
  if (q != std::string::npos) out.query = rest.substr(q + 1);
  // The path decoded: every %XX becomes its byte; a broken escape fails.
  for (size_t i = 0; i < out.rawPath.size(); ++i) {
    char c = out.rawPath[i];
    if (c != '%') {
      out.path.push_back(c);
      continue;
    }
    // Both hex digits must be present, so a path ending in "%2" is refused. The check also means
    // std::stoi below gets valid input.
    if (i + 2 >= out.rawPath.size() || !std::isxdigit(static_cast<unsigned char>(out.rawPath[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(out.rawPath[i + 2]))) {
      return webAddress{};
    }
    out.path.push_back(static_cast<char>(std::stoi(out.rawPath.substr(i + 1, 2), nullptr, 16)));
    i += 2;
  }
  // Only the decoded path gets this default; rawPath stays empty.
  if (out.path.empty()) out.path = "/";
  out.ok = !out.host.empty();
  return out;
}

// The authority holds no user information, so that part is never written back.
std::string writeWebAddress(const webAddress& a, std::string_view rawPath, std::string_view query) {
  std::string out = a.scheme + "://" + a.authority + std::string(rawPath);
  if (!query.empty()) out += "?" + std::string(query);
  return out;
}

std::string ExtractDiscordInviteCode(std::string_view link) {
  webAddress a = parseWebAddress(link);
  if (!a.ok) return "";
  std::string path(platform::Trim(a.path, "/"));
  if (path.empty()) return "";
  std::string code;
  if (a.host == kDiscordShortHost) {
    // The code is the first segment, or the whole path when there is no further slash.
    code = path.substr(0, path.find('/'));
  } else if (oneOf(a.host, {kDiscordWebHosts[0], kDiscordWebHosts[1], kDiscordWebHosts[2], kDiscordWebHosts[3]})) {
    if (!path.starts_with("invite/")) return "";
    std::string rest = path.substr(7);
    code = rest.substr(0, rest.find('/'));
  } else {
    return "";
  }
  return RE2::FullMatch(code, patterns().discordInvite) ? code : "";
}

// Segments are checked after decoding, so an escaped slash separates segments like a plain one.
std::string extractTelegramPath(std::string_view link) {
  webAddress a = parseWebAddress(link);
  if (!a.ok || !a.user.empty()) return "";
  bool known = false;
  for (std::string_view h : kTelegramHosts) known = known || a.host == h;
  if (!known) return "";
  std::string path(platform::Trim(a.path, "/"));
  if (path.empty()) return "";
  std::vector<std::string_view> segments = platform::Split(path, '/');
  if (segments.size() > 2) return "";
  for (std::string_view s : segments) {
    if (!RE2::FullMatch(s, patterns().telegramPath)) return "";
  }
  return path;
}

// Refuses user information but keeps the query and any port.
std::string normalizePublicHTTPURL(std::string_view address) {
  webAddress a = parseWebAddress(address);
  if (!a.ok || !a.user.empty()) return "";
  std::string path = a.rawPath;
  while (!path.empty() && path.back() == '/') path.pop_back();
  return writeWebAddress(a, path, a.query);
}

}  // namespace vestak::social
