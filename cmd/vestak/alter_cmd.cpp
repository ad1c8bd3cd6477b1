/*
 * Runs `alter` along one of two roads and lends the GitHub road to `baste`. AlterCmd::Run rejects
 * option combinations that do not belong together, then picks the road. The local road loads the
 * configuration, hands the paths to applyLocal and reports which were rewritten. The GitHub road
 * checks repository, host, token and configuration in that order, then runs the engine. Its stage
 * events pass through one callback that feeds both the tracker and the progress, so a failure can
 * be reported under the stage that was running.
 */
#include <filesystem>
#include <system_error>

#include "cmd/vestak/alter_run.hpp"
#include "cmd/vestak/commands.hpp"
#include "internal/alter/execute.hpp"
#include "internal/config/load.hpp"
#include "internal/gh/auth.hpp"
#include "internal/gh/http_transport.hpp"
#include "internal/gh/repo.hpp"
#include "internal/output/document.hpp"
#include "internal/output/progress.hpp"
#include "internal/platform/rootfs.hpp"

namespace vestak::cmd {

// A replaceable global: runLocal goes through it and not straight to alter::ApplyLocal. Whoever
// swaps it must put the old value back, as it holds for the whole process.
ApplyLocalFunc applyLocal = alter::ApplyLocal;

namespace {

using vestak::output::StageEvent;

/// The last stage event sent to the progress, by the runner or the engine.
struct stageTracker {
  // The starting values equal the first preflight event, so a failure before any event would still
  // carry a usable id and label.
  std::string id = "preflight";
  std::string label = "Preparing command";
  std::string phase = std::string(vestak::output::kPhaseStart);

  void record(const StageEvent& e) {
    id = e.ID;
    label = e.Label;
    phase = e.Phase;
  }
};

StageEvent preflightEvent(std::string_view label, std::string_view phase) {
  StageEvent e;
  e.ID = "preflight";
  e.Label = std::string(label);
  e.Phase = std::string(phase);
  return e;
}

// Used on the GitHub road only; runLocal returns the loader's error as it is. The cause's message
// is repeated inside the new text and the cause itself is passed along too.
Error configHint(const Error& cause) {
  return Error::WrapMessage(".vestak.yml is missing or malformed: " + cause.Message() +
                                ". Run 'vestak fit <path>' to create a valid configuration, or edit .vestak.yml "
                                "directly to correct it",
                            cause);
}

/// The `--local-only` road: offline, no repository, token or progress.
Error runLocal(const AlterCmd& cmd) {
  // Checked before the configuration is read, so a call without paths gets this message even where
  // no configuration exists.
  if (cmd.Path.empty()) return Error::New("local-only alteration requires at least one --path");
  std::string dir = cmd.Directory.empty() ? "." : cmd.Directory;
  // The configuration is read in the directory a link leads to (the
  // trailing slash follows it); the refresh itself then refuses the link.
  Result<platform::FileInfo> named = platform::LstatPath(dir);
  // Only the loader gets the added slash. With a link `proj`, the configuration is read from
  // `proj/` while applyLocal still receives `proj`.
  Result<config::Config> cfg = config::Load(named.ok() && named->IsSymlink() ? dir + "/" : dir);
  if (!cfg.ok()) return cfg.error();

  localrefresh::LocalRefreshResult refreshed = applyLocal(&*cfg, dir, cmd.Path);
  vestak::output::Policy policy = cmd.PolicyOrDefault();

  std::string plain;
  vestak::output::Document doc;
  doc.Command = "alter";
  doc.Context = dir;
  for (const std::string& path : refreshed.value) {
    plain += "updated " + path + "\n";
    vestak::output::Item item;
    item.Domain = "Files";
    item.Action = "updated";
    item.Name = path;
    item.Outcome = vestak::output::Outcome::Applied;
    doc.Items.push_back(std::move(item));
  }
  // The totals are filled in only for a complete run: three paths with two rewritten give Applied
  // 2 and Unchanged 1. The subtraction relies on the refresh returning no more paths than it was
  // given.
  if (!refreshed.err) {
    if (refreshed.value.empty()) plain = "no local changes\n";
    doc.Summary.Applied = static_cast<int>(refreshed.value.size());
    doc.Summary.Unchanged = static_cast<int>(cmd.Path.size() - refreshed.value.size());
  }
  // After a failure the report is still printed if some files were already rewritten, since those
  // changes stay on disk. A failure with nothing rewritten prints nothing and only returns the
  // error.
  if (!refreshed.err || !refreshed.value.empty()) {
    static_cast<void>(vestak::output::Print(policy, plain, doc));
  }
  return refreshed.err;
}

}  // namespace

Error runAlterWithOptions(stage::ApplyMode mode, const vestak::output::Policy& policy, bool adoptWiki) {
  vestak::output::Progress progress = vestak::output::StartProgress(policy);
  stageTracker tracker;
  auto send = [&](const StageEvent& e) {
    tracker.record(e);
    progress.Observe(e);
  };
  // Every return after the progress has started goes through here. An error event is added only if
  // the last recorded event was not one already, so a stage that reported its own failure is not
  // reported twice. A failed token check, for example, ends the `preflight` stage under the label
  // "Preparing command".
  auto finish = [&](Error err) {
    if (err && tracker.phase != vestak::output::kPhaseError) {
      StageEvent e;
      e.ID = tracker.id;
      e.Label = tracker.label;
      e.Phase = std::string(vestak::output::kPhaseError);
      e.Err = err;
      progress.Observe(e);
    }
    progress.Stop();
    return err;
  };

  send(preflightEvent("Preparing command", vestak::output::kPhaseStart));
  // The run talks to GitHub once the repository and the configuration
  // are read; the HTTPS library loads meanwhile.
  gh::TransportWarmup warmup;

  std::error_code ec;
  std::filesystem::path cwd = std::filesystem::current_path(ec);
  if (ec) return finish(Error::Wrap("getting working directory: ", Error::New(platform::ErrnoText(ec.value()))));
  std::string dir = cwd.string();

  Result<gh::RepoContextResult> ctx = gh::RepoContextAt(dir);
  if (!ctx.ok()) return finish(ctx.error());
  if (Error err = gh::CheckRemoteHost(*ctx)) return finish(err);
  if (Error err = gh::CheckAuth(ctx->host)) return finish(err);

  Result<config::Config> cfg = config::Load(dir);
  if (!cfg.ok()) return finish(configHint(cfg.error()));

  send(preflightEvent("Command prepared", vestak::output::kPhaseComplete));

  alter::Options options;
  options.Stderr = &progress.WarningWriter(policy.Stderr());
  // The callback holds references to the local tracker and progress, and the warning writer above
  // comes from that progress, so the options must not be used after this function returns.
  options.ProgressFunc = send;
  options.AdoptWiki = adoptWiki;
  options.Verbose = policy.verbose();
  options.RepoContext = *ctx;
  alter::ExecuteOutcome outcome = alter::Execute(&*cfg, dir, mode, nullptr, options);

  // The progress ends before the report is printed, so the two do not mix on a terminal. The
  // finish call below stops it a second time, which Stop has to tolerate.
  progress.Stop();
  // A report that cannot be written does not change the outcome.
  static_cast<void>(vestak::output::Print(policy, outcome.value.PlainText, outcome.value.Report));
  return finish(outcome.err);
}

Error AlterCmd::Run() {
  if (!LocalOnly) {
    // These options would have no effect on the GitHub road, so they are refused and not silently
    // ignored.
    if (!Path.empty() || !Directory.empty()) {
      return Error::New("--path and --directory require --local-only");
    }
    stage::ApplyMode mode = Recut ? stage::ApplyMode::ModeRecut : stage::ApplyMode::ModeApply;
    return runAlterWithOptions(mode, PolicyOrDefault(), AdoptWiki);
  }
  if (AdoptWiki) return Error::New("--adopt-wiki cannot be used with --local-only");
  if (Recut) return Error::New("local-only alteration does not support --recut");
  return runLocal(*this);
}

}  // namespace vestak::cmd
