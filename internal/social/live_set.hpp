/*
 * Declares the step that fetches, renders and writes the live cards, with the request it reads and
 * the outcome it returns.
 */
#pragma once
// The cards whose figures change over time: statistics, star history,
// contributors and the live community banner.

#include <optional>
#include <string>

#include "internal/config/config.hpp"
#include "internal/platform/error.hpp"
#include "internal/social/asset_result.hpp"
#include "internal/social/live_fetcher.hpp"
#include "internal/social/output_target.hpp"
#include "internal/social/static_set.hpp"

namespace vestak::social {

// Each flag stays false when its card is disabled or skipped.
struct liveOutcome {
  bool starsWritten = false;
  bool communityWritten = false;
  bool contributorsWritten = false;
};

// Holds borrowed pointers: target, cfg and fetcher must outlive the call that uses them.
struct liveRequest {
  const outputTarget* target = nullptr;
  const config::Config* cfg = nullptr;
  std::string projectTitle;
  std::optional<ReadmeCommunityEntry> community;
  bool liveCommunity = false;
  bool dryRun = false;
  Theme theme;
  std::string owner;
  std::string repo;
  LiveFetcher* fetcher = nullptr;
};

Result<liveOutcome> generateLiveAssets(const LiveContext& ctx, const liveRequest& req, GenerateResult& result);

}  // namespace vestak::social
