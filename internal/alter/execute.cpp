#include "internal/alter/execute.hpp"

#include <optional>
#include <set>
#include <utility>
#include <variant>
#include <vector>

#include "internal/alter/report_builder.hpp"
#include "internal/config/defaults.hpp"
#include "internal/config/writer.hpp"
#include "internal/dependabot/dependabot_publish.hpp"
#include "internal/dependabot/dependabot_stage.hpp"
#include "internal/gh/auth.hpp"
#include "internal/gh/read_reuse.hpp"
#include "internal/gh/repo.hpp"
#include "internal/inspect/policy_warnings.hpp"
#include "internal/managed/execution.hpp"
#include "internal/managed/render.hpp"
#include "internal/managed/reporting.hpp"
#include "internal/pages/pages_files.hpp"
#include "internal/pages/pages_preflight.hpp"
#include "internal/pages/pages_prepare.hpp"
#include "internal/projecttree/config_repair.hpp"
#include "internal/projecttree/go_builder.hpp"
#include "internal/projecttree/go_swatches.hpp"
#include "internal/projecttree/licence.hpp"
#include "internal/projecttree/retired_workflows.hpp"
#include "internal/projecttree/swatch_stage.hpp"
#include "internal/projecttree/user_backups.hpp"
#include "internal/settings/labels_stage.hpp"
#include "internal/settings/repository_stages.hpp"
#include "internal/social/assets_workflow.hpp"
#include "internal/wiki/run.hpp"
#include "internal/wiki/wiki_stage.hpp"

namespace vestak::alter {

namespace {

template <class Row>
void appendRows(std::vector<Row>& to, std::vector<Row> rows) {
  to.insert(to.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
}

/// The rows of a run by report section.
struct reportRows {
  std::vector<stage::RepoSettingResult> settings;
  std::vector<settings::LabelResult> labels;
  std::vector<settings::VariableResult> variables;
  /// The licence, the first of the file rows.
  std::vector<stage::SwatchResult> licence;
  /// The project's own files after it: the configuration, the Dependabot
  /// file and owned fragments, the swatches, the Pages files.
  std::vector<stage::SwatchResult> projectFiles;
  /// The files of the stages that follow the repository settings: retired
  /// and owned workflows, wiki pages.
  std::vector<stage::SwatchResult> publishingFiles;
  /// The Dependabot and owned-fragment rows once more (they are also
  /// project files), for the notes the report adds about them.
  std::vector<stage::SwatchResult> dependabot;
  std::vector<stage::SwatchResult> managed;

  void append(reportRows more) {
    appendRows(settings, std::move(more.settings));
    appendRows(labels, std::move(more.labels));
    appendRows(variables, std::move(more.variables));
    appendRows(licence, std::move(more.licence));
    appendRows(projectFiles, std::move(more.projectFiles));
    appendRows(publishingFiles, std::move(more.publishingFiles));
    appendRows(dependabot, std::move(more.dependabot));
    appendRows(managed, std::move(more.managed));
  }

  /// Every file row in the report's order.
  std::vector<stage::SwatchResult> files() const {
    std::vector<stage::SwatchResult> all = licence;
    all.insert(all.end(), projectFiles.begin(), projectFiles.end());
    all.insert(all.end(), publishingFiles.begin(), publishingFiles.end());
    return all;
  }
};

/// What every stage returns: its rows by report section, what it made for
/// the stages after it, and the error that ended it. The rows made before
/// the error are kept, so that a failing stage still adds them to the
/// partial report.
template <class Made = std::monostate>
struct stageResult {
  reportRows rows;
  Made made{};
  Error err;
};

/// The rows of `done` in `section`, beside its error.
template <class Row>
stageResult<> rowsIn(std::vector<Row> reportRows::*section, stage::RowsResult<Row> done) {
  stageResult<> out;
  out.rows.*section = std::move(done.value);
  out.err = std::move(done.err);
  return out;
}

/// File rows of a section that are project files as well.
stageResult<> projectFilesIn(std::vector<stage::SwatchResult> reportRows::*section,
                             stage::RowsResult<stage::SwatchResult> done) {
  stageResult<> out = rowsIn(section, std::move(done));
  out.rows.projectFiles = out.rows.*section;
  return out;
}

/// The conflict row that `convert` makes of `err` (when it makes one) in
/// `section`, beside `err`.
stageResult<> conflictIn(std::vector<stage::SwatchResult> reportRows::*section,
                         bool (*convert)(const Error&, stage::SwatchResult&), const Error& err) {
  stage::RowsResult<stage::SwatchResult> done{{}, err};
  stage::SwatchResult row;
  if (convert(err, row)) done.value.push_back(row);
  return projectFilesIn(section, std::move(done));
}

/// `repository.has_wiki` is true now.
bool hasWikiTrue(const config::Config& cfg) { return cfg.Repository && cfg.Repository->HasWiki.value_or(false); }

/// What the configuration stage prepares for the stages after it.
struct preparation {
  /// The repaired configuration differs from the file.
  bool configChanged = false;
  /// Whether the Dependabot plan was made (it may still be none), and it.
  bool dependabotPlanned = false;
  std::shared_ptr<dependabot::dependabotPlan> dependabot;
  /// The `.github` directory a new Dependabot file creates, and its hooks.
  std::shared_ptr<dependabot::dependabotParentCreation> tracker;
  std::optional<files::parentObserver> observer;
  projecttree::goSwatchMap goSwatches;
  std::shared_ptr<pages::pagesPreparation> pages;
  std::shared_ptr<managed::managedExecution> managed;
  std::optional<social::SocialWorkflowPlan> social;
  /// The paths the swatch stages leave to the owned fragments.
  std::set<std::string> reserved;
  /// The project's repository context.
  gh::RepoContextResult context;

  const files::parentObserver* parentObserver() const { return observer ? &*observer : nullptr; }
};

/// The owned fragments rendered with the repository context of the project.
managed::managedRenderFunc contextRenderer(const config::Config& cfg, const std::string& dir,
                                           const gh::RepoContextResult& context) {
  std::string owner, repo, host;
  if (context.found) {
    owner = context.owner;
    repo = context.name;
    host = context.host;
  }
  return [cfg = &cfg, dir, owner, repo, host](const std::vector<managed::managedSelection>& selections) {
    return managed::renderManagedFilesWithContext(cfg, selections, dir, owner, repo, host);
  };
}

/// The configuration repaired and every local plan made before any
/// request. The repository context (`known` when the command resolved it)
/// is asked for once the plans that do not need it are made; `render`
/// replaces the owned fragments' renderer when set.
stageResult<preparation> prepareStage(config::Config& cfg, const std::string& dir, stage::ApplyMode mode,
                                      const std::optional<gh::RepoContextResult>& known,
                                      const managed::managedRenderFunc& render, platform::Writer& warnings) {
  stageResult<preparation> out;
  preparation& prep = out.made;
  Result<bool> changed = projecttree::prepareAlterConfig(cfg, mode, warnings);
  if (!changed.ok()) {
    out.err = changed.error();
    return out;
  }
  prep.configChanged = *changed;

  Result<std::shared_ptr<dependabot::dependabotPlan>> plan = dependabot::prepareDependabotExecution(&cfg, dir);
  if (!plan.ok()) {
    out.rows = conflictIn(&reportRows::dependabot, dependabot::dependabotConflictResult, plan.error()).rows;
    out.err = plan.error();
    return out;
  }
  prep.dependabotPlanned = true;
  prep.dependabot = *plan;
  if (prep.dependabot) prep.tracker = dependabot::newDependabotParentCreation(*prep.dependabot);
  if (prep.tracker) prep.observer = prep.tracker->observer();

  auto fail = [&](Error err) {
    out.err = std::move(err);
    return std::move(out);
  };
  if (Error err = projecttree::preflightIgnoreRoot(&cfg, dir)) return fail(err);
  if (Error err = inspect::WarnAboutPolicies(dir, config::AlterableSwatchPaths(cfg), warnings)) return fail(err);

  Result<gh::RepoContextResult> context = known ? Result<gh::RepoContextResult>(*known) : gh::RepoContextAt(dir);
  if (!context.ok()) return fail(context.error());
  prep.context = *context;

  Result<projecttree::goSwatchMap> goSwatches = projecttree::prepareGoSwatches(&cfg, dir, mode, "", context->host);
  if (!goSwatches.ok()) return fail(goSwatches.error());
  prep.goSwatches = std::move(*goSwatches);

  Result<std::shared_ptr<pages::pagesPreparation>> pages = pages::preparePagesSource(cfg, dir, mode);
  if (!pages.ok()) return fail(pages.error());
  prep.pages = *pages;

  Result<std::shared_ptr<managed::managedExecution>> managed =
      managed::prepareManagedExecution(&cfg, dir, render ? render : contextRenderer(cfg, dir, *context));
  if (!managed.ok()) {
    out.rows = conflictIn(&reportRows::managed, managed::managedConflictResult, managed.error()).rows;
    return fail(managed.error());
  }
  prep.managed = *managed;

  Result<std::optional<social::SocialWorkflowPlan>> social = social::planSocialWorkflow(cfg, dir);
  if (!social.ok()) return fail(social.error());
  prep.social = std::move(*social);

  prep.reserved = managed::managedExcludedPaths();
  return out;
}

/// What the authentication stage learnt: where the GitHub stages go, who
/// is logged in, and the licence text read before the first write.
struct login {
  stage::RepoTarget target;
  std::string username;
  std::optional<std::string> licenceText;
};

/// The login verified with `client` (made for the repository's host when
/// absent); then the licence text read, so that a key GitHub does not know
/// stops the run while nothing has changed.
stageResult<login> authStage(const config::Config& cfg, const std::string& dir, std::shared_ptr<gh::RESTClient> client,
                             const gh::RepoContextResult& context, platform::Writer& warnings) {
  stageResult<login> out;
  if (!client) {
    Result<std::shared_ptr<gh::RESTClient>> made = gh::NewRESTClient(gh::ResolveHost(context.host));
    if (!made.ok()) {
      out.err = Error::Wrap("creating GitHub API client: ", made.error());
      return out;
    }
    client = gh::NewReadReusingClient(*made);
  }
  Result<std::string> username = gh::FetchUsername(*client);
  if (!username.ok()) {
    out.err = Error::Wrap("verifying GitHub authentication: ", username.error());
    return out;
  }
  stage::RepoTarget& target = out.made.target;
  target.Client = client;
  target.Host = context.host;
  target.Owner = context.owner;
  target.Repo = context.name;
  target.Found = context.found;
  target.Stderr = &warnings;
  out.made.username = *username;

  Result<std::optional<std::string>> licenceText = projecttree::ReadLicence(&cfg, dir, client.get());
  if (!licenceText.ok()) {
    out.err = licenceText.error();
    return out;
  }
  out.made.licenceText = *licenceText;
  return out;
}

/// Before the wiki preflight of a run whose loaded file declared
/// `repository.has_wiki` (and it is true now): the retired-workflow and
/// swatch stages in preview, their rows discarded, so that a file failure
/// stops the run before the wiki can be changed.
Error preflightWikiWrites(const config::Config& cfg, const std::string& dir, bool hasWikiDeclared,
                          const projecttree::TokenContext& tokens, const std::set<std::string>& reserved) {
  if (!hasWikiDeclared || !hasWikiTrue(cfg)) return Error();
  stage::RowsResult<stage::SwatchResult> retired =
      projecttree::ProcessRetiredWorkflows(dir, stage::ApplyMode::ModePreview);
  if (retired.err) return retired.err;
  stage::RowsResult<stage::SwatchResult> swatches =
      projecttree::processSwatches(&cfg, dir, stage::ApplyMode::ModePreview, &tokens, reserved);
  return swatches.err;
}

/// The Dependabot file, the owned fragments and the swatches, in order.
stageResult<> fileStage(const config::Config& cfg, const std::string& dir, stage::ApplyMode mode,
                        const preparation& prep, const files::publishHooks& dependabotWrite,
                        const projecttree::TokenContext& tokens, projecttree::userBackups& backups) {
  stageResult<> out;
  if (prep.dependabot) {
    stageResult<> done = projectFilesIn(
        &reportRows::dependabot,
        dependabot::processDependabotPlan(dir, mode, *prep.dependabot, prep.tracker.get(), dependabotWrite));
    out.rows.append(std::move(done.rows));
    if ((out.err = done.err)) return out;
  }
  if (prep.managed) {
    stageResult<> done =
        projectFilesIn(&reportRows::managed, managed::processManagedExecution(dir, mode, *prep.managed));
    out.rows.append(std::move(done.rows));
    if ((out.err = done.err)) return out;
  }
  stageResult<> done = rowsIn(&reportRows::projectFiles,
                              projecttree::processSwatches(&cfg, dir, mode, &tokens, prep.reserved, &backups));
  out.rows.append(std::move(done.rows));
  out.err = done.err;
  return out;
}

/// The ID and the labels of one stage: start and end, preview and apply.
struct stageNames {
  std::string_view id, startPreview, startApply, endPreview, endApply;
};

constexpr stageNames kConfigStage{"config", "Checking configuration", "Preparing configuration",
                                  "Configuration checked", "Configuration prepared"};
constexpr stageNames kAuthStage{"auth", "Verifying GitHub authentication", "Verifying GitHub authentication",
                                "GitHub authentication verified", "GitHub authentication verified"};
constexpr stageNames kPagesPreflightStage{"pages-preflight", "Checking Pages readiness", "Updating Pages readiness",
                                          "Pages readiness checked", "Pages readiness updated"};
constexpr stageNames kWikiPreflightStage{"wiki-preflight", "Checking wiki readiness", "Updating wiki readiness",
                                         "Wiki readiness checked", "Wiki readiness updated"};
constexpr stageNames kConfigWriteStage{"config-write", "Writing configuration", "Writing configuration",
                                       "Configuration written", "Configuration written"};
constexpr stageNames kRetiredStage{"retired-workflows", "Checking retired workflows", "Updating retired workflows",
                                   "Retired workflows checked", "Retired workflows updated"};
constexpr stageNames kRepositoryStage{"repository", "Reading GitHub settings", "Applying GitHub settings",
                                      "GitHub settings read", "GitHub settings applied"};
constexpr stageNames kLabelsStage{"labels", "Reading labels", "Applying labels", "Labels read", "Labels applied"};
constexpr stageNames kVariablesStage{"variables", "Reading variables", "Applying variables", "Variables read",
                                     "Variables applied"};
constexpr stageNames kPagesStage{"pages", "Planning Pages changes", "Applying Pages changes", "Pages changes planned",
                                 "Pages changes applied"};
constexpr stageNames kWikiStage{"wiki", "Planning wiki changes", "Applying wiki changes", "Wiki changes planned",
                                "Wiki changes applied"};
constexpr stageNames kSocialStage{"social", "Planning social workflow", "Applying social workflow",
                                  "Social workflow planned", "Social workflow applied"};
constexpr stageNames kLicenceStage{"licence", "Planning licence", "Writing licence", "Licence planned",
                                   "Licence written"};
constexpr stageNames kSwatchesStage{"swatches", "Planning swatches", "Writing swatches", "Swatches planned",
                                    "Swatches written"};
constexpr stageNames kPagesFilesStage{"pages-files", "Planning Pages files", "Writing Pages files",
                                      "Pages files planned", "Pages files written"};

/// One run: its inputs, the rows the stages gave so far, and what the
/// report reads beside them.
class run {
 public:
  run(config::Config* cfg, std::string projectDir, stage::ApplyMode mode, std::shared_ptr<gh::RESTClient> client,
      const Options& options, const executeHooks& hooks)
      : cfg_(cfg),
        dir_(std::move(projectDir)),
        mode_(mode),
        client_(std::move(client)),
        opts_(options),
        hooks_(hooks),
        command_(commandWord(mode)) {}

  ExecuteOutcome execute();

 private:
  /// What the report reads beside the rows, as the stages learn it.
  struct reportFacts {
    std::string context;
    std::shared_ptr<dependabot::dependabotPlan> dependabot;
    std::shared_ptr<wiki::wikiRun> wiki;
    bool wikiReady = false;
    const projecttree::userBackups* backups = nullptr;
  };

  ExecuteOutcome fail(Error err);
  stage::ExecuteResult build();
  Error closeTracker(Error runErr);
  void start(const stageNames& s) {
    opts_.stage(s.id, stageLabel(mode_, s.startPreview, s.startApply), output::kPhaseStart);
  }
  void complete(const stageNames& s) {
    opts_.stage(s.id, stageLabel(mode_, s.endPreview, s.endApply), output::kPhaseComplete);
  }
  /// Keeps the stage's rows, then hands back its error.
  template <class Made>
  Error take(stageResult<Made>& done) {
    rows_.append(std::move(done.rows));
    return done.err;
  }
  /// A stage that only gives rows, between its start and end events.
  template <class Body>
  Error rowsStage(const stageNames& s, Body body) {
    start(s);
    stageResult<> done = body();
    if (Error err = take(done)) return err;
    complete(s);
    return Error();
  }
  platform::Writer& warnings() { return opts_.stderrWriter(); }
  config::Config* cfg_;
  std::string dir_;
  stage::ApplyMode mode_;
  std::shared_ptr<gh::RESTClient> client_;
  Options opts_;
  executeHooks hooks_;
  std::string command_;

  reportRows rows_;
  reportFacts facts_;
  /// The `.github` tracker to close at the end, once the plan was made.
  bool trackerOpen_ = false;
  std::shared_ptr<dependabot::dependabotParentCreation> tracker_;
};

stage::ExecuteResult run::build() {
  stage::ExecuteResult result =
      buildReport(command_, facts_.context, rows_.settings, rows_.labels, rows_.variables, rows_.files(), mode_);
  managed::appendManagedReporting(result, cfg_, rows_.managed, dir_);
  dependabot::appendDependabotReporting(result, rows_.dependabot, facts_.dependabot.get());
  wiki::appendWikiReporting(result, facts_.wiki.get(), mode_, facts_.wikiReady);
  if (facts_.backups) {
    stage::appendGuidance(result, facts_.backups->guidance(stage::ShouldWrite(mode_)), output::GuidanceKind::Note);
  }
  return result;
}

Error run::closeTracker(Error runErr) {
  if (!trackerOpen_) return runErr;
  Error closeErr = dependabot::closeDependabotParent(tracker_.get(), hooks_.closeParent);
  return Join({std::move(runErr), std::move(closeErr)});
}

ExecuteOutcome run::fail(Error err) {
  stage::ExecuteResult result = build();
  // A preview's closing sentence ("No changes needed.", "Review the
  // preview, then run `vestak alter`.") speaks for a whole run; after a
  // failure the error is the next step.
  std::erase_if(result.Report.Guidance,
                [](const output::Guidance& g) { return g.Kind == output::GuidanceKind::Fallback; });
  opts_.stageError(err);
  return ExecuteOutcome{std::move(result), closeTracker(std::move(err))};
}

ExecuteOutcome run::execute() {
  if (!cfg_) return fail(Error::New("alteration requires a loaded config"));
  if (opts_.AdoptWiki && !stage::ShouldWrite(mode_)) return fail(Error::New("--adopt-wiki is only supported by alter"));
  config::Config& cfg = *cfg_;
  const bool write = stage::ShouldWrite(mode_);
  const bool hasWikiDeclared = cfg.Repository && cfg.Repository->HasWiki.has_value();

  projecttree::userBackups backups(dir_);
  facts_.backups = &backups;
  // Git is asked about every path the run may replace at once.
  backups.consider(config::ReplaceablePaths(cfg));
  // A killed run may have left part of a backup.
  if (write) {
    if (Error err = backups.removeLeftovers()) return fail(err);
  }

  start(kConfigStage);
  stageResult<preparation> prepared = prepareStage(cfg, dir_, mode_, opts_.RepoContext, hooks_.render, warnings());
  trackerOpen_ = prepared.made.dependabotPlanned;
  tracker_ = prepared.made.tracker;
  facts_.dependabot = prepared.made.dependabot;
  if (Error err = take(prepared)) return fail(err);
  const preparation& prep = prepared.made;
  const gh::RepoContextResult& context = prep.context;
  if (!context.owner.empty() && !context.name.empty()) facts_.context = context.owner + "/" + context.name;
  complete(kConfigStage);

  start(kAuthStage);
  stageResult<login> signedIn = authStage(cfg, dir_, client_, context, warnings());
  if (Error err = take(signedIn)) return fail(err);
  stage::RepoTarget target = signedIn.made.target;
  complete(kAuthStage);

  start(kPagesPreflightStage);
  Result<std::shared_ptr<pages::pagesRun>> pagesReady = pages::preflightPages(cfg, dir_, mode_, prep.pages, target);
  if (!pagesReady.ok()) return fail(pagesReady.error());
  std::shared_ptr<pages::pagesRun> pagesRun = *pagesReady;
  complete(kPagesPreflightStage);

  projecttree::TokenContext tokens;
  tokens.Username = signedIn.made.username;
  tokens.Host = context.host;
  tokens.Owner = context.owner;
  tokens.Repo = context.name;
  tokens.GoSwatches = prep.goSwatches;
  if (Error err =
          projecttree::resolveGoBuilder(*tokens.GoSwatches, &cfg, pages::pagesDefaultBranch(pagesRun.get()), target)) {
    return fail(err);
  }

  start(kWikiPreflightStage);
  if (Error err = preflightWikiWrites(cfg, dir_, hasWikiDeclared, tokens, prep.reserved)) return fail(err);
  wiki::WikiPreflight wikiReady = wiki::preflightWiki(cfg_, dir_, mode_, hasWikiDeclared, target, opts_.Verbose);
  facts_.wiki = wikiReady.value;
  if (wikiReady.err) return fail(wikiReady.err);
  complete(kWikiPreflightStage);
  facts_.wikiReady = true;
  target.WikiEnabledViaAPI = facts_.wiki && facts_.wiki->didEnable();

  if (write && prep.configChanged) {
    start(kConfigWriteStage);
    Result<stage::SwatchResult> row = projecttree::refitConfig(dir_, cfg, mode_, backups);
    if (!row.ok()) return fail(row.error());
    rows_.projectFiles.push_back(*row);
    complete(kConfigWriteStage);
  }
  if (write && !prep.configChanged) {
    // A killed write of an earlier run may have left its temporary.
    if (Error err = config::RemoveConfigLeftovers(dir_)) return fail(err);
  }

  if (Error err = rowsStage(kRetiredStage, [&] {
        return rowsIn(&reportRows::publishingFiles, projecttree::ProcessRetiredWorkflows(dir_, mode_, &backups));
      })) {
    return fail(err);
  }
  if (Error err = rowsStage(kRepositoryStage, [&] {
        return rowsIn(&reportRows::settings, settings::ProcessRepositoryStages(cfg_, mode_, target));
      })) {
    return fail(err);
  }
  if (Error err = rowsStage(
          kLabelsStage, [&] { return rowsIn(&reportRows::labels, settings::ProcessLabels(cfg_, mode_, target)); })) {
    return fail(err);
  }
  if (Error err = rowsStage(kVariablesStage, [&] {
        return rowsIn(&reportRows::variables, settings::ProcessVariables(cfg_, mode_, target));
      })) {
    return fail(err);
  }

  if (Error err = rowsStage(kPagesStage, [&] {
        stageResult<> out;
        if (!pagesRun) return out;
        pages::pagesProcessResult done =
            pages::processPagesWithParentObserver(cfg, dir_, mode_, pagesRun.get(), prep.parentObserver(), target);
        out.rows.settings = std::move(done.settings);
        if (done.workflow) out.rows.publishingFiles.push_back(*done.workflow);
        out.err = std::move(done.err);
        return out;
      })) {
    return fail(err);
  }

  if (Error err = rowsStage(kWikiStage, [&] {
        wiki::wikiProcessResult done =
            wiki::processWikiWithParentObserver(cfg_, dir_, mode_, facts_.wiki.get(), prep.parentObserver());
        stageResult<> out;
        out.rows.settings = std::move(done.settings);
        out.rows.publishingFiles = std::move(done.files);
        out.err = std::move(done.err);
        return out;
      })) {
    return fail(err);
  }

  if (prep.social) {
    if (Error err = rowsStage(kSocialStage, [&] {
          social::socialWorkflowResult done =
              social::processSocialWorkflow(cfg, dir_, mode_, *prep.social, prep.parentObserver());
          stageResult<> out;
          if (done.value) out.rows.publishingFiles.push_back(*done.value);
          out.err = std::move(done.err);
          return out;
        })) {
      return fail(err);
    }
  }

  start(kLicenceStage);
  Result<std::optional<stage::SwatchResult>> licence =
      projecttree::ProcessLicence(cfg_, dir_, mode_, target.Client.get(), &warnings(), signedIn.made.licenceText);
  if (!licence.ok()) return fail(licence.error());
  if (*licence) rows_.licence.push_back(**licence);
  complete(kLicenceStage);

  if (Error err = rowsStage(
          kSwatchesStage, [&] { return fileStage(cfg, dir_, mode_, prep, hooks_.dependabotWrite, tokens, backups); })) {
    return fail(err);
  }

  if (pagesRun && pagesRun->skipped.empty()) {
    if (Error err = rowsStage(kPagesFilesStage, [&] {
          return rowsIn(&reportRows::projectFiles, pages::processPagesFiles(cfg, dir_, mode_, prep.pages.get()));
        })) {
      return fail(err);
    }
  }

  if (!write && prep.configChanged) {
    Result<stage::SwatchResult> row = projecttree::refitConfig(dir_, cfg, mode_, backups);
    if (!row.ok()) return fail(row.error());
    rows_.projectFiles.push_back(*row);
  }

  stage::ExecuteResult result = build();
  opts_.stage("complete", "Complete", output::kPhaseComplete);
  return ExecuteOutcome{std::move(result), closeTracker(Error())};
}

}  // namespace

ExecuteOutcome executeWithHooks(config::Config* cfg, const std::string& projectDir, stage::ApplyMode mode,
                                std::shared_ptr<gh::RESTClient> client, const Options& options,
                                const executeHooks& hooks) {
  run r(cfg, projectDir, mode, std::move(client), options, hooks);
  return r.execute();
}

ExecuteOutcome Execute(config::Config* cfg, const std::string& projectDir, stage::ApplyMode mode,
                       std::shared_ptr<gh::RESTClient> client, const Options& options) {
  return executeWithHooks(cfg, projectDir, mode, std::move(client), options, executeHooks{});
}

}  // namespace vestak::alter
