/*
 * Runs the social asset command from progress start to printed report. Run settles the project
 * directory, reads its repository context, picks a live fetcher when one is needed, and hands
 * everything to the generator. The results then become both plain text and a document, which are
 * printed under the same output policy that drives the progress display. Any error on the way goes
 * through one local helper, so the progress display is stopped before the error is returned.
 */
#include <filesystem>

#include "cmd/vestak/commands.hpp"
#include "internal/gh/auth.hpp"
#include "internal/gh/repo.hpp"
#include "internal/output/document.hpp"
#include "internal/output/progress.hpp"
#include "internal/social/generate.hpp"
#include "internal/social/live_fetcher.hpp"
#include "internal/social/static_set.hpp"

namespace vestak::cmd {

namespace {

constexpr const char* kSocialStage = "social";
constexpr const char* kSocialStart = "Generating social assets";
constexpr const char* kSocialDone = "Social assets generated";

vestak::output::StageEvent socialEvent(const char* label, std::string_view phase, Error err = Error()) {
  vestak::output::StageEvent e;
  e.ID = kSocialStage;
  e.Label = label;
  e.Phase = std::string(phase);
  e.Err = std::move(err);
  return e;
}

}  // namespace

/// The plain text and the document of a social run.
std::pair<std::string, vestak::output::Document> formatSocialReport(const std::string& context, bool dryRun,
                                                                     const std::vector<social::AssetResult>& assets) {
  namespace out = vestak::output;
  std::string plain;
  out::Document doc;
  doc.Command = "social";
  doc.Context = context;
  for (const social::AssetResult& a : assets) {
    out::Item item;
    item.Domain = "Social";
    item.Name = a.Path;
    item.Provenance = a.Path;
    // In a dry run, creations and updates both get the outcome Alteration, and only Action tells
    // them apart. For path a.svg the text is "would create a.svg" in a dry run and "created a.svg"
    // otherwise.
    if (a.Status == social::AssetStatus::Created) {
      plain += (dryRun ? "would create " : "created ") + a.Path + "\n";
      item.Action = "create";
      item.Outcome = dryRun ? out::Outcome::Alteration : out::Outcome::Created;
    } else if (a.Status == social::AssetStatus::Updated) {
      plain += (dryRun ? "would update " : "updated ") + a.Path + "\n";
      item.Action = "update";
      item.Outcome = dryRun ? out::Outcome::Alteration : out::Outcome::Applied;
    } else if (a.Status == social::AssetStatus::Unchanged) {
      plain += "unchanged " + a.Path + "\n";
      item.Action = std::string(social::word(a.Status));
      item.Outcome = out::Outcome::AlreadyMatches;
    } else if (a.Status == social::AssetStatus::Skipped) {
      // The parentheses appear only with a reason: "skipped a.svg (too old)", but plain "skipped
      // a.svg" when Reason is empty.
      plain += "skipped " + a.Path + (a.Reason.empty() ? "" : " (" + a.Reason + ")") + "\n";
      item.Action = std::string(social::word(a.Status));
      item.Outcome = out::Outcome::Excluded;
      item.Reason = a.Reason;
    } else {
      // A status not handled above adds neither a text line nor an item, which keeps the two forms
      // in step.
      continue;
    }
    doc.Items.push_back(std::move(item));
  }
  // Counted after the loop because the summary is derived from the finished items.
  doc.Summary = out::Count(doc.Items);
  return {plain, doc};
}

Error SocialCmd::Run() {
  vestak::output::Policy policy = PolicyOrDefault();
  vestak::output::Progress progress = vestak::output::StartProgress(policy);
  // Reports the error under the start label, stops the display and hands the same error back, so
  // callers can write `return fail(err)`.
  auto fail = [&](Error err) {
    progress.Observe(socialEvent(kSocialStart, vestak::output::kPhaseError, err));
    progress.Stop();
    return err;
  };
  progress.Observe(socialEvent(kSocialStart, vestak::output::kPhaseStart));

  std::string projectDir = dir;
  if (projectDir.empty()) {
    // The error_code overload reports a failed lookup through ec instead of throwing.
    std::error_code ec;
    std::filesystem::path cwd = std::filesystem::current_path(ec);
    if (ec) return fail(Error::New("getting working directory: " + ec.message()));
    projectDir = cwd.string();
  }
  auto repo = gh::RepoContextAt(projectDir);
  if (!repo.ok()) return fail(repo.error());

  std::shared_ptr<social::LiveFetcher> live = fetcher;
  // A fetcher that is already set is used as it is, skipping the host, login and remote checks.
  // Without Live no fetcher is built.
  if (Live && !live) {
    if (Error err = gh::CheckRemoteHost(*repo)) return fail(err);
    if (Error err = gh::CheckAuth(repo->host)) return fail(err);
    if (!repo->found) {
      return fail(Error::New("vestak social --live requires a GitHub git remote to identify the repository"));
    }
    auto built = social::NewGitHubLiveFetcher(repo->host);
    if (!built.ok()) return fail(built.error());
    live = *built;
  }

  social::GenerateOptions options;
  options.Dir = projectDir;
  options.Static = Static;
  options.Live = Live;
  options.DryRun = DryRun;
  options.OutputDir = OutputDir;
  options.UpdateReadme = UpdateReadme;
  options.AssetsSHA = AssetsSHA;
  // A project without a recognised repository is still accepted here; the three identity fields
  // then keep their defaults.
  if (repo->found) {
    options.Host = repo->host;
    options.Owner = repo->owner;
    options.Repo = repo->name;
  }
  options.Fetcher = live;
  auto result = social::Generate(social::LiveContext::Background(), options);
  if (!result.ok()) return fail(result.error());
  // Warnings go through the progress object's writer while it is still running, hence before the
  // completion event and Stop. A failed write is ignored.
  for (const std::string& w : result->Warnings) {
    static_cast<void>(progress.WarningWriter(Stderr()).Write("warning: " + w + "\n"));
  }
  progress.Observe(socialEvent(kSocialDone, vestak::output::kPhaseComplete));
  progress.Stop();

  // The context reads owner/name for a found repository; otherwise it is formed from the project
  // directory alone.
  std::string context = repo->found ? repo->owner + "/" + repo->name : social::formatRepoFullName("", "", projectDir);
  auto [plain, doc] = formatSocialReport(context, result->DryRun, result->Assets);
  // A report that cannot be written does not change the outcome.
  static_cast<void>(vestak::output::Print(policy, plain, doc));
  return Error();
}

}  // namespace vestak::cmd
