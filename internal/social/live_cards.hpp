#pragma once
// The live card renderers: statistics, the star history chart (or the star
// call-to-action in its place) and the contributors.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "internal/social/card_document.hpp"
#include "internal/social/live_fetcher.hpp"
#include "internal/social/palette.hpp"

namespace vestak::social {

cardPair RenderStats(const StatsData& stats, const Theme& theme);

/// The chart, or the call-to-action card while the history is empty, too
/// small or too short; always a pair.
cardPair RenderStarHistory(const std::vector<StarPoint>& points, int64_t minStars, int64_t minDays,
                           std::string_view title, std::string_view projectTitle, const Theme& theme);
cardPair renderStarCTAPair(std::string_view projectTitle, const Palette& dark, const Palette& light);

cardPair RenderContributors(std::string_view projectTitle, const std::vector<Contributor>& contributors,
                            int64_t total, const Theme& theme);

// Pieces exposed for their tests.
int64_t niceAxisMax(int64_t n);
std::string formatStarDateRange(sysTime first, sysTime last);

/// "Mon YYYY" of a UTC instant, as the statistics and star history cards show it.
std::string monthYear(sysTime t);

struct balloonPos {
  int cx = 0, cy = 0, row = 0;
  double duration = 0, delay = 0;
  int swayPx = 0;
  double swayDur = 0, swayDelay = 0;
  std::string swayDir;
};
std::vector<balloonPos> layoutContributorBalloons(const std::vector<Contributor>& contributors);
balloonPos contributorBalloonTiming(std::string_view login, int index, int count);
std::string contributorInitials(std::string_view login);

}  // namespace vestak::social
