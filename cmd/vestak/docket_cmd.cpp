/*
 * Shows the GitHub login, repository and authentication state as a single progress stage followed
 * by a report. docket::Run gathers the facts, and this command only wraps them in events and
 * report items. The progress is stopped on both the failure and the success path, in the latter
 * case before anything is printed.
 */
#include "cmd/vestak/commands.hpp"
#include "internal/docket/docket.hpp"
#include "internal/output/document.hpp"
#include "internal/output/progress.hpp"

namespace vestak::cmd {

namespace {

constexpr const char* kIdentityStage = "identity";
constexpr const char* kIdentityStart = "Verifying GitHub identity";
constexpr const char* kIdentityDone = "GitHub identity checked";

}  // namespace

Error DocketCmd::Run() {
  vestak::output::Policy policy = PolicyOrDefault();
  vestak::output::Progress progress = vestak::output::StartProgress(policy);
  // Reuses the starting label, because the finished one would say that the identity was checked.
  auto fail = [&](Error err) {
    progress.Observe(CommandStageEvent(kIdentityStage, kIdentityStart, vestak::output::kPhaseError, err));
    progress.Stop();
    return err;
  };

  progress.Observe(CommandStageEvent(kIdentityStage, kIdentityStart, vestak::output::kPhaseStart));
  auto result = docket::Run(client);
  if (!result.ok()) return fail(result.error());
  progress.Observe(CommandStageEvent(kIdentityStage, kIdentityDone, vestak::output::kPhaseComplete));
  progress.Stop();

  vestak::output::Document doc;
  doc.Command = "docket";
  // The marker for no repository becomes an empty context, while the Repository item below still
  // shows it.
  doc.Context = result->Repository == docket::kNone ? std::string() : result->Repository;
  auto item = [](const char* name, const std::string& after) {
    vestak::output::Item it;
    it.Domain = "Identity";
    it.Name = name;
    it.After = after;
    // Nothing is changed by this command, so each item counts as already matching.
    it.Outcome = vestak::output::Outcome::AlreadyMatches;
    return it;
  };
  doc.Items.push_back(item("User", result->User));
  doc.Items.push_back(item("Repository", result->Repository));
  doc.Items.push_back(item("Authentication", std::string(docket::word(result->Auth))));
  // A report that cannot be written does not change the outcome.
  static_cast<void>(vestak::output::Print(policy, docket::FormatOutput(*result), doc));
  return Error();
}

}  // namespace vestak::cmd
