#include "internal/social/community_links.hpp"

#include <curl/curl.h>

#include <memory>
#include <vector>

#include "internal/social/tables.hpp"
#include "internal/social/text_util.hpp"

namespace vestak::social {

namespace {

constexpr std::string_view kDiscordShortHost = "discord.gg";
constexpr std::string_view kDiscordWebHosts[] = {"discord.com", "www.discord.com", "discordapp.com",
                                                 "www.discordapp.com"};
constexpr std::string_view kTelegramHosts[] = {"t.me", "www.t.me", "telegram.me", "www.telegram.me", "telegram.dog",
                                               "www.telegram.dog"};

struct urlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

std::string part(CURLU* u, CURLUPart which, unsigned flags = 0) {
  char* out = nullptr;
  if (curl_url_get(u, which, &out, flags) != CURLUE_OK || !out) return "";
  std::string s(out);
  curl_free(out);
  return s;
}

std::string trimSlashes(std::string s) {
  size_t a = 0;
  while (a < s.size() && s[a] == '/') ++a;
  s.erase(0, a);
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

bool oneOf(std::string_view host, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names) {
    if (host == n) return true;
  }
  return false;
}

}  // namespace

webAddress parseWebAddress(std::string_view text) {
  webAddress out;
  std::string t = trimSpace(text);
  if (t.empty() || t.find_first_of(" \t\r\n") != std::string::npos) return out;
  std::unique_ptr<CURLU, urlDeleter> u(curl_url());
  if (!u || curl_url_set(u.get(), CURLUPART_URL, t.c_str(), 0) != CURLUE_OK) return out;
  out.scheme = lowerASCII(part(u.get(), CURLUPART_SCHEME));
  if (out.scheme != "http" && out.scheme != "https") return out;
  out.host = lowerASCII(part(u.get(), CURLUPART_HOST));
  out.user = part(u.get(), CURLUPART_USER);
  if (!part(u.get(), CURLUPART_PASSWORD).empty() && out.user.empty()) out.user = ":";
  out.path = part(u.get(), CURLUPART_PATH, CURLU_URLDECODE);
  out.query = part(u.get(), CURLUPART_QUERY);
  out.ok = !out.host.empty();
  return out;
}

std::string ExtractDiscordInviteCode(std::string_view link) {
  webAddress a = parseWebAddress(link);
  if (!a.ok) return "";
  std::string path = trimSlashes(a.path);
  if (path.empty()) return "";
  std::string code;
  if (a.host == kDiscordShortHost) {
    code = path.substr(0, path.find('/'));
  } else if (oneOf(a.host, {kDiscordWebHosts[0], kDiscordWebHosts[1], kDiscordWebHosts[2], kDiscordWebHosts[3]})) {
    if (path.rfind("invite/", 0) != 0) return "";
    std::string rest = path.substr(7);
    code = rest.substr(0, rest.find('/'));
  } else {
    return "";
  }
  return RE2::FullMatch(code, patterns().discordInvite) ? code : "";
}

std::string extractTelegramPath(std::string_view link) {
  webAddress a = parseWebAddress(link);
  if (!a.ok || !a.user.empty()) return "";
  bool known = false;
  for (std::string_view h : kTelegramHosts) known = known || a.host == h;
  if (!known) return "";
  std::string path = trimSlashes(a.path);
  if (path.empty()) return "";
  std::vector<std::string> segments;
  size_t start = 0;
  while (true) {
    size_t slash = path.find('/', start);
    segments.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  if (segments.size() > 2) return "";
  for (const std::string& s : segments) {
    if (!RE2::FullMatch(s, patterns().telegramPath)) return "";
  }
  return path;
}

std::string normalizePublicHTTPURL(std::string_view address) {
  std::string t = trimSpace(address);
  webAddress a = parseWebAddress(t);
  if (!a.ok || !a.user.empty()) return "";
  std::unique_ptr<CURLU, urlDeleter> u(curl_url());
  if (curl_url_set(u.get(), CURLUPART_URL, t.c_str(), 0) != CURLUE_OK) return "";
  curl_url_set(u.get(), CURLUPART_FRAGMENT, nullptr, 0);
  std::string path = part(u.get(), CURLUPART_PATH);
  while (!path.empty() && path.back() == '/') path.pop_back();
  curl_url_set(u.get(), CURLUPART_PATH, path.empty() ? "/" : path.c_str(), 0);
  std::string out = part(u.get(), CURLUPART_URL);
  // The written-out address has a root path of "/": drop it as well.
  if (path.empty()) {
    size_t q = out.find('?');
    std::string head = out.substr(0, q), tail = q == std::string::npos ? "" : out.substr(q);
    while (!head.empty() && head.back() == '/') head.pop_back();
    out = head + tail;
  }
  return out;
}

}  // namespace vestak::social
