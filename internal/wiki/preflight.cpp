// The wiki preflight: before anything is written, checks the local wiki/
// and the managed workflow, reads the baseline and the repository, switches
// the wiki on when asked, inspects the remote wiki and plans, resumes or
// runs its import.
#include <nlohmann/json.hpp>

#include "internal/platform/repo_address.hpp"
#include "internal/platform/text.hpp"
#include "internal/swatch/registry.hpp"
#include "internal/wiki/guidance.hpp"
#include "internal/wiki/remote.hpp"
#include "internal/wiki/run.hpp"

namespace vestak::wiki {

namespace {

// The path stays empty because these refusals concern the wiki as a whole. With a cause, the
// original error stays in the chain; the callers that pass one have already put its text into
// `message`.
Error readiness(const std::string& reason, const std::string& message, Error cause = Error()) {
  if (cause) return Error::Make<WikiReadinessError>(reason, "", Error::WrapMessage(message, cause));
  return NewWikiReadinessError(reason, "", message);
}

}  // namespace

// A missing marker is a normal answer, an empty string, and preflightWiki hands it on as the base
// for inspection and snapshot. A marker that exists but does not hold a commit is a readiness
// error, and other file errors come back as they are.
Result<std::string> readWikiBaseline(const platform::RootFS& root) {
  auto info = root.Lstat(kBaselinePath);
  if (!info.ok()) {
    if (platform::IsNotExist(info.error())) return std::string();
    return info.error();
  }
  auto invalid = [] {
    return readiness("baseline-invalid", "wiki/.vestak-wiki-base must contain one full 40-character commit ID");
  };
  // Lstat does not follow links, so a symbolic link counts as not regular and is refused. A commit
  // ID with its newline takes 41 bytes, so 128 leaves room for stray whitespace while keeping the
  // read small.
  if (!info->IsRegular() || info->size > 128) return invalid();
  auto text = root.ReadFileLimited(kBaselinePath, 128);
  if (!text.ok()) return text.error();
  std::string id(platform::Trim(*text));
  // After trimming, exactly 40 lower-case hexadecimal characters must remain. A blank file is
  // therefore invalid, unlike a missing one, and so is an abbreviated or upper-case ID.
  if (!IsWikiCommit(id)) return invalid();
  return id;
}

// The order of steps is local checks, then repository metadata, then the remote wiki, then the
// import. `value` is set once the local checks pass and stays set when a later step fails, so a
// caller must look at `err` as well. Skips and next steps are reported through the run, without an
// error.
WikiPreflight preflightWiki(const config::Config* cfg, const std::string& projectDir, stage::ApplyMode mode,
                            bool hasWikiDeclared, const stage::RepoTarget& target, bool verbose) {
  WikiPreflight out;
  // HasWiki has three states: unset leaves the wiki unmanaged and returns here, while an explicit
  // false goes on, because the workflow plan is still checked for a disabled wiki.
  if (!hasWikiDeclared || !cfg || !cfg->Repository || !cfg->Repository->HasWiki) return out;
  auto run = std::make_shared<wikiRun>();
  run->enabled = *cfg->Repository->HasWiki;
  // The workflow is treated as Always unless the configuration has a swatch for the same path; if
  // several do, the last one wins.
  run->entry = {std::string(kWikiWorkflowPath), std::string(swatch::word(swatch::AlterationMode::Always))};
  for (const auto& e : cfg->Swatches) {
    if (e.Path == kWikiWorkflowPath) run->entry = e;
  }
  auto root = platform::RootFS::Open(projectDir);
  if (!root.ok()) {
    out.err = root.error();
    return out;
  }
  WikiGitLocation where(projectDir);
  if (run->enabled) {
    // A killed import may have left temporary files; the next apply run
    // removes them under the import lock before anything looks at wiki/.
    if (stage::ShouldWrite(mode)) {
      if (Error err = cleanStaleWikiImportState(projectDir, &where)) {
        out.err = err;
        return out;
      }
    }
    if (Error err = checkWikiSource(*root)) {
      // Another run's import in progress leaves its own temporary files in
      // wiki/: say that the import is busy rather than that they are there.
      if (Error busy = checkNoActiveWikiImport(projectDir, &where)) err = busy;
      out.err = err;
      return out;
    }
  }
  // Only a failure matters here; the plan itself is dropped. This call runs before the workflow
  // content is loaded, and for a disabled wiki it is the only one.
  if (auto plan = wikiWorkflow(*root, *run, mode); !plan.ok()) {
    out.err = plan.error();
    return out;
  }
  out.value = run;
  // A disabled wiki ends here, before any request to the API or the remote.
  if (!run->enabled) return out;

  const std::string page = platform::RepoWebURL(target.Host, target.Owner, target.Repo, "/wiki");
  const std::string remote = platform::RepoWebURL(target.Host, target.Owner, target.Repo, ".wiki.git");

  auto content = swatch::Content(kWikiWorkflowPath);
  if (!content.ok()) {
    out.err = content.error();
    return out;
  }
  run->content = *content;
  // Planned again now that the run carries the workflow content, which was still unset in the
  // first call.
  if (auto plan = wikiWorkflow(*root, *run, mode); !plan.ok()) {
    out.err = plan.error();
    return out;
  }
  // A problem that leaves the wiki unready ends the run, in a preview too:
  // the preview shows the refusal that the apply would give.
  auto blocked = [&](const Error& reason) {
    const std::string cause = verbose ? wikiGitCauseLine(reason) : "";
    out.err = Error::WrapMessage(wikiReadinessGuidance(reason, page) + (cause.empty() ? "" : "\n" + cause), reason);
    return out;
  };
  // Import bookkeeping errors go out unchanged, without the page guidance that `blocked` adds.
  auto failed = [&](const Error& err) {
    out.err = err;
    return out;
  };

  // Read before the repository is looked at, so an invalid marker blocks the run even when no
  // repository was found.
  auto baseline = readWikiBaseline(*root);
  if (!baseline.ok()) return blocked(baseline.error());
  if (!target.Found) {
    run->skipped = {SkipRow{"no repository"}};
    return out;
  }
  nlohmann::json meta;
  if (!target.Client) return blocked(readiness("metadata-failed", "reading wiki repository metadata: no GitHub client"));
  if (Error err = target.Client->Do("GET", "repos/" + target.Owner + "/" + target.Repo, std::nullopt, &meta)) {
    return blocked(readiness("metadata-failed", "reading wiki repository metadata: " + err.Message(), err));
  }
  // The optionals keep a missing or mistyped field apart from false. With "has_wiki": null,
  // hasWiki stays unset and the run is refused as incomplete, instead of taking the wiki for
  // disabled and sending the PATCH below.
  std::optional<bool> isPrivate, hasWiki;
  std::string defaultBranch;
  if (meta.is_object()) {
    if (meta.contains("private") && meta["private"].is_boolean()) isPrivate = meta["private"].get<bool>();
    if (meta.contains("has_wiki") && meta["has_wiki"].is_boolean()) hasWiki = meta["has_wiki"].get<bool>();
    if (meta.contains("default_branch") && meta["default_branch"].is_string()) defaultBranch = meta["default_branch"];
  }
  // Tested before completeness, so a private repository is skipped even when its other fields are
  // missing.
  if (isPrivate && *isPrivate) {
    run->skipped = {SkipRow{"not available for private repositories"}};
    return out;
  }
  if (!isPrivate || defaultBranch.empty() || !hasWiki) {
    return blocked(readiness("metadata-failed", "repository metadata is incomplete; check repository access and retry"));
  }
  if (!*hasWiki) {
    if (!stage::ShouldWrite(mode)) {
      // Not a refusal: the apply switches the wiki on first.
      run->nextSteps = wikiPreviewGuidance(
          readiness("disabled",
                    "wiki is disabled; vestak alter will enable repository.has_wiki through the API, then check and "
                    "import the wiki"),
          page);
      return out;
    }
    if (Error err = target.Client->Do("PATCH", "repos/" + target.Owner + "/" + target.Repo,
                                      std::string(R"({"has_wiki":true})"), nullptr)) {
      return blocked(readiness("metadata-failed", "enabling repository.has_wiki through the API: " + err.Message(), err));
    }
    if (target.Stderr) (void)target.Stderr->Write("set: repository.has_wiki = true\n");
    run->enabledViaAPI = true;
  }

  // Private repositories have already left, so this is true here. Together with the final `true`
  // (the wiki is on, or was just switched on) it lets an "access-unknown" result be confirmed as
  // "empty".
  const bool isPublic = !*isPrivate;
  Error inspection = InspectWiki(projectDir, remote, *baseline, isPublic, true);
  // Looked up even when the inspection found nothing wrong, because an import that was begun
  // earlier must still be resumed.
  auto pending = findWikiImport(projectDir, remote, &where);
  if (!pending.ok()) return failed(pending.error());
  if (!inspection && !*pending) return out;
  if (!*pending && wikiReadinessDetails(inspection).first == "empty") {
    run->nextSteps =
        "\nNext steps:\nThe wiki has no pages. GitHub creates the wiki repository when you save the first page.\n\n"
        "1. Create and save the first page at:\n   " +
        page + "\n   You can use the content of wiki/Home.md for this page.\n\n2. Run: vestak alter\n"
               "   Vestak imports the wiki automatically.\n";
    return out;
  }
  if (!*pending && !wikiAdoptionCandidate(inspection)) return blocked(inspection);
  // This is a separate read of the remote, whose head may have moved since the inspection, so the
  // snapshot's own verdict is checked again. A pending import skips the inspection verdict but not
  // this one.
  auto snapshot = ReadWikiSnapshot(projectDir, remote, *baseline, isPublic, true);
  if (!snapshot.ok()) return blocked(snapshot.error());
  if (snapshot->Readiness && !wikiAdoptionCandidate(snapshot->Readiness)) return blocked(snapshot->Readiness);
  if (!*pending) {
    // The wiki became adoptable between the two reads, so there is nothing to import.
    if (!snapshot->Readiness) return out;
    auto plan = planWikiImport(projectDir, remote, *snapshot);
    if (!plan.ok()) return failed(plan.error());
    run->importPlan = std::make_shared<wikiImportPlan>(std::move(*plan));
  } else {
    run->importPlan = std::make_shared<wikiImportPlan>(std::move(**pending));
    if (Error err = restoreWikiImport(projectDir, *run->importPlan, &*snapshot)) return failed(err);
  }
  if (stage::ShouldWrite(mode)) {
    if (Error err = applyWikiImport(projectDir, *run->importPlan, &where)) out.err = Error::Wrap("wiki adoption stopped: ", err);
  } else {
    run->nextSteps = "Review the wiki import preview. vestak alter imports the wiki automatically.\n";
  }
  return out;
}

}  // namespace vestak::wiki
