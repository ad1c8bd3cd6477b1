#include "internal/alter/execute.hpp"

#include <optional>
#include <set>
#include <vector>

#include "internal/alter/go_builder.hpp"
#include "internal/alter/managed_reporting.hpp"
#include "internal/alter/report_builder.hpp"
#include "internal/alter/social_workflow.hpp"
#include "internal/alter/wiki_stage.hpp"
#include "internal/config/defaults.hpp"
#include "internal/config/writer.hpp"
#include "internal/dependabot/dependabot_publish.hpp"
#include "internal/gh/auth.hpp"
#include "internal/gh/read_reuse.hpp"
#include "internal/gh/repo.hpp"
#include "internal/inspect/policy.hpp"
#include "internal/managed/execution.hpp"
#include "internal/managed/render.hpp"
#include "internal/pages/pages_files.hpp"
#include "internal/pages/pages_preflight.hpp"
#include "internal/pages/pages_prepare.hpp"
#include "internal/projecttree/config_repair.hpp"
#include "internal/projecttree/go_swatches.hpp"
#include "internal/projecttree/licence.hpp"
#include "internal/projecttree/retired_workflows.hpp"
#include "internal/projecttree/swatch_stage.hpp"
#include "internal/settings/actions_stage.hpp"
#include "internal/settings/labels_stage.hpp"
#include "internal/settings/repo_settings_stage.hpp"
#include "internal/settings/ruleset_stage.hpp"
#include "internal/settings/setup_stages.hpp"
#include "internal/swatch/registry.hpp"

namespace vestak::alter {

namespace {

template <class Row>
void appendRows(std::vector<Row>& to, const std::vector<Row>& rows) {
  to.insert(to.end(), rows.begin(), rows.end());
}

/// `repository.has_wiki` is true now.
bool hasWikiTrue(const config::Config* cfg) {
  return cfg && cfg->Repository && cfg->Repository->HasWiki.value_or(false);
}

/// One run: its mode, its lists and what the stages left for later ones.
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
  ExecuteOutcome fail(Error err);
  stage::ExecuteResult build();
  Error closeTracker(Error runErr);
  void start(std::string_view id, std::string_view preview, std::string_view apply) {
    opts_.stage(id, stageLabel(mode_, preview, apply), output::kPhaseStart);
  }
  void complete(std::string_view id, std::string_view preview, std::string_view apply) {
    opts_.stage(id, stageLabel(mode_, preview, apply), output::kPhaseComplete);
  }
  // The ID and the labels of one stage: start and end, preview and apply.
  struct stageNames {
    std::string_view id, startPreview, startApply, endPreview, endApply;
  };
  // Runs a stage whose rows join `into` before its error is looked at, so
  // that a failing stage still adds them to the partial report.
  template <class Row, class Body>
  Error rowsStage(const stageNames& s, std::vector<Row>& into, Body body) {
    start(s.id, s.startPreview, s.startApply);
    stage::RowsResult<Row> done = body();
    appendRows(into, done.value);
    if (done.err) return done.err;
    complete(s.id, s.endPreview, s.endApply);
    return Error();
  }
  // A file row that also belongs to the Dependabot or the managed rows.
  void addFileRow(std::vector<stage::SwatchResult>& rows, const stage::SwatchResult& row) {
    rows.push_back(row);
    projectFileRows_.push_back(row);
  }
  // The conflict row that `convert` makes of `err`, when it makes one.
  void addConflictRow(std::vector<stage::SwatchResult>& rows, bool (*convert)(const Error&, stage::SwatchResult&),
                      const Error& err) {
    stage::SwatchResult row;
    if (convert(err, row)) addFileRow(rows, row);
  }
  platform::Writer& warnings() { return opts_.stderrWriter(); }
  const files::parentObserver* observer() const { return observer_ ? &*observer_ : nullptr; }

  /// The repository context of the project directory: the command's, or
  /// resolved on first use and kept for the rest of the run.
  Result<const gh::RepoContextResult*> repoContext() {
    if (!repoContextKnown_) {
      if (opts_.RepoContext) {
        repoContext_ = *opts_.RepoContext;
      } else {
        Result<gh::RepoContextResult> ctx = gh::RepoContextAt(dir_);
        if (!ctx.ok()) return ctx.error();
        repoContext_ = std::move(*ctx);
      }
      repoContextKnown_ = true;
    }
    return &repoContext_;
  }

  Error stageConfig();
  Error stageAuth();
  Error stageFiles();
  Error inspectPolicies();

  config::Config* cfg_;
  std::string dir_;
  stage::ApplyMode mode_;
  std::shared_ptr<gh::RESTClient> client_;
  Options opts_;
  executeHooks hooks_;
  std::string command_;
  std::string context_;

  bool hasWikiDeclared_ = false;
  bool changed_ = false;
  std::shared_ptr<dependabot::dependabotPlan> plan_;
  bool planMade_ = false;
  std::shared_ptr<dependabot::dependabotParentCreation> tracker_;
  std::optional<files::parentObserver> observer_;
  projecttree::goSwatchMap goSwatches_;
  std::shared_ptr<pages::pagesPreparation> pagesPrep_;
  std::shared_ptr<pages::pagesRun> pagesRun_;
  std::shared_ptr<managed::managedExecution> managed_;
  std::shared_ptr<socialWorkflowPreparation> socialPrep_;
  std::shared_ptr<wiki::wikiRun> wikiRun_;
  std::set<std::string> reserved_;
  gh::RepoContextResult repoContext_;
  bool repoContextKnown_ = false;
  stage::RepoTarget target_;
  projecttree::TokenContext tokens_;
  std::string wikiNextSteps_;
  std::optional<projecttree::userBackups> backups_;

  std::vector<stage::RepoSettingResult> settingsRows_;
  std::vector<settings::LabelResult> labelRows_;
  std::vector<settings::VariableResult> variableRows_;
  std::vector<stage::SwatchResult> dependabotRows_;
  std::vector<stage::SwatchResult> managedRows_;
  // The file rows of the report, in its order: the project's own files
  // (licence, fragments, swatches, configuration, Pages files) first, then
  // the files of the stages that follow the repository settings (retired
  // and owned workflows, wiki pages).
  std::vector<stage::SwatchResult> projectFileRows_;
  std::vector<stage::SwatchResult> publishingFileRows_;
};

stage::ExecuteResult run::build() {
  std::vector<stage::SwatchResult> files = projectFileRows_;
  appendRows(files, publishingFileRows_);
  stage::ExecuteResult result = buildReport(command_, context_, settingsRows_, labelRows_, variableRows_, files, mode_);
  appendManagedReporting(result, cfg_, managedRows_, dir_);
  dependabot::appendDependabotReporting(result, dependabotRows_, plan_.get());
  if (wikiRun_) stage::appendGuidance(result, wikiNextSteps_, output::GuidanceKind::Step);
  appendWikiImportReporting(result, wikiRun_.get(), mode_);
  if (backups_)
    stage::appendGuidance(result, backups_->guidance(stage::ShouldWrite(mode_)), output::GuidanceKind::Note);
  return result;
}

Error run::closeTracker(Error runErr) {
  if (!planMade_) return runErr;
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

Error run::inspectPolicies() {
  std::set<std::string> javaScriptReasons;
  std::set<std::string> pythonWarnings;
  for (const config::SwatchEntry& entry : cfg_->Swatches) {
    if (!config::SwatchActive(cfg_, entry.Path) || entry.mode() == swatch::AlterationMode::Never) continue;
    Result<inspect::JavaScriptPolicy> js = inspect::InspectJavaScriptPolicy(dir_, entry.Path);
    if (!js.ok()) return js.error();
    if (js->AdoptionRequired && javaScriptReasons.insert(js->Reason).second) {
      (void)warnings().Write("warning: " + js->Reason + "\n");
    }
    Result<inspect::ShellPolicy> shell = inspect::InspectShellPolicy(dir_, entry.Path);
    if (!shell.ok()) return shell.error();
    if (shell->AdoptionRequired) (void)warnings().Write("warning: " + shell->Reason + "\n");
    Result<inspect::PythonPolicy> python = inspect::InspectPythonPolicy(dir_, entry.Path);
    if (!python.ok()) return python.error();
    for (const std::string& warning : python->Warnings) {
      if (pythonWarnings.insert(warning).second) (void)warnings().Write("warning: " + warning + "\n");
    }
  }
  return Error();
}

Error run::stageConfig() {
  Result<bool> changed = projecttree::prepareAlterConfig(*cfg_, mode_, warnings());
  if (!changed.ok()) return changed.error();
  changed_ = *changed;

  Result<std::shared_ptr<dependabot::dependabotPlan>> plan = dependabot::prepareDependabotExecution(cfg_, dir_);
  if (!plan.ok()) {
    addConflictRow(dependabotRows_, dependabot::dependabotConflictResult, plan.error());
    return plan.error();
  }
  plan_ = *plan;
  planMade_ = true;
  if (plan_) tracker_ = dependabot::newDependabotParentCreation(*plan_);
  if (tracker_) observer_ = tracker_->observer();

  if (Error err = projecttree::preflightIgnoreRoot(cfg_, dir_)) return err;
  if (Error err = inspectPolicies()) return err;

  Result<const gh::RepoContextResult*> ctx = repoContext();
  if (!ctx.ok()) return ctx.error();

  Result<projecttree::goSwatchMap> goSwatches =
      projecttree::prepareGoSwatches(cfg_, dir_, mode_, "", repoContext_.host);
  if (!goSwatches.ok()) return goSwatches.error();
  goSwatches_ = std::move(*goSwatches);

  if (cfg_) {
    Result<std::shared_ptr<pages::pagesPreparation>> pages = pages::preparePagesSource(*cfg_, dir_, mode_);
    if (!pages.ok()) return pages.error();
    pagesPrep_ = *pages;
  }

  managed::managedRenderFunc render = hooks_.render;
  if (!render) {
    render = [this](const std::vector<managed::managedSelection>& selections) {
      std::string owner, repo, host;
      Result<const gh::RepoContextResult*> ctx = repoContext();
      if (ctx.ok() && (*ctx)->found) {
        owner = (*ctx)->owner;
        repo = (*ctx)->name;
        host = (*ctx)->host;
      }
      return managed::renderManagedFilesWithContext(cfg_, selections, dir_, owner, repo, host);
    };
  }
  Result<std::shared_ptr<managed::managedExecution>> managed = managed::prepareManagedExecution(cfg_, dir_, render);
  if (!managed.ok()) {
    addConflictRow(managedRows_, managed::managedConflictResult, managed.error());
    return managed.error();
  }
  managed_ = *managed;

  Result<std::shared_ptr<socialWorkflowPreparation>> social = prepareSocialWorkflow(cfg_, dir_);
  if (!social.ok()) return social.error();
  socialPrep_ = *social;

  reserved_ = managed::managedExcludedPaths();

  if (!repoContext_.owner.empty() && !repoContext_.name.empty()) {
    context_ = repoContext_.owner + "/" + repoContext_.name;
  }
  return Error();
}

Error run::stageAuth() {
  if (!client_) {
    Result<std::shared_ptr<gh::RESTClient>> client = gh::NewRESTClient(gh::ResolveHost(repoContext_.host));
    if (!client.ok()) return Error::Wrap("creating GitHub API client: ", client.error());
    client_ = gh::NewReadReusingClient(*client);
  }
  Result<std::string> login = gh::FetchUsername(*client_);
  if (!login.ok()) return Error::Wrap("verifying GitHub authentication: ", login.error());
  target_.Client = client_;
  target_.Host = repoContext_.host;
  target_.WikiEnabledViaAPI = false;
  target_.Owner = repoContext_.owner;
  target_.Repo = repoContext_.name;
  target_.Found = repoContext_.found;
  target_.Stderr = &warnings();
  tokens_.Username = *login;
  return Error();
}

Error run::stageFiles() {
  if (plan_) {
    if (!stage::ShouldWrite(mode_)) {
      addFileRow(dependabotRows_, dependabot::dependabotResult(*plan_));
    } else {
      const dependabot::dependabotCreatedParent* parent = tracker_ ? tracker_->confirmedParent() : nullptr;
      files::publication published =
          dependabot::applyDependabotPlanWithParentAndHooks(dir_, parent, *plan_, hooks_.dependabotWrite);
      if (!published.err || published.changed) {
        addFileRow(dependabotRows_, dependabot::dependabotResult(*plan_));
      } else {
        addConflictRow(dependabotRows_, dependabot::dependabotConflictResult, published.err);
      }
      if (published.err) return published.err;
    }
  }

  if (managed_) {
    if (!stage::ShouldWrite(mode_)) {
      managedRows_ = managed_->planned;
    } else {
      stage::RowsResult<stage::SwatchResult> applied = managed::applyManagedExecution(dir_, *managed_);
      managedRows_ = std::move(applied.value);
      if (applied.err) {
        appendRows(projectFileRows_, managedRows_);
        addConflictRow(managedRows_, managed::managedConflictResult, applied.err);
        return applied.err;
      }
    }
    appendRows(projectFileRows_, managedRows_);
  }

  stage::RowsResult<stage::SwatchResult> swatches =
      projecttree::processSwatches(cfg_, dir_, mode_, &tokens_, reserved_, &*backups_);
  appendRows(projectFileRows_, swatches.value);
  return swatches.err;
}

ExecuteOutcome run::execute() {
  if (!cfg_) return fail(Error::New("alteration requires a loaded config"));
  if (opts_.AdoptWiki && !stage::ShouldWrite(mode_)) return fail(Error::New("--adopt-wiki is only supported by alter"));
  hasWikiDeclared_ = cfg_->Repository && cfg_->Repository->HasWiki.has_value();

  backups_.emplace(dir_);
  {
    // Every path a run may replace, so that Git is asked about them once.
    std::vector<std::string> paths = config::RetiredWorkflowPaths();
    for (const config::SwatchEntry& entry : cfg_->Swatches) paths.push_back(entry.Path);
    backups_->consider(paths);
  }
  // A killed run may have left part of a backup.
  if (stage::ShouldWrite(mode_)) {
    if (Error err = backups_->removeLeftovers()) return fail(err);
  }

  start("config", "Checking configuration", "Preparing configuration");
  if (Error err = stageConfig()) return fail(err);
  complete("config", "Configuration checked", "Configuration prepared");

  start("auth", "Verifying GitHub authentication", "Verifying GitHub authentication");
  if (Error err = stageAuth()) return fail(err);
  // The licence text is read before the first write, so that a key GitHub
  // does not know stops the run while nothing has changed.
  Result<std::optional<std::string>> licenceText = projecttree::ReadLicence(cfg_, dir_, client_.get());
  if (!licenceText.ok()) return fail(licenceText.error());
  complete("auth", "GitHub authentication verified", "GitHub authentication verified");

  start("pages-preflight", "Checking Pages readiness", "Updating Pages readiness");
  if (cfg_) {
    Result<std::shared_ptr<pages::pagesRun>> pages = pages::preflightPages(*cfg_, dir_, mode_, pagesPrep_, target_);
    if (!pages.ok()) return fail(pages.error());
    pagesRun_ = *pages;
  }
  complete("pages-preflight", "Pages readiness checked", "Pages readiness updated");
  if (Error err = resolveGoBuilder(goSwatches_, cfg_, pagesRun_.get(), target_)) return fail(err);
  tokens_.Host = repoContext_.host;
  tokens_.Owner = repoContext_.owner;
  tokens_.Repo = repoContext_.name;
  tokens_.DefaultBranch = "";
  tokens_.GoSwatches = goSwatches_;

  start("wiki-preflight", "Checking wiki readiness", "Updating wiki readiness");
  if (Error err = preflightWikiWrites(cfg_, dir_, hasWikiDeclared_, tokens_, reserved_)) return fail(err);
  wiki::WikiPreflight preflight = wiki::preflightWiki(cfg_, dir_, mode_, hasWikiDeclared_, target_, opts_.Verbose);
  wikiRun_ = preflight.value;
  if (preflight.err) return fail(preflight.err);
  complete("wiki-preflight", "Wiki readiness checked", "Wiki readiness updated");
  wikiNextSteps_ = wikiRun_ ? wikiRun_->nextSteps : "";
  target_.WikiEnabledViaAPI = wikiRun_ && wikiRun_->didEnable();

  if (stage::ShouldWrite(mode_) && changed_) {
    start("config-write", "Writing configuration", "Writing configuration");
    Result<std::string> reason = projecttree::applyRefittedConfig(dir_, *cfg_, mode_, *backups_);
    if (!reason.ok()) return fail(reason.error());
    projectFileRows_.push_back(
        stage::SwatchResult{".vestak.yml", stage::SwatchCategory::WouldUpdate, stage::SwatchReason::Text(*reason)});
    complete("config-write", "Configuration written", "Configuration written");
  }
  if (stage::ShouldWrite(mode_) && !changed_) {
    // A killed write of an earlier run may have left its temporary.
    if (Error err = config::RemoveConfigLeftovers(dir_)) return fail(err);
  }

  if (Error err = rowsStage({"retired-workflows", "Checking retired workflows", "Updating retired workflows",
                             "Retired workflows checked", "Retired workflows updated"},
                            publishingFileRows_,
                            [&] { return projecttree::ProcessRetiredWorkflows(dir_, mode_, &*backups_); })) {
    return fail(err);
  }

  if (Error err = rowsStage({"repository", "Reading GitHub settings", "Applying GitHub settings",
                             "GitHub settings read", "GitHub settings applied"},
                            settingsRows_, [&] { return processRepoStages(cfg_, mode_, target_); })) {
    return fail(err);
  }

  if (Error err = rowsStage({"labels", "Reading labels", "Applying labels", "Labels read", "Labels applied"},
                            labelRows_, [&] { return settings::ProcessLabels(cfg_, mode_, target_); })) {
    return fail(err);
  }

  if (Error err =
          rowsStage({"variables", "Reading variables", "Applying variables", "Variables read", "Variables applied"},
                    variableRows_, [&] { return settings::ProcessVariables(cfg_, mode_, target_); })) {
    return fail(err);
  }

  start("pages", "Planning Pages changes", "Applying Pages changes");
  pages::pagesProcessResult pagesDone;
  if (cfg_ && pagesRun_) {
    pagesDone = pages::processPagesWithParentObserver(*cfg_, dir_, mode_, pagesRun_.get(), observer(), target_);
  }
  appendRows(settingsRows_, pagesDone.settings);
  if (pagesDone.workflow) publishingFileRows_.push_back(*pagesDone.workflow);
  if (pagesDone.err) return fail(pagesDone.err);
  complete("pages", "Pages changes planned", "Pages changes applied");

  start("wiki", "Planning wiki changes", "Applying wiki changes");
  wikiProcessResult wikiDone = processWikiWithParentObserver(cfg_, dir_, mode_, wikiRun_.get(), observer());
  appendRows(settingsRows_, wikiDone.settings);
  appendRows(publishingFileRows_, wikiDone.files);
  if (wikiDone.err) return fail(wikiDone.err);
  complete("wiki", "Wiki changes planned", "Wiki changes applied");

  if (socialPrep_) {
    start("social", "Planning social workflow", "Applying social workflow");
    socialWorkflowResult social =
        processSocialWorkflowWithParentObserver(cfg_, dir_, mode_, socialPrep_.get(), observer());
    if (social.value) publishingFileRows_.push_back(*social.value);
    if (social.err) return fail(social.err);
    complete("social", "Social workflow planned", "Social workflow applied");
  }

  start("licence", "Planning licence", "Writing licence");
  Result<std::optional<stage::SwatchResult>> licence =
      projecttree::ProcessLicence(cfg_, dir_, mode_, client_.get(), &warnings(), *licenceText);
  if (!licence.ok()) return fail(licence.error());
  if (*licence) projectFileRows_.insert(projectFileRows_.begin(), **licence);
  complete("licence", "Licence planned", "Licence written");

  start("swatches", "Planning swatches", "Writing swatches");
  if (Error err = stageFiles()) return fail(err);
  complete("swatches", "Swatches planned", "Swatches written");

  if (pagesRun_ && pagesRun_->skipped.empty()) {
    if (Error err = rowsStage({"pages-files", "Planning Pages files", "Writing Pages files", "Pages files planned",
                               "Pages files written"},
                              projectFileRows_, [&] {
                                if (!cfg_) return stage::RowsResult<stage::SwatchResult>();
                                return pages::processPagesFiles(*cfg_, dir_, mode_, pagesPrep_.get());
                              })) {
      return fail(err);
    }
  }

  if (!stage::ShouldWrite(mode_) && changed_) {
    Result<std::string> reason = projecttree::applyRefittedConfig(dir_, *cfg_, mode_, *backups_);
    if (!reason.ok()) return fail(reason.error());
    projectFileRows_.push_back(
        stage::SwatchResult{".vestak.yml", stage::SwatchCategory::WouldUpdate, stage::SwatchReason::Text(*reason)});
  }

  stage::ExecuteResult result = build();
  opts_.stage("complete", "Complete", output::kPhaseComplete);
  return ExecuteOutcome{std::move(result), closeTracker(Error())};
}

}  // namespace

Error preflightWikiWrites(const config::Config* cfg, const std::string& projectDir, bool hasWikiDeclared,
                          const projecttree::TokenContext& tokens, const std::set<std::string>& reserved) {
  if (!hasWikiDeclared || !hasWikiTrue(cfg)) return Error();
  stage::RowsResult<stage::SwatchResult> retired =
      projecttree::ProcessRetiredWorkflows(projectDir, stage::ApplyMode::ModePreview);
  if (retired.err) return retired.err;
  stage::RowsResult<stage::SwatchResult> swatches =
      projecttree::processSwatches(cfg, projectDir, stage::ApplyMode::ModePreview, &tokens, reserved);
  return swatches.err;
}

stage::RowsResult<stage::RepoSettingResult> processRepoStages(const config::Config* cfg, stage::ApplyMode mode,
                                                              const stage::RepoTarget& target) {
  using Stage = stage::RowsResult<stage::RepoSettingResult> (*)(const config::Config*, stage::ApplyMode,
                                                                const stage::RepoTarget&);
  static const Stage stages[] = {settings::ProcessRepoSettings, settings::ProcessImmutableReleases,
                                 settings::ProcessActions,      settings::ProcessCodeScanning,
                                 settings::ProcessCodeQuality,  settings::ProcessRuleset};
  stage::RowsResult<stage::RepoSettingResult> out;
  for (Stage stage : stages) {
    stage::RowsResult<stage::RepoSettingResult> rows = stage(cfg, mode, target);
    appendRows(out.value, rows.value);
    if (rows.err) {
      out.err = rows.err;
      return out;
    }
  }
  return out;
}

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
