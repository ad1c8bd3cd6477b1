/*
 * Runs one generation from start to end: it checks the options, loads the configuration if none
 * was given, opens the project root, resolves theme and project facts, and then produces the
 * static set, the live set and the README blocks in that order. Each step adds its rows to one
 * shared GenerateResult. What the sets wrote is gathered in readmeFacts, from which
 * updateProjectReadme decides which blocks to fill. Once the root is open, success and failure
 * both pass through one closing step.
 */
#include "internal/social/generate.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <optional>

#include "internal/config/load.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/rootfs.hpp"
#include "internal/platform/text.hpp"
#include "internal/social/live_set.hpp"
#include "internal/social/output_target.hpp"
#include "internal/social/project_assets.hpp"
#include "internal/social/readme_blocks.hpp"
#include "internal/social/root_files.hpp"
#include "internal/social/static_set.hpp"
#include "internal/social/tables.hpp"
#include "internal/social/theme.hpp"

namespace vestak::social {

using platform::Quote;

namespace {

// Carries what a run resolved and wrote to the README step. The statics and lives outcomes hold
// real answers only where staticRan or liveRan is true; otherwise they are default values.
struct readmeFacts {
  bool staticRan = false, liveRan = false;
  staticOutcome statics;
  liveOutcome lives;
  std::vector<ReadmeLinkEntry> links;
  std::optional<ReadmeCommunityEntry> community;
  std::vector<ReadmePackageEntry> packages;
  ProjectAssets assets;
  std::string revision;
  std::string host;
};

// Builds a request from the facts, formats the blocks and puts them between the markers of
// README.md. The result gets one row: skipped if there is no file, unchanged if the text would
// stay the same, updated otherwise. A failure adds no row.
Error updateProjectReadme(const platform::RootFS& root, const config::Config* cfg, const std::string& staticDir,
                          const std::string& owner, const std::string& repo, const readmeFacts& facts, bool dryRun,
                          GenerateResult& result) {
  auto readme = readRootRegularFile(root, "README.md", kCardFileCap);
  if (!readme.ok()) return Error::Wrap("reading README.md: ", readme.error());
  if (!readme->exists) {
    result.Assets.push_back(AssetResult{"README.md", AssetStatus::Skipped, "README.md not found"});
    return Error();
  }
  bool knownRepo = !owner.empty() && !repo.empty();
  // The live-assets branch exists only where the social workflow publishes
  // it, or where the caller names the revision that holds the cards.
  bool published = config::SocialEnabled(cfg) || !facts.revision.empty();
  ReadmeBlockRequest r;
  r.AssetDir = staticDir;
  r.Host = facts.host;
  r.WrittenAssetsOnly = !published;
  r.Owner = owner;
  r.Repo = repo;
  r.LiveBranch = config::EffectiveSocialLiveBranch(cfg);
  r.AssetRevision = facts.revision;
  r.Title = facts.assets.Title;
  if (facts.staticRan) {
    r.Header = config::EffectiveSocialReadmeHeader(cfg);
    r.HeaderLink = facts.assets.FooterURL;
    r.Links = facts.links;
    r.Packages = facts.packages;
    r.Demo = facts.statics.demoWritten;
    r.DemoImage = facts.statics.tooLargeDemo;
    r.Footer = facts.statics.footerWritten;
    if (staticSponsorsEnabled(cfg)) {
      r.Sponsors = true;
      r.SponsorsLink = resolveSponsorsURL(cfg, owner, facts.host);
    }
  }
  // A live run on its own passes the community entry only if it wrote that card.
  if (facts.lives.communityWritten || facts.staticRan) r.Community = facts.community;
  if (facts.liveRan) {
    r.Stats = config::EffectiveSocialReadmeStats(cfg);
    r.Stars = facts.lives.starsWritten;
    r.Contributors = facts.lives.contributorsWritten;
  } else if (facts.staticRan && knownRepo && published) {
    // A static run has no live outcome to go by, so it relies on the configuration, and only when
    // the repository is known and the cards are published. Otherwise these flags keep their
    // defaults and the live blocks already in the README stay as they are.
    r.Stats = config::EffectiveSocialReadmeStats(cfg);
    r.Stars = config::EffectiveSocialStarHistoryEnabled(cfg);
    r.Contributors = config::EffectiveSocialContributors(cfg);
  }
  readmeBlockTable blocks = FormatReadmeBlocks(r);
  // An empty entry clears the block, while a missing entry leaves its old text standing. This is
  // how an earlier contributors picture goes away when a live run wrote none.
  if (facts.liveRan && config::EffectiveSocialContributors(cfg) && !facts.lives.contributorsWritten) {
    blocks["contributors"] = "";
  }
  auto updated = UpdateReadmeMarkers(readme->bytes, blocks);
  if (!updated.ok()) return Error::Wrap("updating README.md social markers: ", updated.error());
  if (!updated->changed) {
    result.Assets.push_back(AssetResult{"README.md", AssetStatus::Unchanged, ""});
    return Error();
  }
  // Only the write depends on dryRun; the row below is the same either way, so a dry run reports
  // what a real one would do.
  if (!dryRun) {
    if (Error err = writeRootFileAtomic(root, "README.md", updated->text)) return Error::Wrap("writing README.md: ", err);
  }
  result.Assets.push_back(AssetResult{"README.md", AssetStatus::Updated, ""});
  return Error();
}

}  // namespace

// The options are checked before the configuration is read or the root is opened, so a wrong one
// costs no more than an lstat of the directory.
Result<GenerateResult> Generate(const LiveContext& ctx, const GenerateOptions& o) {
  GenerateResult result;
  result.DryRun = o.DryRun;
  std::string dir = std::string(platform::TrimUnicodeSpace(o.Dir));
  if (dir.empty()) dir = ".";
  struct stat st {};
  // lstat reports on a link itself, where stat would follow it and hide it from the check below.
  if (::lstat(dir.c_str(), &st) != 0) {
    return Error::Wrap("accessing project directory " + Quote(dir) + ": ",
                       Error::Make<platform::PathError>("lstat", dir, errno));
  }
  if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode)) {
    return Error::New("project directory " + Quote(dir) + " must be a regular directory, not a symlink");
  }
  std::string revision = std::string(platform::TrimUnicodeSpace(o.AssetsSHA));
  if (!revision.empty() && !RE2::FullMatch(revision, patterns().assetsSHA)) {
    return Error::New("invalid assets SHA " + Quote(o.AssetsSHA) + ": expected 7 to 64 hexadecimal characters");
  }
  // With neither flag the static set runs; with Live alone only the live set does; with both, both
  // do.
  bool runStatic = o.Static || !o.Live;
  std::string owner = std::string(platform::TrimUnicodeSpace(o.Owner)), repo = std::string(platform::TrimUnicodeSpace(o.Repo));
  if (o.Live) {
    if (!o.Fetcher) return Error::New("live social asset generation requires a LiveFetcher");
    if (owner.empty() || repo.empty()) return Error::New("live social asset generation requires repository owner and name");
  }
  // Keeps a loaded configuration alive for the whole call, since cfg then points into it. A
  // configuration passed in stays the caller's.
  std::optional<config::Config> loaded;
  const config::Config* cfg = o.Config;
  if (!cfg) {
    auto c = config::Load(dir);
    if (!c.ok()) return Error::Wrap("loading .vestak.yml: ", c.error());
    loaded = std::move(*c);
    cfg = &*loaded;
  }
  auto root = platform::RootFS::Open(dir);
  if (!root.ok()) return Error::Wrap("opening project root " + Quote(dir) + ": ", root.error());

  // Stays empty until the output target is open, so finish can also run after an earlier failure.
  std::function<Error()> closeOutside;
  // Joins the run's own error with those of closing, so a failed close fails a run that otherwise
  // went well. The output target is closed before the root.
  auto finish = [&](Error err) -> Error {
    std::vector<Error> errs = {std::move(err)};
    if (closeOutside) errs.push_back(closeOutside());
    errs.push_back(root->Close());
    return Join(std::move(errs));
  };
  // A lambda, so that each early return inside it still reaches finish.
  auto run = [&]() -> Error {
    auto pages = cleanRelativeDir(cfg->Pages && cfg->Pages->Path ? *cfg->Pages->Path : "");
    if (!pages.ok()) return pages.error();
    auto theme = ExtractTheme(&*root, *pages, cfg->Social ? &*cfg->Social : nullptr);
    if (!theme.ok()) return theme.error();
    std::string fullName = formatRepoFullName(owner, repo, dir);
    auto assets = ResolveProjectAssets(&*root, *pages, cfg, fullName, o.Host);
    if (!assets.ok()) return assets.error();
    auto target = openOutputTarget(*root, *pages, o.OutputDir, o.DryRun);
    if (!target.ok()) return target.error();
    closeOutside = target->close;
    readmeFacts facts;
    facts.assets = *assets;
    facts.revision = revision;
    facts.host = o.Host;
    facts.links = resolvePreferredLinks(cfg);
    facts.community = resolveCommunity(cfg, owner, repo, o.Host);
    // Worked out once and given to both sets, which have to agree on which of them draws the
    // community card.
    bool liveCommunity = isLiveCommunity(facts.community);
    facts.packages = resolvePackages(cfg, fullName, repo);
    if (runStatic) {
      staticRequest req;
      req.project = &*root;
      req.target = &target->target;
      req.pagesDir = *pages;
      req.cfg = cfg;
      req.links = facts.links;
      req.community = facts.community;
      req.theme = *theme;
      req.assets = *assets;
      req.liveCommunity = liveCommunity;
      req.live = o.Live;
      req.packages = facts.packages;
      req.dryRun = o.DryRun;
      auto s = generateStaticAssets(req, result);
      if (!s.ok()) return s.error();
      facts.statics = *s;
      facts.staticRan = true;
    }
    if (o.Live) {
      liveRequest req;
      req.target = &target->target;
      req.cfg = cfg;
      req.projectTitle = assets->Title;
      req.community = facts.community;
      req.liveCommunity = liveCommunity;
      req.dryRun = o.DryRun;
      req.theme = *theme;
      req.owner = owner;
      req.repo = repo;
      req.fetcher = o.Fetcher.get();
      auto l = generateLiveAssets(ctx, req, result);
      for (std::string& w : o.Fetcher->TakeWarnings()) result.Warnings.push_back(std::move(w));
      if (!l.ok()) return l.error();
      facts.lives = *l;
      facts.liveRan = true;
    }
    // Comes last because the blocks depend on what both sets wrote. If either set fails, the run
    // returns earlier and README.md is not touched.
    if (o.UpdateReadme) {
      return updateProjectReadme(*root, cfg, target->target.staticRelDir, owner, repo, facts, o.DryRun, result);
    }
    return Error();
  };
  if (Error err = finish(run())) return err;
  return result;
}

}  // namespace vestak::social
