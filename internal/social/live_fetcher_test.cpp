// The live figures read from the stand-in GitHub over HTTPS, through the
// clients a user's run makes.

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/social/live_fetcher.hpp"
#include "internal/social/raster_embed.hpp"
#include "test/standin/fixture.hpp"

namespace vestak::social {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Midnight UTC of the date plus `hour` hours. With the default hour the result equals a
// StarPoint's Date, so it can be compared directly.
sysTime day(int y, unsigned m, unsigned d, int hour = 0) {
  return sysTime(std::chrono::sys_days(std::chrono::year(y) / m / d)) + std::chrono::hours(hour);
}

// Formats through gmtime_r rather than local time, which is what makes the literal Z at the end
// true in whatever time zone the tests run.
std::string rfc(sysTime t) {
  time_t secs = static_cast<time_t>(t.time_since_epoch().count());
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

class LiveFetcherTest : public standin::StandinEnvTest {
 protected:
  std::shared_ptr<HTTPLiveFetcher> fetcher() {
    auto f = NewGitHubLiveFetcher(server.host());
    EXPECT_TRUE(f.ok()) << f.error().Message();
    // Pages seeded under "web" are keyed by path from this prefix, such as /_web/telegram/quiet,
    // so the base addresses and those keys have to agree.
    std::string web = "https://" + server.host() + "/_web";
    (*f)->discordAPIBase = web + "/discord/api/v10";
    (*f)->telegramWebBase = web + "/telegram";
    (*f)->githubWebBase = web + "/github";
    return *f;
  }
  // `n` stars, one every six hours from 1 January 2024.
  void seedStars(int n, int pageLimit = 400) {
    nlohmann::json stars = nlohmann::json::array();
    // Star i falls 6*i hours after the start, so four share each UTC day: i = 0 to 3 lie on 1
    // January and i = 4 opens 2 January.
    for (int i = 0; i < n; ++i) stars.push_back(rfc(day(2024, 1, 1) + std::chrono::hours(6 * i)));
    seed({{"stargazers", stars}, {"stargazer_page_limit", pageLimit}});
  }
  // Merges by top-level key: a key seeded again is replaced whole, while keys from earlier calls
  // stay. A test can therefore change "discussions" and keep its "stats".
  void seed(const nlohmann::json& social) {
    server.WithModel([&](standin::RepoModel& m) {
      if (!m.social.is_object()) m.social = nlohmann::json::object();
      for (const auto& [k, v] : social.items()) m.social[k] = v;
    });
  }
  // The page numbers in the order of the server's request list. It also checks that each request
  // asks for the star+json media type, since GitHub's plain stargazer listing carries no starring
  // times.
  std::vector<int> stargazerPagesRead() {
    std::vector<int> pages;
    for (const auto& r : server.Requests("GET", "/repos/octo/hello/stargazers")) {
      EXPECT_EQ(r.Header("Accept"), "application/vnd.github.star+json");
      pages.push_back(std::stoi(r.params.find("page")->second));
    }
    return pages;
  }
};

// 1500 stars at 100 a page make exactly 15 pages, the longest history that is still read without
// gaps.
TEST_F(LiveFetcherTest, FullStarHistoryUpToFifteenPages) {
  seedStars(1500);
  auto points = fetcher()->FetchStarHistory(LiveContext::Background(), "octo", "hello");
  ASSERT_TRUE(points.ok()) << points.error().Message();
  EXPECT_EQ(stargazerPagesRead(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
  ASSERT_EQ(points->size(), 375u);  // four stars a day
  // Counts are running totals at the end of a day, so the first point already holds all four stars
  // of 1 January.
  EXPECT_EQ(points->front(), (StarPoint{day(2024, 1, 1), 4}));
  EXPECT_EQ(points->back().Stars, 1500);
}

// 1600 stars make 16 pages, one more than are read, so a single page in the middle (8) is left out
// while the first and last stay.
TEST_F(LiveFetcherTest, LongerHistoriesAreSampledOnFifteenPages) {
  seedStars(1600);
  auto points = fetcher()->FetchStarHistory(LiveContext::Background(), "octo", "hello");
  ASSERT_TRUE(points.ok()) << points.error().Message();
  EXPECT_EQ(stargazerPagesRead(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16}));
  // A sampled history starts at 1, not at the day's 4 as the full one does: a sample gives the
  // running count at one star's position, not a day's total.
  EXPECT_EQ(points->front(), (StarPoint{day(2024, 1, 1), 1}));
  // The last star has index 1599, which is 9594 hours or 399 days and 18 hours after the start.
  // Its point therefore lies on 3 February 2025 and carries the full count of 1600.
  EXPECT_EQ(points->back(), (StarPoint{utcDay(day(2024, 1, 1) + std::chrono::hours(6 * 1599)), 1600}));
}

// There are ten pages of stars but only four can be listed. The fetch stops at the first page past
// the limit, keeps the 400 stars read so far and reports the cut as a warning, not as an error.
TEST_F(LiveFetcherTest, PaginationLimitEndsTheHistoryWithAWarning) {
  seedStars(1000, 4);
  auto f = fetcher();
  auto points = f->FetchStarHistory(LiveContext::Background(), "octo", "hello");
  ASSERT_TRUE(points.ok()) << points.error().Message();
  EXPECT_EQ(stargazerPagesRead(), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(points->back().Stars, 400);
  auto warnings = f->TakeWarnings();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_THAT(warnings[0], HasSubstr("stargazer page 5 of octo/hello"));
  // Taking the warnings empties the list, so a second call finds nothing.
  EXPECT_THAT(f->TakeWarnings(), IsEmpty());

  // A server error is treated differently from the page limit: the whole fetch fails, and the
  // message names the repository and the HTTP status.
  server.Script("GET", "/repos/octo/hello/stargazers", {{500, {}, R"({"message":"boom"})"}});
  auto failed = f->FetchStarHistory(LiveContext::Background(), "octo", "hello");
  ASSERT_FALSE(failed.ok());
  EXPECT_THAT(failed.error().Message(), StartsWith("fetching star history for octo/hello: HTTP 500"));
}

TEST_F(LiveFetcherTest, NoStarsIsAnEmptyHistory) {
  auto f = fetcher();
  auto points = f->FetchStarHistory(LiveContext::Background(), "octo", "hello");
  ASSERT_TRUE(points.ok()) << points.error().Message();
  // A repository without stars gives an empty history and no warning, which tells it apart from
  // the unreadable listing below.
  EXPECT_THAT(*points, IsEmpty());
  EXPECT_THAT(f->TakeWarnings(), IsEmpty());
  // A listing the token may not read is no failure, but it is said.
  server.Script("GET", "/repos/octo/hello/stargazers", {{404, {}, R"({"message":"Not Found"})"}});
  points = f->FetchStarHistory(LiveContext::Background(), "octo", "hello");
  ASSERT_TRUE(points.ok()) << points.error().Message();
  EXPECT_THAT(*points, IsEmpty());
  EXPECT_THAT(f->TakeWarnings(), ElementsAre(HasSubstr("the stargazers of octo/hello could not be read (HTTP 404")));
}

TEST_F(LiveFetcherTest, SponsorsFallBackToThePublicPage) {
  // The page names sponsors in two ways, by a hovercard address (alice) and by an image's alt text
  // (bob). It also shows octo, whose page it is and who must not be listed as a sponsor.
  seed({{"web", {{"/_web/github/sponsors/octo",
                  {{"body", R"(<a data-hovercard-url="/users/alice/hovercard"></a><img alt="@bob"><img alt="@octo">)"}}}}}});
  auto f = fetcher();
  // GraphQL knows no sponsors here (the stand-in answers the query with an
  // error), so the public page decides.
  auto sponsors = f->FetchSponsors(LiveContext::Background(), " octo ");
  // The login was passed with spaces around it while the page is seeded under the bare name, so
  // this succeeds with sponsors only if the login is trimmed first.
  ASSERT_TRUE(sponsors.ok()) << sponsors.error().Message();
  EXPECT_TRUE(sponsors->Enabled);
  EXPECT_THAT(sponsors->Handles, ElementsAre("alice", "bob"));
  // No page is seeded for this login. That counts as sponsors not being enabled, not as a failure.
  auto none = f->FetchSponsors(LiveContext::Background(), "nobody");
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->Enabled);
  EXPECT_THAT(none->Handles, IsEmpty());
  // Comparing the size of the whole request log shows that neither GraphQL nor the public page is
  // asked.
  size_t before = server.Log().size();
  EXPECT_FALSE(f->FetchSponsors(LiveContext::Background(), "  ")->Enabled);
  EXPECT_EQ(server.Log().size(), before) << "a blank login asks nothing";
}

// Of five listed entries two remain. The second is alice again in other letter case, the third is
// a bot by its login although its type says User, and the fourth is a bot by its type.
TEST_F(LiveFetcherTest, ContributorsAreHumansWithEmbeddedAvatars) {
  // The length is given because the bytes contain zeros; without it the string would end at the
  // first one. The 22 bytes are the 8-byte signature, 4 length bytes, "IHDR" and "pixels".
  std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDRpixels", 22);
  std::string avatar = "https://" + server.host() + "/_web/avatars/alice.png?v=4&s=460";
  seed({{"contributors", {{{"login", "alice"}, {"type", "User"}, {"avatar_url", avatar}},
                          {{"login", "Alice"}, {"type", "User"}, {"avatar_url", ""}},
                          {{"login", "dependabot[bot]"}, {"type", "User"}},
                          {{"login", "ci"}, {"type", "Bot"}},
                          {{"login", "bob"}, {"type", "User"}, {"avatar_url", "https://" + server.host() + "/_web/avatars/bob.gif"}}}},
        {"web", {{"/_web/avatars/alice.png", {{"content_type", "image/png"}, {"base64", base64Encode(png)}}},
                 {"/_web/avatars/bob.gif", {{"content_type", "image/gif"}, {"base64", base64Encode("GIF89a....")}}}}}});
  auto f = fetcher();
  auto people = f->FetchContributors(LiveContext::Background(), "octo", "hello");
  ASSERT_TRUE(people.ok()) << people.error().Message();
  // The total counts people after filtering, not the five entries of the listing.
  EXPECT_EQ(people->total, 2);
  ASSERT_EQ(people->contributors.size(), 2u);
  EXPECT_EQ(people->contributors[0], (Contributor{"alice", "data:image/png;base64," + base64Encode(png)}));
  // GIF is not among the accepted image types, so bob stays in the list with an empty avatar, and
  // no warning is raised for it.
  EXPECT_EQ(people->contributors[1], (Contributor{"bob", ""}));
  EXPECT_THAT(f->TakeWarnings(), IsEmpty());
  auto cancelled = f->FetchContributors(LiveContext::Cancelled(), "octo", "hello");
  ASSERT_FALSE(cancelled.ok());
  // The context's own text comes back bare, without the "fetching contributors for" prefix that
  // HTTP failures carry.
  EXPECT_EQ(cancelled.error().Message(), "context canceled");
}

// Of 130 people only the first 100 are read, so the total stops at 100 and a warning says so. The
// list itself is cut further, to 20 entries.
TEST_F(LiveFetcherTest, ContributorGapsAreWarnedAbout) {
  nlohmann::json many = nlohmann::json::array();
  for (int i = 0; i < 130; ++i) many.push_back({{"login", "dev" + std::to_string(i)}, {"type", "User"}});
  seed({{"contributors", many}});
  auto f = fetcher();
  auto people = f->FetchContributors(LiveContext::Background(), "octo", "hello");
  ASSERT_TRUE(people.ok());
  EXPECT_EQ(people->total, 100);
  EXPECT_EQ(people->contributors.size(), 20u);
  EXPECT_THAT(f->TakeWarnings(), ElementsAre(HasSubstr("only the first 100 contributors of octo/hello")));

  server.Script("GET", "/repos/octo/hello/contributors", {{404, {}, R"({"message":"Not Found"})"}});
  people = f->FetchContributors(LiveContext::Background(), "octo", "hello");
  ASSERT_TRUE(people.ok()) << people.error().Message();
  EXPECT_THAT(people->contributors, IsEmpty());
  EXPECT_THAT(f->TakeWarnings(), ElementsAre(HasSubstr("could not be read (HTTP 404")));

  // Refused credentials fail the fetch, whereas the 404 above only leaves the list empty and adds
  // a warning.
  server.Script("GET", "/repos/octo/hello/contributors", {{401, {}, R"({"message":"Bad credentials"})"}});
  auto refused = f->FetchContributors(LiveContext::Background(), "octo", "hello");
  ASSERT_FALSE(refused.ok());
  EXPECT_THAT(refused.error().Message(), StartsWith("fetching contributors for octo/hello: HTTP 401"));
}

TEST_F(LiveFetcherTest, StatisticsAndDiscussionsOverGraphQL) {
  // The creation time carries an offset on purpose: 22:00 on 31 December at -05:00 is 03:00 on 1
  // January 2021 in UTC, so ignoring the offset would give the wrong year.
  seed({{"stats", {{"createdAt", "2020-12-31T22:00:00-05:00"}, {"commits", 12345}, {"openIssues", 3},
                   {"closedIssues", 40}, {"openPRs", 2}, {"mergedPRs", 77}}},
        {"discussions", {{"enabled", true}, {"count", 9}}}});
  auto f = fetcher();
  auto stats = f->FetchRepoStats(LiveContext::Background(), "octo", "hello");
  ASSERT_TRUE(stats.ok()) << stats.error().Message();
  EXPECT_EQ(stats->Commits, 12345);
  EXPECT_EQ(stats->MergedPRs, 77);
  ASSERT_TRUE(stats->CreatedAt);
  EXPECT_EQ(*stats->CreatedAt, day(2021, 1, 1, 3));
  EXPECT_EQ(*f->FetchDiscussionsCount(LiveContext::Background(), "octo", "hello"), 9);
  // The count stays at 9 while discussions are switched off, so the expected 0 shows that the
  // switch outweighs the count.
  seed({{"discussions", {{"enabled", false}, {"count", 9}}}});
  EXPECT_EQ(*f->FetchDiscussionsCount(LiveContext::Background(), "octo", "hello"), 0);
  // GitHub hosts other than github.com serve GraphQL under /api/graphql, so the path shows that
  // the address was derived from the given host.
  EXPECT_EQ(server.Log().back().path, "/api/graphql");
}

TEST_F(LiveFetcherTest, CommunityFiguresFromPublicPages) {
  seed({{"web",
         {{"/_web/discord/api/v10/invites/abc123", {{"content_type", "application/json"},
                                                    {"body", R"({"approximate_presence_count":12,"approximate_member_count":345})"}}},
          {"/_web/discord/api/v10/invites/zero", {{"content_type", "application/json"},
                                                  {"body", R"({"approximate_presence_count":0,"approximate_member_count":-4})"}}},
          {"/_web/telegram/vestakchat", {{"body", "<html><div class=\"tgme_page_extra\">1&nbsp;234&#160;567 subscribers</div></html>"}}},
          {"/_web/telegram/quiet", {{"body", "<div class=\"tgme_page_extra\">a channel</div>"}}},
          {"/_web/forum/about.json", {{"content_type", "application/json"},
                                      {"body", R"({"about":{"stats":{"users_count":0,"user_count":42}}})"}}}}}});
  auto f = fetcher();
  LiveContext ctx = LiveContext::Background();
  // The spaces around the code must be trimmed before it becomes part of the request path.
  discordCounts d = f->FetchDiscordInvite(ctx, " abc123 ");
  EXPECT_TRUE(d.found);
  EXPECT_EQ(d.online, 12);
  EXPECT_EQ(d.members, 345);
  // An online count of 0 with a negative member count holds no usable figure, so a well-formed
  // answer still ends as not found.
  EXPECT_FALSE(f->FetchDiscordInvite(ctx, "zero").found);
  EXPECT_FALSE(f->FetchDiscordInvite(ctx, "x").found);
  countFound t = f->FetchTelegramMembers(ctx, "https://t.me/vestakchat");
  EXPECT_TRUE(t.found);
  // Both spellings of the no-break space, the named and the numeric entity, are dropped as digit
  // separators: 1, 234 and 567 join to 1234567.
  EXPECT_EQ(t.count, 1234567);
  // The page has the expected block but no number in it, which is not found and not a count of 0.
  EXPECT_FALSE(f->FetchTelegramMembers(ctx, "https://t.me/quiet").found);
  // The same channel was found above; only the user part before the host makes this link
  // unacceptable.
  EXPECT_FALSE(f->FetchTelegramMembers(ctx, "https://user@t.me/vestakchat").found);
  // The fragment and the extra slashes have to go before about.json is appended, so that the
  // request reaches /_web/forum/about.json.
  countFound forum = f->FetchDiscourseStats(ctx, "https://" + server.host() + "/_web/forum//#top");
  EXPECT_TRUE(forum.found);
  // The answer holds two spellings of the field. A users_count of 0 does not settle it, and
  // user_count supplies the 42.
  EXPECT_EQ(forum.count, 42);
}

TEST(StarHistoryHelpersTest, AbsurdLastPagesAreClampedBeforeAnyArithmetic) {
  // A hundred million stars at most; anything past it names the clamp.
  for (const char* page : {"1000001", "9223372036854775807", "4611686018427387904"}) {
    // These values fit in 64 bits and are cut to 1000000, which at 100 stars a page is the hundred
    // million named above.
    EXPECT_EQ(parseLinkLastPage(std::string("<https://x/r?per_page=100&page=") + page + ">; rel=\"last\""), 1000000)
        << page;
  }
  EXPECT_EQ(parseLinkLastPage(R"(<https://x/r?page=999999>; rel="last")"), 999999);
  // This number exceeds 64 bits and so does not parse. It gives 0, the answer for no known last
  // page, instead of the clamp.
  EXPECT_EQ(parseLinkLastPage(R"(<https://x/r?page=99999999999999999999>; rel="last")"), 0) << "not an integer";
  // The sampler is called directly here, so it has to clamp for itself. Multiplying a count near
  // the 64-bit maximum by a sample index would overflow.
  for (int64_t count : {int64_t(1000000), int64_t(1) << 62, INT64_MAX}) {
    std::vector<int64_t> pages = sampleStarPages(count, 15);
    ASSERT_EQ(pages.size(), 15u) << count;
    EXPECT_EQ(pages.front(), 1);
    EXPECT_EQ(pages.back(), 1000000) << count;
    // Strictly rising pages mean that none is read twice.
    for (size_t i = 1; i < pages.size(); i++) EXPECT_LT(pages[i - 1], pages[i]) << count;
  }
}

TEST(StarHistoryHelpersTest, SamplingLinksAndAggregation) {
  // The expected pages follow 1 + i * (count - 1) / (n - 1), with halves rounded up. For 16 pages
  // and i = 7 that is 1 + 7.5, hence 9, which is why 8 is the page left out.
  EXPECT_EQ(sampleStarPages(16, 15), (std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16}));
  EXPECT_EQ(sampleStarPages(30, 15), (std::vector<int64_t>{1, 3, 5, 7, 9, 11, 13, 16, 18, 20, 22, 24, 26, 28, 30}));
  EXPECT_EQ(sampleStarPages(100, 15), (std::vector<int64_t>{1, 8, 15, 22, 29, 36, 43, 51, 58, 65, 72, 79, 86, 93, 100}));
  // With no more pages than samples, every page is returned once.
  EXPECT_EQ(sampleStarPages(3, 15), (std::vector<int64_t>{1, 2, 3}));
  EXPECT_THAT(sampleStarPages(0, 15), IsEmpty());
  EXPECT_EQ(parseLinkLastPage(R"(<https://x/r?per_page=100&page=2>; rel="next", <https://x/r?per_page=100&page=34>; rel="last")"), 34);
  // Pages count from 1, so a last page of 0 is no valid answer. It gives the same 0 as a header
  // without a "last" link.
  EXPECT_EQ(parseLinkLastPage(R"(<https://x/r?page=0>; rel="last")"), 0);
  EXPECT_EQ(parseLinkLastPage(R"(<https://x/r?page=2>; rel="next")"), 0);
  EXPECT_EQ(parseLinkLastPage("  "), 0);
  // The times arrive unsorted. Two fall on 1 May and one on 2 May, so the running totals are 2 and
  // 3.
  EXPECT_EQ(aggregateStarPoints({day(2024, 5, 2, 1), day(2024, 5, 1, 9), day(2024, 5, 1, 3)}),
            (std::vector<StarPoint>{{day(2024, 5, 1), 2}, {day(2024, 5, 2), 3}}));
  // Points are put in date order and a day appears once. Of the 7 and the 9 for 2 May the 9 is
  // kept, both the later and the larger.
  EXPECT_EQ(compactStarPoints({{day(2024, 5, 2), 7}, {day(2024, 5, 1), 1}, {day(2024, 5, 2), 9}}),
            (std::vector<StarPoint>{{day(2024, 5, 1), 1}, {day(2024, 5, 2), 9}}));
  // The fraction of a second is dropped, and the offset moves the time into the next UTC day.
  EXPECT_EQ(parseRFC3339("2020-12-31T22:00:00.123-05:00"), day(2021, 1, 1, 3));
  EXPECT_FALSE(parseRFC3339("2020-12-31 22:00:00"));
  // Logins keep their first spelling and order. ALICE repeats alice, "@owner" matches the excluded
  // "Owner" in spite of its case, and an alt attribute with spaces around the equals sign is not
  // recognised.
  EXPECT_THAT(extractPublicSponsorHandles(
                  R"(<a data-hovercard-url="/users/alice/hovercard"><img alt="@Bob"><img alt="@owner"> data-hovercard-url="/orgs/ALICE/hovercard" alt = "@nope")",
                  "Owner"),
              ElementsAre("alice", "Bob"));
}

}  // namespace
}  // namespace vestak::social
