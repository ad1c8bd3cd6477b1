/*
 * Decides what should happen to the Dependabot file from the configuration, a snapshot of the
 * destination and the rendered bodies. The selection and the bodies are prepared first,
 * planDependabot then picks an outcome and, for a create or replace, the full output, and the
 * reporting functions turn the plan or the error into a result row and guidance. A file counts as
 * owned only if it carries the managed marker, which the output puts on a line before the body.
 * Conflicts travel as errors of their own type, which lets dependabotConflictResult tell them from
 * other failures.
 */
#include "internal/dependabot/dependabot_plan.hpp"

#include "internal/platform/quote.hpp"
#include "internal/stage/marker.hpp"
#include "internal/stage/run_report.hpp"
#include "internal/swatch/registry.hpp"

namespace vestak::dependabot {

namespace {

// The bodies of earlier releases, kept only to recognise the Go state of a
// file they wrote: without the cool-downs, and without the Go modules
// group.
constexpr std::string_view kLegacyGoEnabledBody =
    "version: 2\n"
    "updates:\n"
    "  - package-ecosystem: \"github-actions\"\n"
    "    directory: \"/\"\n"
    "    schedule:\n"
    "      interval: \"monthly\"\n"
    "    groups:\n"
    "      github-actions:\n"
    "        patterns:\n"
    "          - \"*\"\n"
    "\n"
    "  - package-ecosystem: gomod\n"
    "    directory: /\n"
    "    schedule:\n"
    "      interval: weekly\n"
    "\n"
    "  - package-ecosystem: nix\n"
    "    directory: /\n"
    "    schedule:\n"
    "      interval: weekly\n";

// The text above without its gomod entry. Both are compared byte for byte, so even a change to
// quotes or indentation would stop files that hold them from being recognised.
constexpr std::string_view kLegacyGoDisabledBody =
    "version: 2\n"
    "updates:\n"
    "  - package-ecosystem: \"github-actions\"\n"
    "    directory: \"/\"\n"
    "    schedule:\n"
    "      interval: \"monthly\"\n"
    "    groups:\n"
    "      github-actions:\n"
    "        patterns:\n"
    "          - \"*\"\n"
    "\n"
    "  - package-ecosystem: nix\n"
    "    directory: /\n"
    "    schedule:\n"
    "      interval: weekly\n";

// Expects LF-only input: "a\nb\n" becomes "a\r\nb\r\n", while an existing "\r\n" would turn into
// "\r\r\n".
std::string crlf(std::string_view body) {
  std::string out;
  // Allows for one line break in 16 bytes, so 1600 bytes reserve 1700. A body with shorter lines
  // only makes the string grow again.
  out.reserve(body.size() + body.size() / 16);
  for (char c : body) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Also gives planDependabot its starting plan, whose outcome is overwritten once the destination
// has been judged.
dependabotPlan notRequested(const dependabotSnapshot& snapshot, dependabotOutcome outcome) {
  dependabotPlan plan;
  plan.Snapshot = snapshot;
  plan.Outcome = outcome;
  return plan;
}

// The output for the Go state; an unchanged owned file turns a replace
// into outcome unchanged.
Result<dependabotPlan> buildDependabotPlan(dependabotPlan plan, dependabotOutcome requested, bool goEnabled,
                                           const dependabotBodies& bodies) {
  const std::string& body = goEnabled ? bodies.enabled : bodies.disabled;
  const std::string marker = stage::managedMarker(kDependabotPath) + "\n";
  // The marker line counts towards the limit, and a total exactly equal to it passes.
  if (marker.size() + body.size() > kDependabotMaxBytes) {
    return dependabotConflict("the planned output exceeds 1048576 bytes");
  }
  plan.Output.reserve(marker.size() + body.size());
  plan.Output = marker;
  plan.Output += body;
  plan.GoKnown = true;
  plan.GoEnabled = goEnabled;
  plan.Outcome = requested;
  // The comparison covers the marker and the line endings too, so the same text with CRLF endings
  // is still a replace. A create is never turned into unchanged.
  if (requested == dependabotOutcome::replace && plan.Snapshot.Destination.Content &&
      *plan.Snapshot.Destination.Content == plan.Output) {
    plan.Outcome = dependabotOutcome::unchanged;
  }
  return plan;
}

}  // namespace

std::string dependabotConflictError::Message() const {
  return "dependabot destination " + platform::Quote(kDependabotPath) + " conflicts: " + reason_;
}

// Conflicts are built here so that they share the type dependabotConflictResult looks for; an
// ordinary Error with the same text would not become a conflict row.
Error dependabotConflict(std::string reason) { return Error::Make<dependabotConflictError>(std::move(reason)); }

// A null configuration gives the default selection. The first entry for the path decides and later
// duplicates are ignored. The Go settings are read even when no entry matches.
dependabotSelection dependabotSelectionFromConfig(const config::Config* cfg) {
  dependabotSelection selection;
  if (!cfg) return selection;
  for (const config::SwatchEntry& entry : cfg->Swatches) {
    if (entry.Path != kDependabotPath) continue;
    selection.Configured = true;
    selection.Alteration = entry.mode();
    break;
  }
  selection.GoDeclared = config::GoDeclared(cfg);
  selection.GoEnabled = config::GoEnabled(cfg);
  return selection;
}

// Both bodies are needed whichever one gets written, because recogniseDependabotState compares an
// existing file with each of them.
Result<dependabotBodies> renderDependabotBodies() {
  // The catalogue holds both bodies as they are published; the Go-disabled
  // one is the catalogue's Go-less variant.
  Result<std::string> enabled = swatch::Content(kDependabotPath);
  if (!enabled.ok()) return Error::Wrap("rendering Go-enabled Dependabot body: ", enabled.error());
  Result<std::string> disabled = swatch::Content("go/dependabot-disabled.yml");
  if (!disabled.ok()) return Error::Wrap("rendering Go-disabled Dependabot body: ", disabled.error());
  // A stray '\r' would break the CRLF form that crlf derives from this body, so such a body is
  // rejected before it can be compared or written.
  if (enabled->find('\r') != std::string::npos) {
    return Error::New("rendered enabled Dependabot body is not LF-only");
  }
  if (disabled->find('\r') != std::string::npos) {
    return Error::New("rendered disabled Dependabot body is not LF-only");
  }
  dependabotBodies bodies;
  bodies.enabled = std::move(*enabled);
  bodies.disabled = std::move(*disabled);
  // Each text is paired with the Go state it stands for; these texts are matched against but never
  // written.
  bodies.legacy = {{std::string(kLegacyGoEnabledBody), true}, {std::string(kLegacyGoDisabledBody), false}};
  return bodies;
}

// No value means that the marker is absent, that no known body matches, or that matches disagree
// on the Go state. An owned file holding the legacy text without gomod, in LF or CRLF, gives
// false.
std::optional<bool> recogniseDependabotState(std::string_view content, const dependabotBodies& bodies) {
  if (!stage::hasManagedMarker(content, kDependabotPath)) return std::nullopt;
  // Drops the marker line. Without a newline, find returns npos, and adding 1 wraps to 0, so rest
  // is then the whole content.
  std::string_view rest = content.substr(content.find('\n') + 1);
  std::vector<dependabotCanonicalBody> candidates = {{bodies.enabled, true}, {bodies.disabled, false}};
  candidates.insert(candidates.end(), bodies.legacy.begin(), bodies.legacy.end());
  std::optional<bool> state;
  for (const dependabotCanonicalBody& candidate : candidates) {
    // The whole body must use one kind of line ending; a mixture matches neither form.
    if (rest != candidate.Content && rest != crlf(candidate.Content)) continue;
    // Two candidates with the same text are harmless while they agree on the state. If they
    // disagreed, the file could not tell which was meant.
    if (state && *state != candidate.GoEnabled) return std::nullopt;
    state = candidate.GoEnabled;
  }
  return state;
}

// The order of the checks matters: a file that is not configured, or is set to Never, ends the
// planning before an alternate file or an odd destination can raise a conflict.
Result<dependabotPlan> planDependabot(const dependabotSelection& selection, const dependabotSnapshot& snapshot,
                                      const dependabotBodies& bodies) {
  using swatch::AlterationMode;
  if (!selection.Configured || selection.Alteration == AlterationMode::Never) {
    return notRequested(snapshot, dependabotOutcome::notRequested);
  }
  // FirstFit and Always lead to the same plan here, so an owned file is replaced under either
  // mode.
  if (selection.Alteration != AlterationMode::FirstFit && selection.Alteration != AlterationMode::Always) {
    return dependabotConflict("the alteration mode is invalid");
  }
  // Whatever kind of entry sits at the alternate path blocks the plan, be it a file, a link or a
  // directory.
  if (snapshot.Alternate.Kind != dependabotDestinationKind::missing) {
    return dependabotConflict("the alternate .github/dependabot.yaml entry exists");
  }
  dependabotPlan plan = notRequested(snapshot, dependabotOutcome::notRequested);
  const dependabotDestinationSnapshot& dest = snapshot.Destination;
  switch (dest.Kind) {
    case dependabotDestinationKind::missing:
      // With no Go setting declared and no existing file to take a state from, the Go-enabled body
      // is used.
      return buildDependabotPlan(std::move(plan), dependabotOutcome::create,
                                 selection.GoDeclared ? selection.GoEnabled : true, bodies);
    case dependabotDestinationKind::regular: {
      const std::string content = dest.Content.value_or("");
      if (!stage::hasManagedMarker(content, kDependabotPath)) {
        plan.Outcome = dependabotOutcome::foreign;
        return plan;
      }
      // A declared setting wins over what the file holds. Otherwise the file's own state is kept:
      // an owned file with the disabled body yields the disabled body again. An owned file edited
      // by hand is therefore a conflict while Go is undeclared, but is replaced once it is
      // declared.
      bool goEnabled = selection.GoEnabled;
      if (!selection.GoDeclared) {
        std::optional<bool> recognised = recogniseDependabotState(content, bodies);
        if (!recognised) return dependabotConflict("the owned content does not identify one canonical Go state");
        goEnabled = *recognised;
      }
      return buildDependabotPlan(std::move(plan), dependabotOutcome::replace, goEnabled, bodies);
    }
    case dependabotDestinationKind::symlink:
      return dependabotConflict("the destination is a symlink");
    case dependabotDestinationKind::directory:
      return dependabotConflict("the destination is a directory");
    case dependabotDestinationKind::other:
      return dependabotConflict("the destination is not a regular file");
  }
  // Reached only by a value outside the named kinds, since each case above returns.
  return dependabotConflict("the destination type is invalid");
}

// The categories describe a planned action, so a create is reported as WouldCopy and a replace as
// WouldOverwrite.
stage::SwatchResult dependabotResult(const dependabotPlan& plan) {
  const std::string path(kDependabotPath);
  switch (plan.Outcome) {
    case dependabotOutcome::notRequested:
      return {path, stage::SwatchCategory::Skipped, stage::NamedReason::NotConfigured};
    case dependabotOutcome::foreign: return {path, stage::SwatchCategory::Skipped, stage::NamedReason::NotOwned};
    case dependabotOutcome::unchanged: return {path, stage::SwatchCategory::NoChange, {}};
    case dependabotOutcome::create: return {path, stage::SwatchCategory::WouldCopy, {}};
    case dependabotOutcome::replace: return {path, stage::SwatchCategory::WouldOverwrite, {}};
  }
  return {path, stage::SwatchCategory::Conflict,
          stage::SwatchReason::Text("the Dependabot plan has an invalid outcome")};
}

bool dependabotConflictResult(const Error& err, stage::SwatchResult& row) {
  // Cleared before the type check, so a false return leaves an empty row and not the caller's
  // earlier one.
  row = stage::SwatchResult{};
  const dependabotConflictError* conflict = err.As<dependabotConflictError>();
  if (!conflict) return false;
  // Uses the bare reason rather than Message, because the row already carries the path in its own
  // field.
  row = stage::SwatchResult{std::string(kDependabotPath), stage::SwatchCategory::Conflict,
                            stage::SwatchReason::Text(conflict->Reason())};
  return true;
}

// Only the first row for the Dependabot path counts, and without one nothing is added. The plan
// may be null; that merely drops the note about ecosystems.
void appendDependabotReporting(stage::ExecuteResult& result, const std::vector<stage::SwatchResult>& rows,
                               const dependabotPlan* plan) {
  const stage::SwatchResult* row = nullptr;
  for (const stage::SwatchResult& r : rows) {
    if (r.Path == kDependabotPath) {
      row = &r;
      break;
    }
  }
  if (!row) return;
  const stage::SwatchCategory category = row->Category;
  // GoKnown is set only where an output is built, so a plan that stopped earlier makes no
  // statement about the ecosystems.
  if (plan && plan->GoKnown &&
      (category == stage::SwatchCategory::WouldCopy || category == stage::SwatchCategory::WouldOverwrite ||
       category == stage::SwatchCategory::NoChange)) {
    stage::appendGuidance(
        result,
        std::string("The selected Dependabot ecosystems are ") +
            (plan->GoEnabled ? "`github-actions`, `gomod`, and `nix`" : "`github-actions` and `nix`") + ".\n",
        output::GuidanceKind::Note);
  }
  if (category == stage::SwatchCategory::WouldOverwrite) {
    stage::appendGuidance(
        result,
        "Vestak replaces the complete Dependabot file. Custom schedules, groups, registries, comments, "
        "and other custom fields are not retained.\n",
        output::GuidanceKind::Step);
  }
  if (category == stage::SwatchCategory::Skipped && row->Reason.is(stage::NamedReason::NotOwned)) {
    stage::appendGuidance(
        result,
        "Optional: adopt Vestak's Dependabot templates.\n"
        "Location: `.github/dependabot.yml` is not owned by Vestak.\n"
        "Back up `.github/dependabot.yml` in Git or another user-controlled location before adoption.\n"
        "Review both supported Dependabot templates and every custom field that complete-file "
        "replacement will discard.\n"
        "Keep the file unmarked if any custom field must remain.\n"
        "For adoption, set `languages.go` explicitly to `true` or `false`, then add the exact Vestak "
        "marker.\n"
        "Resolve any `.github/dependabot.yaml` entry before adoption.\n"
        "Check: run `vestak baste`, review the complete preview, and run `vestak alter` only after "
        "approval.\n",
        output::GuidanceKind::Adoption);
  }
  if (category == stage::SwatchCategory::Conflict) {
    // Matches words from the reason that planDependabot gives. If that wording changes, this text
    // must change with it, or the guidance disappears without an error.
    if (row->Reason.text().find("alternate .github/dependabot.yaml") != std::string::npos) {
      stage::appendGuidance(result, "Resolve `.github/dependabot.yaml`, then run `vestak baste` again.\n",
                            output::GuidanceKind::Step);
    }
    // Depends in the same way on the reason given when an owned file's Go state is not recognised.
    // Either remedy avoids that branch: a declared setting skips recognition, and a file without
    // the marker is treated as foreign.
    if (row->Reason.text().find("does not identify one canonical Go state") != std::string::npos) {
      stage::appendGuidance(result,
                            "Set `languages.go` explicitly to `true` or `false`, or remove the Vestak marker, then run "
                            "`vestak baste` again.\n",
                            output::GuidanceKind::Step);
    }
  }
}

}  // namespace vestak::dependabot
