/*
 * Pins the output of the statistics, star history and contributors cards by searching the SVG text
 * for exact fragments, and checks their layout and formatting helpers directly. A shift in
 * coordinates, wording or attribute order in a renderer therefore shows up as a failed match. The
 * last test instead writes complete cards out as artefacts and passes them to a rendering check.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/social/card_checks_test_support.hpp"
#include "internal/social/card_drawing.hpp"
#include "internal/social/live_cards.hpp"

namespace vestak::social {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Midnight UTC unless an hour is given; the hour lets a test place an instant just short of a
// whole day.
sysTime day(int y, unsigned m, unsigned d, int hour = 0) {
  return sysTime(std::chrono::sys_days(std::chrono::year(y) / m / d)) + std::chrono::hours(hour);
}

TEST(StatsCardTest, ColumnsAndValues) {
  cardPair zero = RenderStats(StatsData{}, DefaultTheme());
  EXPECT_THAT(zero.dark, HasSubstr(R"~(<circle class="s-dot d0" cx="78" cy="30" r="3" fill="#01aaff"/><text x="88" y="34" class="s-label">COMMITS</text><text x="105" y="67" text-anchor="middle" class="s-val-mono">0</text>)~"));
  EXPECT_THAT(zero.dark, HasSubstr("class=\"s-val-sans\">0 open \u00b7 0 closed</text>"));
  EXPECT_THAT(zero.dark, HasSubstr(R"~(<text x="487" y="34" class="s-label">PULL REQUESTS</text><text x="525" y="67" text-anchor="middle" class="s-val-sans">0 merged · 0 open</text>)~"));
  EXPECT_THAT(zero.dark, HasSubstr(R"~(<text x="704" y="34" class="s-label">ESTABLISHED</text><text x="735" y="67" text-anchor="middle" class="s-val-sans">—</text>)~"));
  // The fields run commits, open issues, closed issues, open and merged pull requests, creation
  // date. The -3 open issues must come out as 0, and 1234567 commits as 1.2M.
  StatsData s{1234567, -3, 12345, 1, 2, day(2021, 1, 1, 3)};
  cardPair r = RenderStats(s, DefaultTheme());
  EXPECT_THAT(r.dark, HasSubstr(">1.2M</text>"));
  EXPECT_THAT(r.dark, HasSubstr(">0 open \u00b7 12,345 closed</text>"));
  EXPECT_THAT(r.dark, HasSubstr(">2 merged \u00b7 1 open</text>"));
  EXPECT_THAT(r.dark, HasSubstr(">Jan 2021</text>"));
}

TEST(StarHistoryCardTest, AxisMaximum) {
  struct Case {
    int64_t n, want;
  };
  // Every expected maximum divides by four. A count may sit on the top line, as 12 and 40 do, yet
  // 100 is raised to 120.
  for (Case c : {Case{-3, 4}, {3, 4}, {5, 8}, {9, 12}, {12, 12}, {25, 32}, {40, 40}, {50, 52}, {99, 100}, {100, 120},
                 {1000, 1200}, {1000000, 1200000}}) {
    EXPECT_EQ(niceAxisMax(c.n), c.want) << c.n;
  }
  EXPECT_EQ(formatStarDateRange(day(2024, 3, 1), day(2024, 3, 30)), "Mar 2024");
  EXPECT_EQ(formatStarDateRange(day(2023, 12, 30), day(2024, 3, 1)), "Dec 2023 - Mar 2024");
}

TEST(StarHistoryCardTest, ThresholdsChooseChartOrCallToAction) {
  Theme t = DefaultTheme();
  auto isChart = [&](const std::vector<StarPoint>& pts, int64_t minStars, int64_t minDays) {
    return RenderStarHistory(pts, minStars, minDays, "Star History", "My Project", t).dark.find("star-race") !=
           std::string::npos;
  };
  std::vector<StarPoint> pts = {{day(2024, 1, 1), 30}, {day(2024, 1, 31), 24}};
  EXPECT_FALSE(isChart(pts, 25, 30));  // the last count decides
  pts.back().Stars = 25;
  EXPECT_TRUE(isChart(pts, 25, 30));
  pts.back().Date = day(2024, 1, 30, 23);
  EXPECT_FALSE(isChart(pts, 25, 30));  // 29 days and 23 hours
  // An empty history gives no chart even with both minimums at zero, whereas a single point
  // spanning no time does.
  EXPECT_FALSE(isChart({}, 0, 0));
  EXPECT_TRUE(isChart({{day(2024, 1, 1), 3}}, 0, 0));

  cardPair cta = RenderStarHistory({}, 25, 30, "Star History", "My Project", t);
  EXPECT_THAT(cta.dark, HasSubstr("aria-label=\"Star My Project on GitHub\""));
  EXPECT_THAT(cta.dark, HasSubstr(R"~(<g transform="translate(644, 45) scale(0.75)" fill="#facc15">)~"));
  EXPECT_THAT(cta.dark, HasSubstr(R"~(<text x="668" y="59" class="st-cta">Star on GitHub</text>)~"));
  EXPECT_THAT(cta.light, HasSubstr("fill=\"#ca8a04\""));
  EXPECT_THAT(RenderStarHistory({}, 25, 30, "", "  ", t).dark, HasSubstr("<title>Star this repository on GitHub</title>"));
}

TEST(StarHistoryCardTest, ChartGeometry) {
  Theme t = DefaultTheme();
  // A single point is stretched to a flat line from x=64 to 804. Three stars give an axis top of
  // 4, and 108.5 is 236 - 3/4 x 170, for a baseline at 236 and a plot 170 high. The blank title
  // falls back to Star History.
  cardPair one = RenderStarHistory({{day(2024, 4, 5), 3}}, 0, 0, "  ", "p", t);
  EXPECT_THAT(one.dark, HasSubstr("aria-label=\"Star History\"><title>Star History: 3 stars</title>"));
  EXPECT_THAT(one.dark, HasSubstr(R"~(class="sh-line" d="M 64.0 108.5 L 804.0 108.5")~"));
  EXPECT_THAT(one.dark, HasSubstr(R"~(<text x="64.0" y="258" text-anchor="start" class="sh-axis">05 Apr</text><text x="804.0" y="258" text-anchor="end" class="sh-axis">05 Apr</text>)~"));
  EXPECT_THAT(one.dark, HasSubstr(">Apr 2024</text>"));
  EXPECT_THAT(one.dark, HasSubstr(R"~(<text x="54" y="70.0" text-anchor="end" class="sh-axis">4</text>)~"));
  // The pill is anchored on the right: 698 + 106 here and 676 + 128 below both end at 804, the
  // right edge of the plot.
  EXPECT_THAT(one.dark, HasSubstr(R"~(<rect x="698" y="18" width="106")~"));
  EXPECT_THAT(one.dark, HasSubstr("stop-opacity=\"0.30\""));
  EXPECT_THAT(one.light, HasSubstr("stop-opacity=\"0.24\""));

  // The points arrive newest first, and the reversed list must give an identical dark card, so the
  // renderer cannot rely on its caller's order.
  std::vector<StarPoint> newestFirst = {{day(2024, 6, 1), 1234}, {day(2024, 3, 1), 600}, {day(2024, 1, 1), 10}};
  std::vector<StarPoint> oldestFirst(newestFirst.rbegin(), newestFirst.rend());
  cardPair a = RenderStarHistory(newestFirst, 0, 0, "Star History", "p", t);
  EXPECT_EQ(a.dark, RenderStarHistory(oldestFirst, 0, 0, "Star History", "p", t).dark);
  EXPECT_THAT(a.dark, HasSubstr(R"~(<rect x="676" y="18" width="128")~"));
  EXPECT_THAT(a.dark, HasSubstr(" Q "));
  EXPECT_THAT(a.dark, HasSubstr(" L 804.0 236.0 L 64.0 236.0 Z"));
  EXPECT_THAT(a.dark, HasSubstr(">Jan 2024</text>"));  // 152 days: month and year
  EXPECT_THAT(a.dark, HasSubstr("@media (prefers-reduced-motion: reduce) { * { animation: none !important; } .sh-collapse"));
}

TEST(ContributorsCardTest, LayoutTimingAndInitials) {
  auto people = [](int n) {
    std::vector<Contributor> c;
    for (int i = 0; i < n; ++i) c.push_back({"dev" + std::to_string(i), ""});
    return c;
  };
  auto centres = [](const std::vector<balloonPos>& b) {
    std::vector<std::pair<int, int>> out;
    for (const auto& p : b) out.emplace_back(p.cx, p.cy);
    return out;
  };
  // Five people fit one row, 56 apart around x=626. A sixth splits them into two rows of three,
  // the lower one shifted 10 to the right.
  EXPECT_EQ(centres(layoutContributorBalloons(people(5))),
            (std::vector<std::pair<int, int>>{{514, 75}, {570, 75}, {626, 75}, {682, 75}, {738, 75}}));
  EXPECT_EQ(centres(layoutContributorBalloons(people(6))),
            (std::vector<std::pair<int, int>>{{570, 48}, {626, 48}, {682, 48}, {580, 102}, {636, 102}, {692, 102}}));
  auto thirteen = layoutContributorBalloons(people(13));
  EXPECT_EQ(thirteen[5].cx, 561);
  EXPECT_EQ(thirteen[12].cx, 701);
  auto twenty = layoutContributorBalloons(people(20));
  EXPECT_EQ(twenty[7].cx, 476);
  EXPECT_EQ(twenty[19].cx, 751);

  // Timing is worked out from the login, index and count without randomness, so these figures are
  // repeatable; a change to the formula moves them.
  balloonPos o = contributorBalloonTiming("octocat", 0, 1);
  EXPECT_EQ(formatOneDecimal(o.duration), "14.4");
  EXPECT_EQ(formatOneDecimal(o.delay), "-1.4");
  EXPECT_EQ(o.swayPx, 16);
  EXPECT_EQ(formatOneDecimal(o.swayDur), "4.3");
  EXPECT_EQ(formatOneDecimal(o.swayDelay), "-2.6");
  EXPECT_EQ(o.swayDir, "l");
  balloonPos second = contributorBalloonTiming("OctoCat", 1, 2);
  EXPECT_EQ(formatOneDecimal(second.duration), "13.1");
  EXPECT_EQ(formatOneDecimal(second.delay), "-6.6");
  EXPECT_EQ(second.swayPx, 15);

  // Two parts give their first letters, a single part its first two. A leading separator counts as
  // a character, blank gives a question mark, and é is uppercased as a whole character rather than
  // as bytes.
  for (auto [login, want] : {std::pair{"octo-cat", "OC"}, {"alice", "AL"}, {"x", "X"}, {"a.b.c", "AB"}, {"-ab", "-A"},
                             {"  ", "?"}, {"élan", "ÉL"}}) {
    EXPECT_EQ(contributorInitials(login), want) << login;
  }
}

TEST(ContributorsCardTest, CountsAndPills) {
  Theme t = DefaultTheme();
  // A total of 0 is below the three people passed in, and the card counts those three instead.
  cardPair three = RenderContributors("Vestak", {{"a", ""}, {"b", ""}, {"c", ""}}, 0, t);
  EXPECT_THAT(three.dark, HasSubstr("<title>Thank you to our contributors (3 contributors)</title>"));
  EXPECT_THAT(three.dark, Not(HasSubstr("cb-more\">")));
  EXPECT_THAT(three.dark, HasSubstr(R"~(<text x="28" y="48" class="cb-title">)~"));
  EXPECT_THAT(three.dark, HasSubstr(R"~(<rect x="28" y="98" width="151")~"));
  std::vector<Contributor> twenty;
  // Thirty entries meet a total of 25: twenty faces are drawn, cb-f0 to cb-f19, and the remainder
  // is 25 - 20 = 5, taken from the total rather than the list. The SVG data addresses must be left
  // out, the PNG kept.
  for (int i = 0; i < 30; ++i) twenty.push_back({"user" + std::to_string(i), i == 0 ? "data:image/png;base64,iVBORw0KGgo=" : "data:image/svg+xml;base64,PHN2Zz4="});
  cardPair many = RenderContributors("A project title long enough to wrap the subtitle onto a second line", twenty, 25, t);
  EXPECT_THAT(many.dark, HasSubstr(">25 contributors</text>"));
  EXPECT_THAT(many.dark, HasSubstr(">+5 more</text>"));
  // The wrapped subtitle moves the title up from 48 to 42 and the pill down from 98 to 104.
  EXPECT_THAT(many.dark, HasSubstr(R"~(<text x="28" y="42" class="cb-title">)~"));
  EXPECT_THAT(many.dark, HasSubstr(R"~(<rect x="28" y="104")~"));
  EXPECT_THAT(many.dark, HasSubstr("cb-f19"));
  EXPECT_THAT(many.dark, Not(HasSubstr("cb-f20")));
  EXPECT_THAT(many.dark, HasSubstr("href=\"data:image/png;base64,iVBORw0KGgo=\""));
  EXPECT_THAT(many.dark, Not(HasSubstr("svg+xml")));
  EXPECT_THAT(RenderContributors("", {{"solo", ""}}, 1, t).dark, HasSubstr(">1 contributor</text>"));
}

TEST(LiveCardsTest, RenderCleanly) {
  Theme t = DefaultTheme();
  std::vector<StarPoint> pts;
  // The forty points reach 351 days and 4573 stars, past both minimums.
  for (int i = 0; i < 40; ++i) pts.push_back({day(2024, 1, 1) + std::chrono::days(i * 9), 10 + i * i * 3});
  std::vector<Contributor> people;
  for (int i = 0; i < 17; ++i) people.push_back({"contributor-" + std::to_string(i), ""});
  const std::pair<const char*, cardPair> cards[] = {
      {"stats", RenderStats(StatsData{4321, 12, 340, 5, 678, day(2019, 7, 1)}, t)},
      {"stars", RenderStarHistory(pts, 25, 30, "Star History", "Vestak", t)},
      {"stars-cta", RenderStarHistory({}, 25, 30, "Star History", "Vestak", t)},
      {"contributors", RenderContributors("Vestak", people, 17, t)},
  };
  for (const auto& [name, pair] : cards) {
    testing::expectRenders(testing::writeArtefact("live", std::string(name) + "-dark.svg", pair.dark));
    testing::expectRenders(testing::writeArtefact("live", std::string(name) + "-light.svg", pair.light));
  }
}

}  // namespace
}  // namespace vestak::social
