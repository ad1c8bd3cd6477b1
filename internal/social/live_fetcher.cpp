/*
 * Collects the live figures behind the social cards: repository counts, contributors with embedded
 * avatars, discussions and sponsors. The two factory functions wire up the clients, and the fetch
 * methods turn GitHub's answers into plain data, reading many absent fields as zero or empty
 * rather than as errors. Sponsors come from GraphQL first and from the public web page when that
 * gives no handles. A LiveContext carries cancellation and a deadline through the paths that make
 * several requests. Remarks for the user gather in the fetcher until TakeWarnings empties the
 * list.
 */
#include "internal/social/live_fetcher.hpp"

#include <algorithm>
#include <ctime>
#include <memory>
#include <set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "internal/gh/auth.hpp"
#include "internal/gh/json_decode.hpp"
#include "internal/platform/text.hpp"
#include "internal/social/community_links.hpp"
#include "internal/social/raster_embed.hpp"
#include "internal/social/tables.hpp"

namespace vestak::social {

namespace {

// This is 256 KiB for one picture before base64, which makes it a third larger: about 350,000
// characters in the card.
constexpr size_t kAvatarLimit = 262144;
constexpr size_t kAvatarsShown = 20;

// The aliases openIssues, closedIssues, openPRs and mergedPRs are the keys FetchRepoStats reads,
// so both must change together.
const char* kStatsQuery =
    "query($owner: String!, $repo: String!) { repository(owner: $owner, name: $repo) { createdAt "
    "defaultBranchRef { target { ... on Commit { history { totalCount } } } } "
    "openIssues: issues(states: OPEN) { totalCount } closedIssues: issues(states: CLOSED) { totalCount } "
    "openPRs: pullRequests(states: OPEN) { totalCount } mergedPRs: pullRequests(states: MERGED) { totalCount } } }";

const char* kDiscussionsQuery =
    "query($owner: String!, $repo: String!) { repository(owner: $owner, name: $repo) { hasDiscussionsEnabled "
    "discussions { totalCount } } }";

// Doubled braces come out of fmt as single ones; the one plain pair takes kind, user or
// organization, which is also the key to look under in the answer.
std::string sponsorsQuery(const char* kind) {
  return fmt::format(
      "query($login: String!, $cursor: String) {{ {}(login: $login) {{ hasSponsorsListing "
      "sponsorshipsAsMaintainer(first: 100, activeOnly: true, includePrivate: false, after: $cursor) {{ "
      "nodes {{ sponsorEntity {{ ... on User {{ login }} ... on Organization {{ login }} }} }} "
      "pageInfo {{ hasNextPage endCursor }} }} }} }}",
      kind);
}

// A missing, null or non-integer count reads as 0, and a negative one is raised to 0. The contains
// test has to come before the lookup, since operator[] on a const json object requires the key to
// exist.
int64_t countAt(const nlohmann::json& j, const char* key) {
  if (!j.is_object() || !j.contains(key) || !j[key].is_object()) return 0;
  const auto& c = j[key];
  if (!c.contains("totalCount") || !c["totalCount"].is_number_integer()) return 0;
  return std::max<int64_t>(0, c["totalCount"].get<int64_t>());
}

const gh::HTTPError* httpErrorOf(const Error& err) { return err.As<gh::HTTPError>(); }

// The address with the query key "s" set to "64"; empty when it is not a
// public http(s) address.
std::string avatarAddress(std::string_view address) {
  webAddress a = parseWebAddress(address);
  if (!a.ok || !a.user.empty()) return "";
  std::string query;
  for (std::string_view pair : platform::Split(a.query, '&')) {
    // A size already present is dropped so that s=64 is the sole one: v=4&s=460 becomes v=4&s=64.
    if (pair.empty() || pair == "s" || pair.starts_with("s=")) continue;
    if (!query.empty()) query += '&';
    query += pair;
  }
  query += (query.empty() ? "" : "&") + std::string("s=64");
  return writeWebAddress(a, a.rawPath.empty() ? "/" : a.rawPath, query);
}

// Result of asking for a login as one kind of account. found says that the answer held an account
// of that kind, which is separate from enabled; err may come with handles from earlier pages.
struct sponsorsAttempt {
  bool enabled = false;
  std::vector<std::string> handles;
  bool found = false;
  Error err;
};

// Appends in order of arrival and keeps the first spelling: after OctoCat, octocat is ignored.
// seen holds lowercase names and may be primed by the caller with names to leave out.
void addHandle(std::vector<std::string>& handles, std::set<std::string>& seen, std::string login) {
  login = std::string(platform::TrimUnicodeSpace(login));
  if (login.empty()) return;
  if (!seen.insert(platform::LowerASCII(login)).second) return;
  handles.push_back(login);
}

}  // namespace

// ---- LiveContext ----

LiveContext LiveContext::WithTimeout(std::chrono::milliseconds timeout) const {
  LiveContext c = *this;
  auto d = std::chrono::steady_clock::now() + timeout;
  // A timeout can bring the deadline forward but not push it back: five seconds asked of a context
  // with two left still gives two.
  if (!c.deadline_ || d < *c.deadline_) c.deadline_ = d;
  return c;
}

LiveContext LiveContext::Cancelled() {
  LiveContext c;
  c.cancelled_ = true;
  return c;
}

bool LiveContext::Done() const {
  return cancelled_ || (deadline_ && std::chrono::steady_clock::now() >= *deadline_);
}

Error LiveContext::Err() const {
  if (cancelled_) return Error::New("context canceled");
  if (deadline_ && std::chrono::steady_clock::now() >= *deadline_) return Error::New("context deadline exceeded");
  return Error();
}

std::chrono::milliseconds LiveContext::Remaining(std::chrono::milliseconds cap) const {
  if (!deadline_) return cap;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline_ - std::chrono::steady_clock::now());
  // A passed deadline gives 1 ms, not zero or a negative wait. cap must be at least 1 ms, as
  // std::clamp needs ordered bounds. Cancellation plays no part here.
  return std::clamp(left, std::chrono::milliseconds(1), cap);
}

// ---- construction ----

std::shared_ptr<HTTPLiveFetcher> NewHTTPLiveFetcher(std::shared_ptr<gh::RESTClient> rest,
                                                    std::shared_ptr<gh::RESTClient> star,
                                                    std::shared_ptr<gh::GraphQLClient> gql) {
  auto f = std::make_shared<HTTPLiveFetcher>();
  f->restClient = std::move(rest);
  f->starClient = std::move(star);
  f->gqlClient = std::move(gql);
  f->httpClient = NewWebClient(std::chrono::seconds(10));
  f->discordAPIBase = std::string(kDiscordAPIBase);
  f->telegramWebBase = std::string(kTelegramWebBase);
  f->githubWebBase = std::string(kGitHubWebBase);
  return f;
}

Result<std::shared_ptr<HTTPLiveFetcher>> NewGitHubLiveFetcher(const std::string& host) {
  std::string h = gh::ResolveHost(host);
  auto rest = gh::NewRESTClient(h);
  if (!rest.ok()) return Error::Wrap("creating GitHub REST client: ", rest.error());
  // This media type makes GitHub add the time of each star to the stargazer list, so it needs a
  // client of its own.
  auto star = gh::NewRESTClientWithHeaders(h, {{"Accept", "application/vnd.github.star+json"}});
  if (!star.ok()) return Error::Wrap("creating GitHub stargazers client: ", star.error());
  auto gql = gh::NewGraphQLClient(h);
  if (!gql.ok()) return Error::Wrap("creating GitHub GraphQL client: ", gql.error());
  return NewHTTPLiveFetcher(*rest, *star, *gql);
}

void HTTPLiveFetcher::warn(std::string text) {
  if (std::find(warnings_.begin(), warnings_.end(), text) == warnings_.end()) warnings_.push_back(std::move(text));
}

// Hands over the list and leaves an empty one, so a text already taken can be recorded again
// later.
std::vector<std::string> HTTPLiveFetcher::TakeWarnings() { return std::exchange(warnings_, {}); }

// ---- GitHub figures ----

Result<StatsData> HTTPLiveFetcher::FetchRepoStats(const LiveContext& ctx, std::string_view owner,
                                                  std::string_view repo) {
  if (!gqlClient) return Error::New("GitHub GraphQL client is not configured");
  nlohmann::json data;
  Error err = gqlClient->Do(kStatsQuery, {{"owner", owner}, {"repo", repo}}, &data);
  if (err) return Error::Wrap(fmt::format("fetching repository stats for {}/{}: ", owner, repo), err);
  StatsData out;
  if (!data.is_object() || !data.contains("repository") || !data["repository"].is_object()) return out;
  const auto& r = data["repository"];
  // A repository without commits has a null defaultBranchRef, and Commits then stays 0.
  if (r.contains("defaultBranchRef") && r["defaultBranchRef"].is_object()) {
    const auto& ref = r["defaultBranchRef"];
    if (ref.contains("target") && ref["target"].is_object()) out.Commits = countAt(ref["target"], "history");
  }
  out.OpenIssues = countAt(r, "openIssues");
  out.ClosedIssues = countAt(r, "closedIssues");
  out.OpenPRs = countAt(r, "openPRs");
  out.MergedPRs = countAt(r, "mergedPRs");
  if (r.contains("createdAt") && r["createdAt"].is_string()) {
    out.CreatedAt = parseRFC3339(platform::TrimUnicodeSpace(r["createdAt"].get<std::string>()));
  }
  return out;
}

// Reads one page of contributors, drops bots and repeated logins, then fetches avatars for the
// first twenty. An empty repository or an empty body gives an empty answer, while a malformed one
// gives an error.
Result<contributorsAnswer> HTTPLiveFetcher::FetchContributors(const LiveContext& ctx, std::string_view owner,
                                                              std::string_view repo) {
  if (!restClient) return Error::New("GitHub REST client is not configured");
  std::string name = fmt::format("{}/{}", owner, repo);
  auto res = restClient->Request("GET", gh::RepoPath(owner, repo, "/contributors?per_page=100"), std::nullopt);
  if (!res.ok()) {
    const gh::HTTPError* http = httpErrorOf(res.error());
    // GitHub answers 204 for an empty repository, which needs no remark; 404 can mean missing
    // access and adds a warning.
    if (http && (http->status_code == 404 || http->status_code == 204)) {
      if (http->status_code == 404) {
        warn("the contributors of " + name +
             " could not be read (HTTP 404: the token may lack access to the repository); no contributors card is "
             "drawn");
      }
      return contributorsAnswer{};
    }
    return Error::Wrap("fetching contributors for " + name + ": ", res.error());
  }
  if (res->status_code == 204 || res->status_code == 404) return contributorsAnswer{};
  if (res->status_code < 200 || res->status_code > 299) {
    return Error::New(fmt::format("unexpected HTTP {} from contributors endpoint", res->status_code));
  }
  if (res->body.empty()) return contributorsAnswer{};
  // The limit is spelled out in the message, so a change to kLiveBodyLimit has to be made there
  // too.
  if (res->body.size() > kLiveBodyLimit) {
    return Error::New("decoding contributors response: body exceeds 2097152 bytes");
  }
  Result<nlohmann::json> decoded = gh::DecodeJSON(res->body);
  if (!decoded.ok() && decoded.error().Is<gh::ErrJSONNesting>()) {
    return Error::Wrap("decoding contributors response: ", decoded.error());
  }
  if (!decoded.ok() || !decoded->is_array()) {
    return Error::New("decoding contributors response: not a JSON list of contributors");
  }
  const nlohmann::json& rows = *decoded;
  struct human {
    std::string login, avatar;
  };
  std::vector<human> humans;
  std::set<std::string> seen;
  for (const auto& row : rows) {
    if (!row.is_object()) return Error::New("decoding contributors response: not a JSON list of contributors");
    std::string login = row.contains("login") && row["login"].is_string() ? std::string(platform::TrimUnicodeSpace(row["login"].get<std::string>())) : "";
    std::string type = row.contains("type") && row["type"].is_string() ? row["type"].get<std::string>() : "";
    std::string avatar = row.contains("avatar_url") && row["avatar_url"].is_string() ? row["avatar_url"].get<std::string>() : "";
    std::string lower = platform::LowerASCII(login);
    // Rows without a login are skipped, as are bots, known by type or by a login such as
    // helper[bot].
    if (login.empty() || platform::EqualFoldASCII(type, "Bot") ||
        lower.ends_with("[bot]")) {
      continue;
    }
    if (!seen.insert(lower).second) continue;
    humans.push_back({login, std::string(platform::TrimUnicodeSpace(avatar))});
  }
  // This counts raw rows, before filtering: a full page suggests that more may follow, even if 90
  // people remain from it.
  if (rows.size() >= 100) {
    warn("only the first 100 contributors of " + name +
         " are listed by GitHub in one page; the contributors card counts those");
  }
  contributorsAnswer out;
  // The total covers everyone kept, not just those returned: 35 people give a total of 35 and 20
  // entries.
  out.total = static_cast<int64_t>(humans.size());
  for (size_t i = 0; i < humans.size() && i < kAvatarsShown; ++i) {
    if (ctx.Done()) return ctx.Err();
    out.contributors.push_back(Contributor{humans[i].login, fetchAvatarDataURI(ctx, humans[i].avatar)});
  }
  return out;
}

// Returns an empty string on any failure, so a broken picture costs the contributor their avatar
// but not their place.
std::string HTTPLiveFetcher::fetchAvatarDataURI(const LiveContext& ctx, std::string_view address) {
  if (!httpClient) return "";
  std::string url = avatarAddress(address);
  if (url.empty()) return "";
  LiveContext limited = ctx.WithTimeout(std::chrono::seconds(5));
  if (limited.Done()) return "";
  // Asking for one byte over the limit lets a picture of exactly 262144 bytes pass, while a longer
  // one fails the size test.
  auto res = httpClient->Get(url, {{"Accept", "image/png,image/jpeg,image/webp"}},
                             limited.Remaining(std::chrono::seconds(5)), kAvatarLimit + 1);
  if (!res.ok() || res->status != 200 || res->body.empty() || res->body.size() > kAvatarLimit) return "";
  // The type is taken from the bytes, not the response header, so the label in the data address
  // follows the content.
  std::string type = sniffImageType(res->body);
  if (type != "image/png" && type != "image/jpeg" && type != "image/webp") return "";
  return "data:" + type + ";base64," + base64Encode(res->body);
}

Result<int64_t> HTTPLiveFetcher::FetchDiscussionsCount(const LiveContext& ctx, std::string_view owner,
                                                       std::string_view repo) {
  if (!gqlClient) return Error::New("GitHub GraphQL client is not configured");
  nlohmann::json data;
  Error err = gqlClient->Do(kDiscussionsQuery, {{"owner", owner}, {"repo", repo}}, &data);
  if (err) return Error::Wrap(fmt::format("fetching discussions count for {}/{}: ", owner, repo), err);
  if (!data.is_object() || !data.contains("repository") || !data["repository"].is_object()) return int64_t(0);
  const auto& r = data["repository"];
  if (!r.contains("hasDiscussionsEnabled") || !r["hasDiscussionsEnabled"].is_boolean() ||
      !r["hasDiscussionsEnabled"].get<bool>()) {
    return int64_t(0);
  }
  return countAt(r, "discussions");
}

// Tries the login as a user, then as an organization if no user came back, then the public
// sponsors page. The first step to complete with handles ends the search. Without handles the
// answer still says whether sponsorship is enabled.
Result<SponsorsData> HTTPLiveFetcher::FetchSponsors(const LiveContext& ctx, std::string_view loginText) {
  std::string login = std::string(platform::TrimUnicodeSpace(loginText));
  if (login.empty()) return SponsorsData{};
  if (ctx.Done()) return ctx.Err();
  bool enabled = false;
  if (gqlClient) {
    auto byKind = [&](const char* kind) {
      sponsorsAttempt a;
      std::set<std::string> seen;
      // A null cursor asks for the first page; five pages of 100 cap the search at 500
      // sponsorships.
      nlohmann::json cursor = nullptr;
      for (int page = 0; page < 5; ++page) {
        if (ctx.Done()) {
          a.err = ctx.Err();
          return a;
        }
        nlohmann::json data;
        if (Error err = gqlClient->Do(sponsorsQuery(kind), {{"login", login}, {"cursor", cursor}}, &data)) {
          a.err = err;
          return a;
        }
        if (!data.is_object() || !data.contains(kind) || !data[kind].is_object()) return a;
        a.found = true;
        const auto& node = data[kind];
        const auto& s = node.value("sponsorshipsAsMaintainer", nlohmann::json::object());
        for (const auto& n : s.value("nodes", nlohmann::json::array())) {
          if (n.is_object() && n.contains("sponsorEntity") && n["sponsorEntity"].is_object()) {
            addHandle(a.handles, seen, n["sponsorEntity"].value("login", ""));
          }
        }
        if (node.value("hasSponsorsListing", false) || !a.handles.empty()) a.enabled = true;
        const auto& info = s.value("pageInfo", nlohmann::json::object());
        std::string end = info.contains("endCursor") && info["endCursor"].is_string() ? info["endCursor"].get<std::string>() : "";
        // An empty cursor ends the paging too, as the next query would have no place to continue
        // from.
        if (!info.value("hasNextPage", false) || end.empty()) break;
        cursor = end;
      }
      return a;
    };
    sponsorsAttempt user = byKind("user");
    sponsorsAttempt found = user;
    // A login belongs to one kind, so null under user leads to the organization query. If that
    // fails as well, the blank attempt lets the web page decide.
    if (user.err || !user.found) {
      if (ctx.Done()) return ctx.Err();
      found = byKind("organization");
      if (found.err || !found.found) found = sponsorsAttempt{};
    }
    if (!found.handles.empty()) return SponsorsData{found.enabled, found.handles};
    enabled = found.enabled;
    if (ctx.Done()) return ctx.Err();
  }
  bool pageFound = false;
  std::vector<std::string> handles;
  std::string base = githubWebBase;
  while (!base.empty() && base.back() == '/') base.pop_back();
  if (httpClient && !base.empty()) {
    auto fetchPublic = [&](const std::string& url, bool requireSponsorsPath) -> std::optional<std::string> {
      auto res = httpClient->Get(url, {{"Accept", "text/html"}}, ctx.Remaining(std::chrono::seconds(10)),
                                 kLiveBodyLimit);
      if (!res.ok() || res->status != 200) return std::nullopt;
      // A redirect can end with status 200 somewhere else; requiring /sponsors/ in the final path
      // stops such a page from counting as a sponsors listing.
      if (requireSponsorsPath && platform::LowerASCII(parseWebAddress(res->finalURL).path).find("/sponsors/") == std::string::npos) {
        return std::nullopt;
      }
      return res->body;
    };
    std::string page = base + "/sponsors/" + gh::PathEscape(login);
    if (auto html = fetchPublic(page, true)) {
      pageFound = true;
      handles = extractPublicSponsorHandles(*html, login);
      if (handles.empty() && html->find("sponsors_partial") != std::string::npos) {
        if (auto partial = fetchPublic(page + "/sponsors_partial?filter=active", false)) {
          handles = extractPublicSponsorHandles(*partial, login);
        }
      }
    }
  }
  if (!handles.empty()) return SponsorsData{true, handles};
  return SponsorsData{enabled || pageFound, {}};
}

std::vector<std::string> extractPublicSponsorHandles(std::string_view page, std::string_view login) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  // Priming seen with the account's own login keeps it out of its sponsors.
  seen.insert(platform::LowerASCII(platform::TrimUnicodeSpace(login)));
  for (const RE2* re : {&patterns().sponsorHovercard, &patterns().sponsorAlt}) {
    // FindAndConsume moves input forward, so the second pattern needs a fresh view of the whole
    // page. Its matches come after those of the first, less repeats.
    re2::StringPiece input(page.data(), page.size());
    std::string handle;
    while (RE2::FindAndConsume(&input, *re, &handle)) addHandle(out, seen, handle);
  }
  return out;
}

// ---- time ----

std::optional<sysTime> parseRFC3339(std::string_view s) {
  // YYYY-MM-DDTHH:MM:SS[.frac](Z|+HH:MM|-HH:MM)
  auto digits = [&](size_t at, size_t n, int& out) {
    if (at + n > s.size()) return false;
    out = 0;
    for (size_t i = at; i < at + n; ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
      out = out * 10 + (s[i] - '0');
    }
    return true;
  };
  int Y, M, D, h, m, sec;
  // The shortest valid text, such as 2024-01-01T00:00:00Z, has 20 characters. The length test
  // stands before the direct indexing, which relies on it.
  if (!digits(0, 4, Y) || s.size() < 20 || s[4] != '-' || !digits(5, 2, M) || s[7] != '-' || !digits(8, 2, D) ||
      (s[10] != 'T' && s[10] != 't') || !digits(11, 2, h) || s[13] != ':' || !digits(14, 2, m) || s[16] != ':' ||
      !digits(17, 2, sec)) {
    return std::nullopt;
  }
  size_t i = 19;
  if (i < s.size() && s[i] == '.') {
    ++i;
    size_t start = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i == start) return std::nullopt;
  }
  int offset = 0;
  if (i < s.size() && (s[i] == 'Z' || s[i] == 'z')) {
    ++i;
  } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    int oh, om;
    if (!digits(i + 1, 2, oh) || i + 3 >= s.size() || s[i + 3] != ':' || !digits(i + 4, 2, om)) return std::nullopt;
    // +02:30 gives (2 x 60 + 30) x 60 = 9000 seconds. It is subtracted at the end: 12:00+02:30 is
    // 09:30 UTC.
    offset = (oh * 60 + om) * 60 * (s[i] == '-' ? -1 : 1);
    i += 6;
  } else {
    return std::nullopt;
  }
  // Text after the zone is rejected. Second 60 is allowed, as in a leap second, and timegm carries
  // it into the next minute.
  if (i != s.size() || M < 1 || M > 12 || D < 1 || D > 31 || h > 23 || m > 59 || sec > 60) return std::nullopt;
  std::tm tm{};
  tm.tm_year = Y - 1900;
  tm.tm_mon = M - 1;
  tm.tm_mday = D;
  tm.tm_hour = h;
  tm.tm_min = m;
  tm.tm_sec = sec;
  time_t t = timegm(&tm);
  return sysTime(std::chrono::seconds(static_cast<int64_t>(t) - offset));
}

// floor rounds towards the past before 1970 as well: 23:00 on 31 December 1969 stays on that day,
// where a truncating cast would give 1 January 1970.
sysTime utcDay(sysTime t) { return std::chrono::floor<std::chrono::days>(t); }

}  // namespace vestak::social
