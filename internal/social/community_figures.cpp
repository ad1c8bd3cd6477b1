/*
 * Fetches live community sizes from Discord invites, Telegram pages and Discourse forums. Each
 * fetcher first checks its input, its HTTP client and its base address, then makes one GET request
 * and reads a count from a 200 response. Discord and Discourse answers are decoded as JSON, while
 * Telegram's figure is picked out of the HTML by parseTelegramMemberCount. The failures checked
 * for here give a default-constructed result rather than an error, so a caller learns that there
 * is no figure but not why.
 */
#include <nlohmann/json.hpp>

#include "internal/gh/client.hpp"
#include "internal/gh/json_decode.hpp"
#include "internal/platform/text.hpp"
#include "internal/social/community_links.hpp"
#include "internal/social/live_fetcher.hpp"
#include "internal/social/tables.hpp"

namespace vestak::social {

namespace {

// Lets callers append "/..." without doubling the slash. A base made only of slashes becomes
// empty, which the fetchers then refuse.
std::string withoutTrailingSlashes(std::string s) {
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

// Reads an integer and gives 0 when the parent is not an object, or the field is absent or of
// another type, such as "12" in quotes. The contains test must come before the lookup, because
// operator[] on a const JSON object requires the key to exist.
int64_t intField(const nlohmann::json& j, const char* key) {
  if (!j.is_object() || !j.contains(key) || !j[key].is_number_integer()) return 0;
  return j[key].get<int64_t>();
}

// HTML character references: the named ones a count can hold and every
// numeric one.
std::string unescapeHTML(std::string_view s) {
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] != '&') {
      out.push_back(s[i++]);
      continue;
    }
    size_t semi = s.find(';', i);
    // A reference must end within 10 characters of its ampersand. Otherwise the ampersand is
    // ordinary text and scanning resumes at the next character.
    if (semi == std::string_view::npos || semi - i > 10) {
      out.push_back(s[i++]);
      continue;
    }
    std::string_view ref = s.substr(i + 1, semi - i - 1);
    char32_t cp = 0;
    bool ok = true;
    if (ref == "amp") cp = '&';
    else if (ref == "lt") cp = '<';
    else if (ref == "gt") cp = '>';
    else if (ref == "quot") cp = '"';
    else if (ref == "apos" || ref == "#39") cp = '\'';
    else if (ref == "nbsp") cp = 0xA0;
    else if (!ref.empty() && ref[0] == '#') {
      // std::stoul throws when there are no digits, as in "&#;", or when the number is out of
      // range. The catch turns that into an unrecognised reference, which is left as written.
      try {
        cp = static_cast<char32_t>(ref.size() > 1 && (ref[1] == 'x' || ref[1] == 'X')
                                       ? std::stoul(std::string(ref.substr(2)), nullptr, 16)
                                       : std::stoul(std::string(ref.substr(1)), nullptr, 10));
      } catch (...) {
        ok = false;
      }
    } else {
      ok = false;
    }
    if (!ok || cp == 0 || cp > 0x10FFFF) {
      out.push_back(s[i++]);
      continue;
    }
    // Encodes the code point as one to four UTF-8 bytes. For example, "&#160;" is 0xA0 and becomes
    // the bytes C2 A0, the pair that parseTelegramMemberCount looks for.
    std::string enc;
    if (cp < 0x80) enc.push_back(static_cast<char>(cp));
    else if (cp < 0x800) enc = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
    else if (cp < 0x10000) enc = {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
    else enc = {static_cast<char>(0xF0 | (cp >> 18)), static_cast<char>(0x80 | ((cp >> 12) & 0x3F)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
    out += enc;
    i = semi + 1;
  }
  return out;
}

}  // namespace

// The invite code has to match the same pattern the link reader uses before it goes into the
// request path.
discordCounts HTTPLiveFetcher::FetchDiscordInvite(const LiveContext& ctx, std::string_view codeText) {
  std::string code = std::string(platform::TrimUnicodeSpace(codeText));
  std::string base = withoutTrailingSlashes(discordAPIBase);
  if (!RE2::FullMatch(code, patterns().discordInvite) || !httpClient || base.empty() || ctx.Done()) return {};
  auto res = httpClient->Get(base + "/invites/" + gh::PathEscape(code) + "?with_counts=true",
                             {{"Accept", "application/json"}}, ctx.Remaining(std::chrono::seconds(10)), kLiveBodyLimit);
  // A truncated body is refused because JSON cut short cannot be decoded reliably.
  if (!res.ok() || res->status != 200 || res->truncated) return {};
  Result<nlohmann::json> decoded = gh::DecodeJSON(res->body);
  if (!decoded.ok()) return {};
  const nlohmann::json& j = *decoded;
  if (!j.is_object()) return {};
  // Negative values are raised to 0. One positive figure is enough for a result, and the other may
  // stay 0.
  int64_t online = std::max<int64_t>(0, intField(j, "approximate_presence_count"));
  int64_t members = std::max<int64_t>(0, intField(j, "approximate_member_count"));
  if (online == 0 && members == 0) return {};
  return discordCounts{online, members, true};
}

// Only the path is taken from the link; the request itself goes to the configured base. Unlike the
// JSON fetchers, this one accepts a truncated body, since the count may stand before the cut.
countFound HTTPLiveFetcher::FetchTelegramMembers(const LiveContext& ctx, std::string_view link) {
  std::string path = extractTelegramPath(link);
  std::string base = withoutTrailingSlashes(telegramWebBase);
  if (!httpClient || path.empty() || base.empty()) return {};
  LiveContext limited = ctx.WithTimeout(std::chrono::seconds(10));
  if (limited.Done()) return {};
  auto res = httpClient->Get(base + "/" + path, {{"Accept", "text/html"}}, limited.Remaining(std::chrono::seconds(10)),
                             kLiveBodyLimit);
  if (!res.ok() || res->status != 200) return {};
  return parseTelegramMemberCount(res->body);
}

// Walks through the matching page elements, each search resuming after the previous match, and
// returns the first positive count. An element without a usable number is skipped and does not end
// the search.
countFound parseTelegramMemberCount(std::string_view page) {
  re2::StringPiece input(page.data(), page.size());
  std::string content;
  while (RE2::FindAndConsume(&input, patterns().telegramExtra, &content)) {
    std::string text = unescapeHTML(content);
    std::string spaced;
    for (size_t i = 0; i < text.size(); ++i) {
      // A no-break space is two bytes in UTF-8. Both are replaced by one plain space before the
      // count pattern runs, so the index moves on an extra step.
      if (i + 1 < text.size() && static_cast<unsigned char>(text[i]) == 0xC2 && static_cast<unsigned char>(text[i + 1]) == 0xA0) {
        spaced.push_back(' ');
        ++i;
      } else {
        spaced.push_back(text[i]);
      }
    }
    std::string number;
    if (!RE2::PartialMatch(spaced, patterns().telegramCount, &number)) continue;
    std::string digits;
    for (char c : number) {
      if (c >= '0' && c <= '9') digits.push_back(c);
    }
    // Digits are kept and grouping characters dropped, so "12 345" reads as 12345. Any 18-digit
    // number fits in int64_t, so the limit keeps std::stoll from throwing.
    if (digits.empty() || digits.size() > 18) continue;
    int64_t v = std::stoll(digits);
    if (v > 0) return countFound{v, true};
  }
  return {};
}

countFound HTTPLiveFetcher::FetchDiscourseStats(const LiveContext& ctx, std::string_view forum) {
  std::string base = normalizePublicHTTPURL(forum);
  if (!httpClient || base.empty() || ctx.Done()) return {};
  std::string url = base;
  // The path has to go in before any query: "/talk?x=1" becomes "/talk/about.json?x=1".
  // Normalising has already removed trailing slashes from the path.
  size_t q = url.find('?');
  if (q == std::string::npos) url += "/about.json";
  else url.insert(q, "/about.json");
  auto res = httpClient->Get(url, {{"Accept", "application/json"}}, ctx.Remaining(std::chrono::seconds(10)), kLiveBodyLimit);
  if (!res.ok() || res->status != 200 || res->truncated) return {};
  Result<nlohmann::json> decoded = gh::DecodeJSON(res->body);
  if (!decoded.ok()) return {};
  const nlohmann::json& j = *decoded;
  if (!j.is_object() || !j.contains("about") || !j["about"].is_object()) return {};
  // A missing stats entry becomes an empty object, and intField gives 0 for a value of the wrong
  // type, so both end as no figure.
  const auto& stats = j["about"].value("stats", nlohmann::json::object());
  int64_t users = intField(stats, "users_count");
  // The second spelling of the field is tried when the first gives nothing positive.
  if (users <= 0) users = intField(stats, "user_count");
  if (users > 0) return countFound{users, true};
  return {};
}

}  // namespace vestak::social
