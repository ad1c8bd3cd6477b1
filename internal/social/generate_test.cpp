/*
 * Runs Generate on a temporary project with a fake fetcher in place of the network and checks the
 * rows, the files and the order of the fetcher's calls. The fixture writes a small configuration
 * with a Discord link, and its run helper fills in the project directory. Several tests call run
 * more than once on the same directory, and the later calls build on the files left by the earlier
 * ones.
 */
#include <unistd.h>

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/social/asset_result_testing.hpp"
#include "internal/social/generate.hpp"
#include "internal/social/readme_blocks.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::social {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// A fetcher with canned figures that records what it was asked.
class fakeFetcher : public LiveFetcher {
 public:
  // The order matters as much as the entries, because tests compare the whole list. The Discourse,
  // sponsors and Telegram methods add nothing to it.
  std::vector<std::string> calls;
  std::vector<Contributor> people = {{"alice", ""}, {"bob", ""}};
  // Once set, FetchRepoStats still records its call and then returns this error.
  Error statsError;

  Result<contributorsAnswer> FetchContributors(const LiveContext&, std::string_view, std::string_view) override {
    calls.push_back("contributors");
    return contributorsAnswer{people, static_cast<int64_t>(people.size())};
  }
  // The invite code is recorded, which shows that it was taken from the link in the configuration.
  // The 3 comes back as "3 online" on the community card.
  discordCounts FetchDiscordInvite(const LiveContext&, std::string_view code) override {
    calls.push_back("discord " + std::string(code));
    return {3, 40, true};
  }
  countFound FetchDiscourseStats(const LiveContext&, std::string_view) override { return {}; }
  Result<int64_t> FetchDiscussionsCount(const LiveContext&, std::string_view, std::string_view) override {
    calls.push_back("discussions");
    return int64_t(7);
  }
  // Owner and repository are recorded as received, so blanks left around either would show up in
  // the list.
  Result<StatsData> FetchRepoStats(const LiveContext&, std::string_view owner, std::string_view repo) override {
    calls.push_back("stats " + std::string(owner) + "/" + std::string(repo));
    if (statsError) return statsError;
    return StatsData{10, 1, 2, 3, 4, std::nullopt};
  }
  Result<SponsorsData> FetchSponsors(const LiveContext&, std::string_view) override { return SponsorsData{}; }
  Result<std::vector<StarPoint>> FetchStarHistory(const LiveContext&, std::string_view, std::string_view) override {
    calls.push_back("stars");
    return std::vector<StarPoint>{};
  }
  countFound FetchTelegramMembers(const LiveContext&, std::string_view) override { return {}; }
  std::vector<std::string> TakeWarnings() override { return {"a figure was capped"}; }
};

class GenerateTest : public ::testing::Test {
 protected:
  // The Discord link is what makes the community card a live one in these tests.
  void SetUp() override { dir_.WriteFile(".vestak.yml", "pages:\n  links:\n    discord: https://discord.gg/vestak\n"); }

  Result<GenerateResult> run(GenerateOptions o) {
    if (o.Dir.empty()) o.Dir = dir_.path();
    return Generate(LiveContext::Background(), o);
  }
  // Reduces each row to file name and status, such as "hero-dark.svg created", dropping the
  // directory and the detail text.
  static std::vector<std::string> rows(const GenerateResult& r) {
    std::vector<std::string> out;
    for (const auto& a : r.Assets)
      out.push_back(std::filesystem::path(a.Path).filename().string() + " " + std::string(word(a.Status)));
    return out;
  }

  testsupport::TempDir dir_;
  std::shared_ptr<fakeFetcher> fetcher_ = std::make_shared<fakeFetcher>();
};

// The directory has no configuration, so a run that got as far as loading it would report that
// instead. Each message seen here therefore proves that its check comes earlier.
TEST_F(GenerateTest, OptionsAreCheckedBeforeAnythingIsRead) {
  testsupport::TempDir empty;  // no .vestak.yml at all
  GenerateOptions o;
  o.Dir = empty.path();
  o.Live = true;
  EXPECT_EQ(Generate(LiveContext::Background(), o).error().Message(), "live social asset generation requires a LiveFetcher");
  o.Fetcher = fetcher_;
  // An owner made of blanks is trimmed to nothing and counts as missing.
  o.Owner = "  ";
  o.Repo = "r";
  EXPECT_EQ(Generate(LiveContext::Background(), o).error().Message(),
            "live social asset generation requires repository owner and name");
  // Starts afresh because Live with a blank owner would end the accepted SHA case below before it
  // reached the configuration.
  o = GenerateOptions{};
  o.Dir = empty.path();
  // The first has six characters, one below the minimum; the other two contain a letter past f.
  for (const char* bad : {"abcdef", "abcdefg1234567890123456789012345678901234567890123456789012345678",
                          "abcdefz"}) {
    o.AssetsSHA = bad;
    EXPECT_EQ(Generate(LiveContext::Background(), o).error().Message(),
              std::string("invalid assets SHA \"") + bad + "\": expected 7 to 64 hexadecimal characters");
  }
  // Seven hexadecimal digits pass once the blanks are trimmed, so the run goes on and fails at the
  // missing configuration.
  o.AssetsSHA = "  abcdef0  ";
  EXPECT_THAT(Generate(LiveContext::Background(), o).error().Message(), ::testing::StartsWith("loading .vestak.yml: "));
  // The link leads to a proper project directory, so the refusal can only be about the link.
  ASSERT_EQ(::symlink(dir_.path().c_str(), empty.Join("link").c_str()), 0);
  o.Dir = empty.Join("link");
  EXPECT_EQ(Generate(LiveContext::Background(), o).error().Message(),
            "project directory \"" + empty.Join("link") + "\" must be a regular directory, not a symlink");
}

TEST_F(GenerateTest, BothSetsInOrderWithTheLiveCommunityOnce) {
  GenerateOptions o;
  o.Static = o.Live = true;
  o.Owner = " octo ";
  o.Repo = "hello";
  o.Fetcher = fetcher_;
  auto r = run(o);
  ASSERT_TRUE(r.ok()) << r.error().Message();
  // Static cards come before live ones and dark before light. The community card appears once, at
  // the end among the live cards, although both sets ran.
  EXPECT_THAT(rows(*r), ElementsAre("hero-dark.svg created", "hero-light.svg created", "footer-dark.svg created",
                                    "footer-light.svg created", "stats-dark.svg created", "stats-light.svg created",
                                    "stars-dark.svg created", "stars-light.svg created", "contributors-dark.svg created",
                                    "contributors-light.svg created", "community-dark.svg created",
                                    "community-light.svg created"));
  EXPECT_THAT(fetcher_->calls, ElementsAre("stats octo/hello", "stars", "contributors", "discord vestak"));
  EXPECT_THAT(r->Warnings, ElementsAre("a figure was capped"));
  EXPECT_THAT(dir_.ReadFile("pages/social/community-dark.svg"), HasSubstr("3 online"));
  EXPECT_THAT(dir_.ReadFile("pages/social/stars-dark.svg"), HasSubstr("Star Hello on GitHub"));

  // --live alone: only the live set.
  o.Static = false;
  // The same figures produce the same text, so the files from the first run count as unchanged.
  // The 8 rows are four live cards in two variants.
  auto live = run(o);
  ASSERT_TRUE(live.ok());
  EXPECT_EQ(rows(*live)[0], "stats-dark.svg unchanged");
  EXPECT_EQ(live->Assets.size(), 8u);
}

TEST_F(GenerateTest, DryRunReportsTheSameRowsAndWritesNothing) {
  // The empty footer markers give the README step something to change, so its last row can be
  // "updated".
  dir_.WriteFile("README.md", "# X\n" + MarkerStart("footer") + "\n" + MarkerEnd("footer") + "\n");
  GenerateOptions o;
  o.DryRun = true;
  o.UpdateReadme = true;
  auto dry = run(o);
  ASSERT_TRUE(dry.ok()) << dry.error().Message();
  EXPECT_TRUE(dry->DryRun);
  // Not even the output directory may be created.
  EXPECT_FALSE(std::filesystem::exists(dir_.Join("pages")));
  EXPECT_EQ(dir_.ReadFile("README.md"), "# X\n" + MarkerStart("footer") + "\n" + MarkerEnd("footer") + "\n");
  o.DryRun = false;
  auto real = run(o);
  ASSERT_TRUE(real.ok()) << real.error().Message();
  // Equal rows also confirm that the dry run left no cards behind, as the real run would then
  // report them as unchanged instead of created.
  EXPECT_EQ(rows(*dry), rows(*real));
  EXPECT_EQ(rows(*real).back(), "README.md updated");
  EXPECT_THAT(dir_.ReadFile("README.md"), HasSubstr("pages/social/footer-dark.svg"));
  // A further run on the finished project must change nothing, README.md included.
  auto again = run(o);
  ASSERT_TRUE(again.ok());
  for (const auto& a : again->Assets) EXPECT_EQ(a.Status, "unchanged") << a.Path;
}

TEST_F(GenerateTest, ReadmeStepCases) {
  GenerateOptions o;
  o.UpdateReadme = true;
  // The missing README does not fail the run; it is reported in a row after those of the cards.
  auto missing = run(o);
  ASSERT_TRUE(missing.ok());
  EXPECT_EQ(missing->Assets.back(), (AssetResult{"README.md", AssetStatus::Skipped, "README.md not found"}));

  // Without a remote a static run leaves the live blocks alone.
  std::string readme = "# X\n" + MarkerStart("stats") + "\nold stats\n" + MarkerEnd("stats") + "\n" +
                       MarkerStart("contributors") + "\nold people\n" + MarkerEnd("contributors") + "\n";
  // This README has markers for live blocks only, so the cards of a static run have nowhere to go
  // and the whole file must stay as it is.
  dir_.WriteFile("README.md", readme);
  auto statics = run(o);
  ASSERT_TRUE(statics.ok());
  EXPECT_EQ(statics->Assets.back().Status, "unchanged");
  EXPECT_EQ(dir_.ReadFile("README.md"), readme);

  // A live run without human contributors empties their block.
  fetcher_->people.clear();
  // Static is still false, so from here on only the live set runs.
  o.Live = true;
  o.Owner = "octo";
  o.Repo = "hello";
  o.Fetcher = fetcher_;
  auto live = run(o);
  ASSERT_TRUE(live.ok()) << live.error().Message();
  EXPECT_THAT(rows(*live), ::testing::Contains("contributors-dark.svg skipped"));
  std::string text = dir_.ReadFile("README.md");
  EXPECT_THAT(text, HasSubstr(MarkerStart("contributors") + "\n" + MarkerEnd("contributors")));
  // Nothing publishes the live asset branch: the pictures are the cards
  // the run wrote.
  EXPECT_THAT(text, HasSubstr("srcset=\"pages/social/stats-dark.svg\""));
  EXPECT_THAT(text, Not(HasSubstr("raw.githubusercontent.com")));

  // Published (here at a named revision): the pictures are on the branch.
  o.AssetsSHA = "abc1234";
  ASSERT_TRUE(run(o).ok());
  EXPECT_THAT(dir_.ReadFile("README.md"), HasSubstr("raw.githubusercontent.com/octo/hello/abc1234/stats-dark.svg"));
}

TEST_F(GenerateTest, AFailingLiveReadStopsTheRun) {
  fetcher_->statsError = Error::New("fetching repository stats for octo/hello: boom");
  GenerateOptions o;
  o.Live = true;
  o.Owner = "octo";
  o.Repo = "hello";
  o.Fetcher = fetcher_;
  auto r = run(o);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().Message(), "fetching repository stats for octo/hello: boom");
  // The stats are read first, so a single call shows that the stars and the contributors were no
  // longer asked for.
  EXPECT_THAT(fetcher_->calls, ElementsAre("stats octo/hello"));
}

}  // namespace
}  // namespace vestak::social
