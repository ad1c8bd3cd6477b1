/*
 * Produces the cards in a fixed order: statistics, star history, contributors, community banner.
 * For each enabled card the figures come from the request's fetcher, are rendered as a dark and a
 * light image and go to writeSVGPair, which adds to the shared GenerateResult. The first error
 * ends the run, so earlier cards keep their files and entries while later ones are not tried.
 */
#include "internal/social/live_set.hpp"

#include "internal/social/cards.hpp"
#include "internal/social/community_links.hpp"
#include "internal/social/live_cards.hpp"

namespace vestak::social {

// The request's target and fetcher must be set, as they are dereferenced without a check. A dry
// run still fetches and renders; `dryRun` only reaches the writing step.
Result<liveOutcome> generateLiveAssets(const LiveContext& ctx, const liveRequest& req, GenerateResult& result) {
  const config::Config* cfg = req.cfg;
  LiveFetcher& f = *req.fetcher;
  liveOutcome out;
  if (config::EffectiveSocialReadmeStats(cfg)) {
    auto stats = f.FetchRepoStats(ctx, req.owner, req.repo);
    if (!stats.ok()) return stats.error();
    cardPair pair = RenderStats(*stats, req.theme);
    if (Error err = writeSVGPair(*req.target, "stats", pair.dark, pair.light, req.dryRun, result)) return err;
  }
  if (config::EffectiveSocialStarHistoryEnabled(cfg)) {
    auto points = f.FetchStarHistory(ctx, req.owner, req.repo);
    if (!points.ok()) return points.error();
    cardPair pair = RenderStarHistory(*points, config::EffectiveSocialStarHistoryMinStars(cfg),
                                      config::EffectiveSocialStarHistoryMinDays(cfg), "Star History", req.projectTitle,
                                      req.theme);
    if (Error err = writeSVGPair(*req.target, "stars", pair.dark, pair.light, req.dryRun, result)) return err;
    // Set after a dry run or an unchanged file too: it says that the card belongs to the set, not
    // that bytes reached the disk.
    out.starsWritten = true;
  }
  if (config::EffectiveSocialContributors(cfg)) {
    auto people = f.FetchContributors(ctx, req.owner, req.repo);
    if (!people.ok()) return people.error();
    // Without people no card is rendered. Both file names are recorded as skipped, and the flag
    // stays false.
    if (people->contributors.empty()) {
      recordSkippedPair(*req.target, "contributors", "no human contributors found", result);
    } else {
      cardPair pair = RenderContributors(req.projectTitle, people->contributors, people->total, req.theme);
      if (Error err = writeSVGPair(*req.target, "contributors", pair.dark, pair.light, req.dryRun, result)) return err;
      out.contributorsWritten = true;
    }
  }
  if (req.community && req.liveCommunity) {
    CommunityBannerOptions o;
    o.Platform = req.community->Platform;
    o.Theme = req.theme;
    const std::string& url = req.community->URL;
    if (o.Platform == "forum") {
      if (!url.empty()) {
        countFound users = f.FetchDiscourseStats(ctx, url);
        // A figure that was not found leaves the option at its default, and the banner is still
        // rendered without it.
        if (users.found) o.Members = users.count;
      }
    } else if (o.Platform == "discord") {
      std::string code = ExtractDiscordInviteCode(url);
      if (!code.empty()) {
        discordCounts counts = f.FetchDiscordInvite(ctx, code);
        if (counts.found) {
          o.Online = counts.online;
          o.Members = counts.members;
        }
      }
    } else if (o.Platform == "telegram") {
      if (!url.empty()) {
        countFound members = f.FetchTelegramMembers(ctx, url);
        if (members.found) o.Members = members.count;
      }
    } else if (o.Platform == "discussions") {
      // Unlike the other platforms' figures, this one comes from GitHub and can fail, which ends
      // the run.
      auto count = f.FetchDiscussionsCount(ctx, req.owner, req.repo);
      if (!count.ok()) return count.error();
      o.Discussions = *count;
    }
    auto pair = RenderCommunityBanner(o);
    if (!pair.ok()) return Error::Wrap("rendering live community SVG: ", pair.error());
    if (Error err = writeSVGPair(*req.target, "community", pair->dark, pair->light, req.dryRun, result)) return err;
    out.communityWritten = true;
  }
  return out;
}

}  // namespace vestak::social
