/*
 * Takes a Pages setup from its first checks to the applied result. `preflightPages` collects the
 * local preparation and the state read from GitHub in one `pagesRun`;
 * `processPagesWithParentObserver` compares that state with the wanted one and applies the
 * environment, the site, the workflow file and the homepage, in that order. The run is shared
 * between the two: rows in `skipped` keep the second from doing anything, and the site returned by
 * the apply replaces the one read before. Expected refusals from GitHub become skip rows, while
 * other errors are returned as failures.
 */
#include "internal/pages/pages_preflight.hpp"

#include <set>
#include <string>

#include <libpsl.h>

#include "internal/files/atomic_write.hpp"
#include "internal/pages/pages_actions_policy.hpp"
#include "internal/pages/pages_files.hpp"
#include "internal/pages/pages_homepage.hpp"
#include "internal/pages/pages_starter.hpp"
#include "internal/pages/pages_workflow_plan.hpp"
#include "internal/platform/repo_address.hpp"
#include "internal/platform/rootfs.hpp"
#include "internal/platform/text.hpp"

namespace vestak::pages {

namespace {

constexpr std::string_view kDocsHost = "docs.github.com";

// The category is "would set" in the apply modes too; `confirmedPagesResults` later sorts out the
// rows whose write did not take place.
stage::RepoSettingResult pagesRow(std::string field, std::string value, bool change, std::string before) {
  stage::RepoSettingResult row;
  row.Section = "pages";
  row.Field = std::move(field);
  row.Category = change ? stage::RepoSettingCategory::WouldSet : stage::RepoSettingCategory::NoChange;
  row.Value = std::move(value);
  row.Before = std::move(before);
  return row;
}

stage::RepoSettingResult skipRow(stage::RepoSettingCategory category, std::string annotation) {
  stage::RepoSettingResult row;
  row.Section = "pages";
  row.Field = "enabled";
  row.Category = category;
  row.Annotation = std::move(annotation);
  return row;
}

// No value means that the configuration leaves the domain alone. An empty string is a declaration
// as well, and differs from a site that has a domain.
std::optional<std::string> declaredCNAME(const config::Config& cfg) {
  if (!cfg.Pages || !cfg.Pages->CNAME) return std::nullopt;
  return *cfg.Pages->CNAME;
}

// The registrable domain (public suffix plus one label), or empty.
std::string registrableDomain(const std::string& domain) {
  // libpsl can be built without its built-in list, and then there is no context to ask.
  const psl_ctx_t* psl = psl_builtin();
  if (!psl) return "";
  std::string lowered = platform::LowerASCII(domain);
  const char* registrable = psl_registrable_domain(psl, lowered.c_str());
  return registrable ? registrable : "";
}

// Keeps a refusal as the run's skip rows; returns what is left to fail with.
Error skipOn(pagesRun& run, const Error& err) {
  pagesErrorRows handled = pagesErrorResults(err);
  run.skipped = handled.value;
  return handled.err;
}

}  // namespace

stage::RepoSettingResult pagesNoRepositoryResult() {
  return skipRow(stage::RepoSettingCategory::WouldSkip, "no repository");
}

// Three error types are expected refusals and become one row each. Other errors come back in `err`
// with no row, so a caller has to look at both parts.
pagesErrorRows pagesErrorResults(const Error& err) {
  pagesErrorRows out;
  if (err.Is<gh::ErrInsufficientScope>()) {
    out.value.push_back(skipRow(stage::RepoSettingCategory::WouldSkipScope, std::string(stage::kTokenMissingScope)));
  } else if (const auto* setup = err.As<gh::ErrSetupSkipped>()) {
    out.value.push_back(skipRow(stage::RepoSettingCategory::WouldSkip, setup->reason));
  } else if (const auto* pending = err.As<gh::ErrPagesPending>()) {
    out.value.push_back(skipRow(stage::RepoSettingCategory::WouldSkip, pending->reason));
  } else {
    out.err = err;
  }
  return out;
}

// Has three outcomes besides a usable run: a null pointer when there is no preparation, a run with
// rows in `skipped` when the setup is refused, and an error for a failure that no row covers.
Result<std::shared_ptr<pagesRun>> preflightPages(const config::Config& cfg, const std::string& projectDir,
                                                 stage::ApplyMode mode,
                                                 const std::shared_ptr<pagesPreparation>& preparation,
                                                 const stage::RepoTarget& target) {
  if (!preparation) return std::shared_ptr<pagesRun>();
  auto run = std::make_shared<pagesRun>();
  run->prepared = preparation;
  if (target.missingRepo("Pages")) {
    run->skipped.push_back(pagesNoRepositoryResult());
    return run;
  }
  // The run points to this same preparation, so the values filled in here are the ones that the
  // apply step sees later.
  pagesPreparation& prep = *preparation;
  prep.ProjectName = target.Repo;
  prep.RepoURL = platform::RepoWebURL(target.Host, target.Owner, target.Repo);
  // The local files are processed in preview mode even when the run will apply. A page that cannot
  // be rendered thus fails before the first read from GitHub; the rows themselves are dropped.
  if (prep.Starter) {
    FileRows dry = processPagesStarter(cfg, projectDir, stage::ApplyMode::ModePreview, prep);
    if (dry.err) return dry.err;
  } else if (prep.Navigation) {
    Result<std::optional<stage::SwatchResult>> dry =
        processStaticPages(cfg, projectDir, stage::ApplyMode::ModePreview, &prep);
    if (!dry.ok()) return dry.error();
  }
  if (!target.Client) return Error::New("checking pages: no GitHub client");
  gh::RESTClient& client = *target.Client;

  gh::PagesRepositoryRead repository = gh::ReadPagesRepository(client, target.Owner, target.Repo);
  // Kept ahead of the error check because the read can bring a value and an error together.
  // `pagesDefaultBranch` can then still name the branch of a skipped run.
  run->repository = repository.value;
  if (repository.value) run->repositoryDefaultBranch = repository.value->DefaultBranch;
  if (repository.err) {
    if (Error err = skipOn(*run, repository.err)) return err;
    return run;
  }
  // Has to come before the environment read below, which takes `prep.Branch` from the same
  // preparation.
  if (run->repository && !run->repository->DefaultBranch.empty()) {
    if (Error err = preparePagesWorkflow(&prep, projectDir, mode, run->repository->DefaultBranch)) return err;
  }

  // Holds the first error of three dependent steps: if the site cannot be read, the environment
  // and the Actions policy are not asked for. A refusal still returns the run, now with its skip
  // row.
  Error read;
  Result<gh::PagesState> site = gh::ReadPages(client, target.Owner, target.Repo, run->repository->WriteAccess);
  if (!site.ok()) {
    read = site.error();
  } else {
    run->site = *site;
    Result<gh::PagesEnvironmentState> env =
        gh::ReadPagesEnvironment(client, target.Owner, target.Repo, prep.Branch, run->repository->AdminAccess);
    if (!env.ok()) {
      read = env.error();
    } else {
      run->environment = *env;
      read = checkPagesActions(cfg, prep, /*overlay=*/true, target);
    }
  }
  if (read) {
    if (Error err = skipOn(*run, read)) return err;
  }
  return run;
}

// Unchanged settings get a row too, but `cname` appears only when declared. The field names are
// the keys that `confirmedPagesResults` matches against the applied operations, so a name has to
// change in both places.
std::vector<stage::RepoSettingResult> comparePages(const config::Config& cfg, const pagesRun& run) {
  const gh::PagesEnvironmentState& env = run.environment;
  const gh::PagesState& site = run.site;
  std::vector<stage::RepoSettingResult> rows;
  rows.push_back(pagesRow("environment", "github-pages", env.Missing, env.Missing ? "" : "github-pages"));
  rows.push_back(pagesRow("branch", run.prepared ? run.prepared->Branch : "", env.AddBranch,
                          env.AddBranch ? "(none)" : env.Branch));
  // A missing site and a site with another build type both count as a change.
  rows.push_back(pagesRow("build_type", "workflow", !(site.Exists && site.BuildType == "workflow"), site.BuildType));
  std::optional<std::string> cname = declaredCNAME(cfg);
  if (cname) rows.push_back(pagesRow("cname", *cname, *cname != site.CNAME, site.CNAME));
  // A new domain reopens the HTTPS setting. With HTTPS enforced on `a.example.org` and
  // `b.example.org` declared, the row says "would set" although its old and new values are both
  // `true`.
  bool httpsDone = site.HTTPSEnforced && (!cname || *cname == site.CNAME);
  rows.push_back(pagesRow("https_enforced", "true", !httpsDone, site.HTTPSEnforced ? "true" : "false"));
  return rows;
}

// Keeps a row that needed no change or that an applied operation confirms. For the others
// `succeeded` decides: after a complete apply nothing had to be written, so the row becomes "no
// change"; after a failure the outcome is open and the row is dropped. If only the environment was
// created before an error, its row stays and an unconfirmed `build_type` row goes.
std::vector<stage::RepoSettingResult> confirmedPagesResults(const std::vector<stage::RepoSettingResult>& rows,
                                                            const std::vector<gh::Operation>& applied, bool succeeded) {
  std::set<std::string> confirmed;
  for (const gh::Operation& op : applied) {
    switch (op.kind) {
      // Either operation settles the build type: one creates the site, the other changes an
      // existing one.
      case gh::OperationKind::kCreatePages:
      case gh::OperationKind::kSetPagesBuildType:
        confirmed.insert("build_type");
        break;
      case gh::OperationKind::kSetPagesDomain:
        confirmed.insert("cname");
        break;
      case gh::OperationKind::kEnforcePagesHTTPS:
        confirmed.insert("https_enforced");
        break;
      case gh::OperationKind::kCreatePagesEnvironment:
        confirmed.insert("environment");
        break;
      case gh::OperationKind::kCreatePagesEnvironmentBranchPolicy:
        confirmed.insert("branch");
        break;
      default:
        break;
    }
  }
  std::vector<stage::RepoSettingResult> out;
  for (const stage::RepoSettingResult& row : rows) {
    if (row.Category == stage::RepoSettingCategory::NoChange || confirmed.count(row.Field)) {
      out.push_back(row);
    } else if (succeeded) {
      stage::RepoSettingResult unchanged = row;
      unchanged.Category = stage::RepoSettingCategory::NoChange;
      out.push_back(unchanged);
    }
  }
  return out;
}

// Chooses the advice by words in the pending reason, so those texts have to keep these words. The
// order counts: a reason that speaks of both verification and DNS gets the verification advice,
// and one that matches neither is taken as a wait for the certificate.
void pagesPendingGuidance(const config::Config& cfg, const gh::PagesState& site, const gh::ErrPagesPending& pending,
                          const stage::RepoTarget& target) {
  std::optional<std::string> declared = declaredCNAME(cfg);
  // The declared domain goes first, as it is the one being set up; the live one serves when none
  // is declared.
  std::string domain = declared ? *declared : site.CNAME;
  std::string reason = platform::LowerASCII(pending.reason);
  std::string web = platform::HostWebURL(target.Host, "");
  std::string line;
  if (reason.find("verif") != std::string::npos || reason.find("ownership") != std::string::npos) {
    line = "pages: verify " + domain + " with the TXT record shown in account Pages settings (" + web +
           "/settings/pages) or organisation Pages settings (" + web + "/organizations/" + target.Owner +
           "/settings/pages), then rerun vestak alter\n";
  } else if (reason.find("resolve") != std::string::npos || reason.find("dns") != std::string::npos) {
    std::string registrable = registrableDomain(domain);
    if (registrable.empty() || platform::EqualFoldASCII(domain, registrable)) {
      line = "pages: configure the apex domain with https://" + std::string(kDocsHost) +
             "/en/pages/configuring-a-custom-domain-for-your-github-pages-site/"
             "managing-a-custom-domain-for-your-github-pages-site\n";
    } else {
      line = "pages: point " + domain + " by CNAME to " + target.Owner + "." + std::string(kPagesDomain) + "\n";
    }
  } else {
    line = "pages: wait for the HTTPS certificate, then rerun vestak alter\n";
  }
  (void)target.stderr().Write(line);
}

pagesProcessResult processPagesWithParentObserver(const config::Config& cfg, const std::string& projectDir,
                                                  stage::ApplyMode mode, pagesRun* run,
                                                  const files::parentObserver* observer,
                                                  const stage::RepoTarget& target) {
  pagesProcessResult out;
  if (!run) return out;
  if (!run->skipped.empty()) {
    out.settings = run->skipped;
    return out;
  }
  pagesPreparation& prep = *run->prepared;
  if (stage::ShouldWrite(mode)) {
    // Repeats the preflight's policy check with `overlay` off, ahead of the first write, so a
    // refusal here leaves GitHub and the project unchanged by this function.
    if (Error err = checkPagesActions(cfg, prep, /*overlay=*/false, target)) {
      pagesErrorRows handled = pagesErrorResults(err);
      run->skipped = handled.value;
      out.settings = handled.value;
      out.err = handled.err;
      return out;
    }
  }
  // Has to be built before the apply, which receives the environment and the site by pointer; the
  // rows need the state from before the change.
  std::vector<stage::RepoSettingResult> rows = comparePages(cfg, *run);
  bool pending = false;
  if (stage::ShouldWrite(mode)) {
    gh::RESTClient& client = *target.Client;
    gh::PagesEnvironmentApply env = gh::ApplyPagesEnvironment(client, target.Owner, target.Repo, &run->environment);
    // Taken over even when the call failed, so that operations which did go through are still
    // reported.
    std::vector<gh::Operation> applied = env.value.applied;
    Error failed = env.err;
    if (!failed) {
      gh::PagesApplyOutcome site = gh::ApplyPages(client, target.Owner, target.Repo, &run->site, declaredCNAME(cfg));
      // Stored on failure as well, because the guidance for a pending site reads its domain from
      // here.
      run->site = site.site;
      applied.insert(applied.end(), site.result.applied.begin(), site.result.applied.end());
      failed = site.err;
    }
    if (failed) {
      pagesErrorRows handled = pagesErrorResults(failed);
      out.settings = confirmedPagesResults(rows, applied, false);
      out.settings.insert(out.settings.end(), handled.value.begin(), handled.value.end());
      if (handled.err) {
        out.err = handled.err;
        return out;
      }
      // A pending site does not stop the run: the workflow file is still handled, and only the
      // homepage is left for later. Another refusal returns here, before the file is touched.
      if (const auto* waiting = failed.As<gh::ErrPagesPending>()) {
        pagesPendingGuidance(cfg, run->site, *waiting, target);
        pending = true;
      } else {
        run->skipped = handled.value;
        return out;
      }
    } else {
      out.settings = confirmedPagesResults(rows, applied, true);
    }
  } else {
    out.settings = rows;
  }

  stage::SwatchResult file = prep.Result;
  auto writes = [](const stage::SwatchResult& r) {
    return r.Category == stage::SwatchCategory::WouldCopy || r.Category == stage::SwatchCategory::WouldOverwrite;
  };
  if (stage::ShouldWrite(mode) && writes(file)) {
    Result<platform::RootFS> root = platform::RootFS::Open(projectDir);
    if (!root.ok()) {
      out.err = root.error();
      return out;
    }
    // The file may have changed since the preflight, so the plan is made again just before
    // writing. The second `writes` test then leaves a file alone that no longer needs the change.
    if (Error err = preparePagesWorkflow(&prep, projectDir, mode, prep.Branch)) {
      out.err = err;
      return out;
    }
    file = prep.Result;
    if (writes(file)) {
      if (Error err = files::writeFileWithParentObserver(*root, prep.Entry.Path, prep.Content, observer)) {
        out.err = err;
        return out;
      }
      file = stage::SwatchResult{prep.Entry.Path, file.Category, {}};
    }
  } else if (stage::ShouldWrite(mode)) {
    // A run killed right after linking the workflow into place left its temporary.
    Result<platform::RootFS> root = platform::RootFS::Open(projectDir);
    if (Error err = root.ok() ? files::removeLeftoversBeside(*root, prep.Entry.Path) : root.error()) {
      out.err = err;
      return out;
    }
  }
  out.workflow = file;

  if (!pending) {
    gh::PagesState site = run->site;
    if (!stage::ShouldWrite(mode)) {
      site.Exists = true;
      if (std::optional<std::string> cname = declaredCNAME(cfg)) {
        site.CNAME = *cname;
        if (cname->empty()) site.HTMLURL.clear();
      }
    }
    const gh::PagesRepositoryState* repository = run->repository ? &*run->repository : nullptr;
    Result<std::vector<stage::RepoSettingResult>> homepage = processPagesHomepage(cfg, mode, repository, &site, target);
    if (!homepage.ok()) {
      out.err = homepage.error();
      return out;
    }
    out.settings.insert(out.settings.end(), homepage->begin(), homepage->end());
  }
  return out;
}

stage::DefaultBranchRead pagesDefaultBranch(const pagesRun* run) {
  using Known = stage::DefaultBranchRead::Known;
  if (!run) return {};
  // A refusal counts only when the branch is unknown. If the repository was read and a later read
  // was refused, the branch is still answered; with no branch and no refusal, the answer is an
  // empty name.
  if (!run->repositoryDefaultBranch && !run->skipped.empty()) return {Known::Refused, ""};
  return {Known::Answered, run->repositoryDefaultBranch.value_or("")};
}

}  // namespace vestak::pages
