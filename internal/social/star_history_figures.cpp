/*
 * Builds a repository's star history, as points of day and running total, from GitHub's paged
 * stargazers listing. FetchStarHistory reads page 1 first, because its Link header tells how many
 * pages exist, and that number picks the method. Short listings are read whole and counted star by
 * star in aggregateStarPoints; longer ones are sampled at pages from sampleStarPages, with totals
 * worked out from page numbers and merged by compactStarPoints. Reaching the pagination limit on a
 * later page keeps what was gathered, while other failures return an error.
 */
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "internal/gh/json_decode.hpp"
#include "internal/gh/paging.hpp"
#include "internal/platform/text.hpp"
#include "internal/social/community_links.hpp"
#include "internal/social/live_fetcher.hpp"
#include "internal/social/tables.hpp"

namespace vestak::social {

namespace {

// The sampled path multiplies by this to turn a page number into a star count, so the request and
// that arithmetic must share one value.
constexpr int64_t kPerPage = 100;
// Up to 15 pages (1500 stars) are read whole; from 16 pages on, this many are sampled, page 1
// included.
constexpr int64_t kMaxPages = 15;
// The highest page number a `rel="last"` link is taken to name: a hundred
// million stars, beyond any repository, and small enough that every page
// and star count derived from it stays far inside the integer range.
constexpr int64_t kMaxListedPage = 1000000;

// The stargazers listing past its pagination limit.
class errPaginationLimit : public ErrorNode {
 public:
  std::string Message() const override { return "stargazer pagination limit reached"; }
};

// The limit arrives in two forms: the node fetchStargazerPage makes from a plain 422 response, or
// a client error carrying status 422.
bool isPaginationLimitError(const Error& err) {
  if (err.Is<errPaginationLimit>()) return true;
  const auto* http = err.As<gh::HTTPError>();
  return http && http->status_code == 422;
}

struct stargazerPage {
  // One entry for each row, dated or not, since the sampled path takes the size as the number of
  // stars on the page.
  std::vector<std::optional<sysTime>> events;  ///< none: the zero time
  int64_t lastPage = 0;
  bool notFound = false;  ///< the listing answered 404
};

Result<stargazerPage> fetchStargazerPage(gh::RESTClient& client, std::string_view owner, std::string_view repo,
                                         int64_t page) {
  auto res = client.Request(
      "GET", gh::RepoPath(owner, repo, fmt::format("/stargazers?per_page={}&page={}", kPerPage, page)), std::nullopt);
  if (!res.ok()) {
    const auto* http = res.error().As<gh::HTTPError>();
    // These statuses become an empty page rather than a failure; only 404 sets notFound, which
    // makes FetchStarHistory warn if it happens on page 1.
    if (http && (http->status_code == 404 || http->status_code == 204)) {
      stargazerPage none;
      none.notFound = http->status_code == 404;
      return none;
    }
    return res.error();
  }
  if (res->status_code == 204 || res->status_code == 404) return stargazerPage{};
  if (res->status_code == 422) return Error::Make<errPaginationLimit>();
  if (res->status_code < 200 || res->status_code > 299) {
    return Error::New(fmt::format("unexpected HTTP {} from stargazers endpoint", res->status_code));
  }
  stargazerPage out;
  out.lastPage = parseLinkLastPage(res->headers.Get("Link"));
  if (res->body.empty()) return out;
  if (res->body.size() > kLiveBodyLimit) {
    return Error::New("decoding stargazers response: body exceeds 2097152 bytes");
  }
  Result<nlohmann::json> decoded = gh::DecodeJSON(res->body);
  if (!decoded.ok() && decoded.error().Is<gh::ErrJSONNesting>()) {
    return Error::Wrap("decoding stargazers response: ", decoded.error());
  }
  if (!decoded.ok() || !decoded->is_array()) return Error::New("decoding stargazers response: not a JSON list");
  const nlohmann::json& rows = *decoded;
  for (const auto& row : rows) {
    if (!row.is_object()) return Error::New("decoding stargazers response: not a JSON list of stargazers");
    // A row without a starred_at string still takes a place, as an empty entry; a string that does
    // not parse fails the whole page.
    std::optional<sysTime> t;
    if (row.contains("starred_at") && row["starred_at"].is_string()) {
      t = parseRFC3339(row["starred_at"].get<std::string>());
      if (!t) return Error::New("decoding stargazers response: starred_at is not an RFC 3339 time");
    }
    out.events.push_back(t);
  }
  return out;
}

std::optional<sysTime> firstValid(const stargazerPage& p) {
  for (const auto& e : p.events) {
    if (e) return e;
  }
  return std::nullopt;
}

std::optional<sysTime> lastValid(const stargazerPage& p) {
  for (auto it = p.events.rbegin(); it != p.events.rend(); ++it) {
    if (*it) return *it;
  }
  return std::nullopt;
}

}  // namespace

// The first link with the relation "last" decides. 0 means no usable page number, and
// FetchStarHistory then assumes a single page.
int64_t parseLinkLastPage(std::string_view header) {
  for (const gh::WebLink& link : gh::ParseLinkHeader(header)) {
    if (!link.HasRelation("last")) continue;
    webAddress a = parseWebAddress(link.target);
    if (!a.ok) return 0;
    for (std::string_view pair : platform::Split(a.query, '&')) {
      // Matching at the start of the pair makes per_page=100&page=37 give 37, not 100. Zero,
      // negative, overflowing or partly numeric values give 0, and 5000000 is cut to
      // kMaxListedPage.
      if (pair.starts_with("page=")) {
        try {
          size_t used = 0;
          long long v = std::stoll(std::string(pair.substr(5)), &used);
          if (used == pair.size() - 5 && v > 0) return std::min<int64_t>(v, kMaxListedPage);
        } catch (...) {
        }
        return 0;
      }
    }
    return 0;
  }
  return 0;
}

// Spreads n pages evenly from 1 to count, both included, rising without repeats. For count 100 and
// n 15 the second value is 1/14 * 99 = 7.07, rounded to 7, so page 8. If n is 1 or less, or not
// below count, every page up to the capped count is listed.
std::vector<int64_t> sampleStarPages(int64_t count, int64_t n) {
  std::vector<int64_t> out;
  if (count <= 0) return out;
  count = std::min(count, kMaxListedPage);
  if (n > 1 && n < count) {
    int64_t prev = 0;
    for (int64_t i = 0; i < n; ++i) {
      double v = static_cast<double>(i) / static_cast<double>(n - 1) * static_cast<double>(count - 1);
      int64_t r = static_cast<int64_t>(std::round(v));
      int64_t page = std::min(count, std::max(r + 1, prev + 1));
      out.push_back(page);
      prev = page;
      if (page == count) break;
    }
    out.back() = count;
    return out;
  }
  for (int64_t p = 1; p <= count; ++p) out.push_back(p);
  return out;
}

// Takes one time per star and gives the total reached on each UTC day that gained stars: two on 1
// May and one on 3 May become (1 May, 2) and (3 May, 3). Sorting first puts stars of one day next
// to each other.
std::vector<StarPoint> aggregateStarPoints(std::vector<sysTime> times) {
  std::vector<StarPoint> out;
  std::sort(times.begin(), times.end());
  int64_t k = 0;
  for (sysTime t : times) {
    ++k;
    sysTime day = utcDay(t);
    if (!out.empty() && out.back().Date == day) out.back().Stars = k;
    else out.push_back(StarPoint{day, k});
  }
  return out;
}

// Several sampled pages can end on the same day; that day keeps one point with its highest total.
std::vector<StarPoint> compactStarPoints(std::vector<StarPoint> points) {
  std::sort(points.begin(), points.end(), [](const StarPoint& a, const StarPoint& b) {
    return a.Date != b.Date ? a.Date < b.Date : a.Stars < b.Stars;
  });
  std::vector<StarPoint> out;
  for (const StarPoint& p : points) {
    if (!out.empty() && out.back().Date == p.Date) out.back().Stars = std::max(out.back().Stars, p.Stars);
    else out.push_back(p);
  }
  return out;
}

Result<std::vector<StarPoint>> HTTPLiveFetcher::FetchStarHistory(const LiveContext& ctx, std::string_view owner,
                                                                 std::string_view repo) {
  gh::RESTClient* client = starClient ? starClient.get() : restClient.get();
  if (!client) return Error::New("GitHub stargazers client is not configured");
  std::string name = fmt::format("{}/{}", owner, repo);
  auto first = fetchStargazerPage(*client, owner, repo, 1);
  if (!first.ok()) return Error::Wrap("fetching star history for " + name + ": ", first.error());
  if (first->notFound) {
    warn("the stargazers of " + name +
         " could not be read (HTTP 404: the token may lack access to the repository); the star history is drawn "
         "without them");
  }
  if (first->events.empty()) return std::vector<StarPoint>{};
  // Without a "last" link lastPage is 0, and the page already read is the whole listing.
  int64_t pages = std::max<int64_t>(1, first->lastPage);
  auto limitReached = [&](int64_t page) {
    warn(fmt::format("GitHub refused stargazer page {} of {} (its pagination limit); the star history shows only the "
                     "stars listed before it",
                     page, name));
  };
  // Reads the listed pages in turn; `take` says whether to go on. The
  // pagination limit ends the reading with what was read.
  auto readPages = [&](const std::vector<int64_t>& list, const char* label, auto&& take) -> Error {
    for (int64_t page : list) {
      if (ctx.Done()) return ctx.Err();
      auto next = fetchStargazerPage(*client, owner, repo, page);
      if (!next.ok()) {
        if (isPaginationLimitError(next.error())) {
          limitReached(page);
          return Error();
        }
        return Error::Wrap(fmt::format("fetching {} page {} for {}: ", label, page, name), next.error());
      }
      if (!take(page, *next)) return Error();
    }
    return Error();
  };
  if (pages <= kMaxPages) {
    std::vector<sysTime> times;
    auto collect = [&](const stargazerPage& p) {
      for (const auto& e : p.events) {
        if (e) times.push_back(*e);
      }
    };
    collect(*first);
    std::vector<int64_t> rest;
    for (int64_t page = 2; page <= pages; ++page) rest.push_back(page);
    Error err = readPages(rest, "star history", [&](int64_t, const stargazerPage& p) {
      // An empty page ends the reading early, even if page 1 announced more pages.
      if (p.events.empty()) return false;
      collect(p);
      return true;
    });
    if (err) return err;
    return aggregateStarPoints(std::move(times));
  }
  std::vector<StarPoint> points;
  // Relies on rows running from oldest to newest: the first dated row stands for star 1, the last
  // dated row for the page's full row count.
  if (auto t = firstValid(*first)) points.push_back(StarPoint{utcDay(*t), 1});
  if (auto t = lastValid(*first)) points.push_back(StarPoint{utcDay(*t), static_cast<int64_t>(first->events.size())});
  std::vector<int64_t> sampled = sampleStarPages(pages, kMaxPages);
  // Page 1 is always the first sampled number and has already been read.
  sampled.erase(sampled.begin());
  Error err = readPages(sampled, "sampled star history", [&](int64_t page, const stargazerPage& p) {
    auto last = lastValid(p);
    if (!p.events.empty() && last) {
      // Earlier pages are counted as full: 37 rows on page 100 give 37 + 100 * 99 = 9937 stars.
      points.push_back(StarPoint{utcDay(*last), static_cast<int64_t>(p.events.size()) + kPerPage * (page - 1)});
    }
    return true;
  });
  if (err) return err;
  return compactStarPoints(std::move(points));
}

}  // namespace vestak::social
