#pragma once
// Every live figure of the cards is read through LiveFetcher: repository
// statistics, star history, contributors and the discussion count from
// GitHub, sponsors, and member counts from community services.
// HTTPLiveFetcher reads them over GitHub's REST and GraphQL interfaces and
// a plain web client.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/gh/client.hpp"
#include "internal/platform/error.hpp"
#include "internal/social/web_client.hpp"

namespace vestak::social {

using sysTime = std::chrono::sys_seconds;

/// The largest response body a live read accepts, in bytes.
inline constexpr size_t kLiveBodyLimit = 2097152;

/// Cancellation and deadline of a run's live reads.
class LiveContext {
 public:
  /// Never done.
  static LiveContext Background() { return LiveContext(); }
  /// Done once `timeout` has passed from now (or when this one is done).
  LiveContext WithTimeout(std::chrono::milliseconds timeout) const;
  /// A context that is already done (cancelled).
  static LiveContext Cancelled();
  bool Done() const;
  /// "context canceled" or "context deadline exceeded"; none while running.
  Error Err() const;
  /// The time left, capped at `cap`.
  std::chrono::milliseconds Remaining(std::chrono::milliseconds cap) const;

 private:
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  bool cancelled_ = false;
};

struct StatsData {
  int64_t Commits = 0;
  int64_t OpenIssues = 0;
  int64_t ClosedIssues = 0;
  int64_t OpenPRs = 0;
  int64_t MergedPRs = 0;
  std::optional<sysTime> CreatedAt;  ///< none when not available
};

struct StarPoint {
  sysTime Date;  ///< midnight UTC
  int64_t Stars = 0;
  bool operator==(const StarPoint&) const = default;
};

struct Contributor {
  std::string Login;
  std::string AvatarDataURI;
  bool operator==(const Contributor&) const = default;
};

struct SponsorsData {
  bool Enabled = false;
  std::vector<std::string> Handles;
};

struct contributorsAnswer {
  std::vector<Contributor> contributors;
  int64_t total = 0;
};
struct discordCounts {
  int64_t online = 0;
  int64_t members = 0;
  bool found = false;
};
struct countFound {
  int64_t count = 0;
  bool found = false;
};

/// The source of every live figure. GitHub figures fail with errors;
/// community figures never fail, they answer "not found".
class LiveFetcher {
 public:
  virtual ~LiveFetcher() = default;
  virtual Result<contributorsAnswer> FetchContributors(const LiveContext& ctx, std::string_view owner,
                                                       std::string_view repo) = 0;
  virtual discordCounts FetchDiscordInvite(const LiveContext& ctx, std::string_view code) = 0;
  virtual countFound FetchDiscourseStats(const LiveContext& ctx, std::string_view forum) = 0;
  virtual Result<int64_t> FetchDiscussionsCount(const LiveContext& ctx, std::string_view owner,
                                                std::string_view repo) = 0;
  virtual Result<StatsData> FetchRepoStats(const LiveContext& ctx, std::string_view owner, std::string_view repo) = 0;
  virtual Result<SponsorsData> FetchSponsors(const LiveContext& ctx, std::string_view login) = 0;
  virtual Result<std::vector<StarPoint>> FetchStarHistory(const LiveContext& ctx, std::string_view owner,
                                                          std::string_view repo) = 0;
  virtual countFound FetchTelegramMembers(const LiveContext& ctx, std::string_view link) = 0;
  /// What the reads so far could not show (a figure capped or refused),
  /// each once, as sentences for the warning stream; taking them clears
  /// them.
  virtual std::vector<std::string> TakeWarnings() { return {}; }
};

/// The fetcher over GitHub's clients and a plain web client.
class HTTPLiveFetcher : public LiveFetcher {
 public:
  std::shared_ptr<gh::RESTClient> restClient;
  std::shared_ptr<gh::RESTClient> starClient;
  std::shared_ptr<gh::GraphQLClient> gqlClient;
  std::shared_ptr<webClient> httpClient;
  std::string discordAPIBase;
  std::string telegramWebBase;
  std::string githubWebBase;

  Result<contributorsAnswer> FetchContributors(const LiveContext& ctx, std::string_view owner,
                                               std::string_view repo) override;
  discordCounts FetchDiscordInvite(const LiveContext& ctx, std::string_view code) override;
  countFound FetchDiscourseStats(const LiveContext& ctx, std::string_view forum) override;
  Result<int64_t> FetchDiscussionsCount(const LiveContext& ctx, std::string_view owner, std::string_view repo) override;
  Result<StatsData> FetchRepoStats(const LiveContext& ctx, std::string_view owner, std::string_view repo) override;
  Result<SponsorsData> FetchSponsors(const LiveContext& ctx, std::string_view login) override;
  Result<std::vector<StarPoint>> FetchStarHistory(const LiveContext& ctx, std::string_view owner,
                                                  std::string_view repo) override;
  countFound FetchTelegramMembers(const LiveContext& ctx, std::string_view link) override;
  std::vector<std::string> TakeWarnings() override;

  /// A data address of the avatar at `address` (PNG, JPEG or WebP, at most
  /// 256 KiB), or empty.
  std::string fetchAvatarDataURI(const LiveContext& ctx, std::string_view address);

 private:
  void warn(std::string text);
  std::vector<std::string> warnings_;
};

inline constexpr std::string_view kDiscordAPIBase = "https://discord.com/api/v10";
inline constexpr std::string_view kTelegramWebBase = "https://t.me";
inline constexpr std::string_view kGitHubWebBase = "https://github.com";

/// The fetcher for a GitHub host (empty: the default host).
Result<std::shared_ptr<HTTPLiveFetcher>> NewGitHubLiveFetcher(const std::string& host);
/// The fetcher over the given clients, a new plain web client and the
/// public base addresses.
std::shared_ptr<HTTPLiveFetcher> NewHTTPLiveFetcher(std::shared_ptr<gh::RESTClient> rest,
                                                    std::shared_ptr<gh::RESTClient> star,
                                                    std::shared_ptr<gh::GraphQLClient> gql);

// Helpers of the star history, exposed for their tests.
std::vector<int64_t> sampleStarPages(int64_t count, int64_t n);
int64_t parseLinkLastPage(std::string_view header);
std::vector<StarPoint> aggregateStarPoints(std::vector<sysTime> times);
std::vector<StarPoint> compactStarPoints(std::vector<StarPoint> points);
sysTime utcDay(sysTime t);
/// An RFC 3339 time; none when it does not parse.
std::optional<sysTime> parseRFC3339(std::string_view text);
/// Sponsor logins of a public sponsors page, without the sponsorable one.
std::vector<std::string> extractPublicSponsorHandles(std::string_view page, std::string_view login);
/// The member count of a public Telegram page.
countFound parseTelegramMemberCount(std::string_view page);

}  // namespace vestak::social
