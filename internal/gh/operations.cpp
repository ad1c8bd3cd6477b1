/*
 * Builds Operation values and turns them into the words used in reports. Operation::String()
 * answers the fixed phrases itself and hands the label kinds and the security switches to helpers,
 * since their words also depend on the label or on the direction. A kind it does not list goes to
 * variableOperationText, which passes what it does not know on to pagesOperationText. The known
 * flag travels down that chain and tells a recognised kind from a number that no switch lists.
 */
#include "internal/gh/operations.hpp"

#include "internal/platform/quote.hpp"

namespace vestak::gh {

// Leaves enable false and both names empty. For a switch kind this reads as turning it off:
// Op(kSetVulnerabilityAlerts) gives "disable vulnerability alerts", so use SecurityFeatureOp where
// the direction matters.
Operation Op(OperationKind kind) { return Operation{kind, false, "", ""}; }

// Keeps the name as given. Quoting happens when the text is made, so comparing two operations
// compares the plain names.
Operation CreateLabelOp(std::string name) {
  return Operation{OperationKind::kCreateLabel, false, std::move(name), ""};
}

Operation UpdateLabelOp(std::string name) {
  return Operation{OperationKind::kUpdateLabel, false, std::move(name), ""};
}

// The kind is not checked. For a kind outside the four switches, enable does not show in the words
// but still counts when operations are compared.
Operation SecurityFeatureOp(OperationKind kind, bool enable) { return Operation{kind, enable, "", ""}; }

// Quote wraps the name in double quotes and escapes quotes inside it, so a name with spaces or
// quotes keeps clear bounds in a report.
std::string labelOperationText(const Operation& op) {
  switch (op.kind) {
    case OperationKind::kCreateLabel:
      return "create label " + platform::Quote(op.label);
    case OperationKind::kUpdateLabel:
      return "update label " + platform::Quote(op.label);
    default:
      return "";
  }
}

std::string securityFeatureText(const Operation& op) {
  // Stays null only on the default path, which returns before the text is joined, so the
  // concatenation below never meets a null pointer.
  const char* feature = nullptr;
  switch (op.kind) {
    case OperationKind::kSetPrivateVulnerabilityReporting:
      feature = "private vulnerability reporting";
      break;
    case OperationKind::kSetVulnerabilityAlerts:
      feature = "vulnerability alerts";
      break;
    case OperationKind::kSetAutomatedSecurityFixes:
      feature = "automated security fixes";
      break;
    case OperationKind::kSetImmutableReleases:
      feature = "immutable releases";
      break;
    default:
      return "";
  }
  // The std::string around the first part is needed, because two plain character pointers cannot
  // be added.
  return std::string(op.enable ? "enable " : "disable ") + feature;
}

std::string pagesOperationText(const Operation& op, bool& known) {
  // Set first so that each case can simply return its words; the default branch alone clears it.
  known = true;
  switch (op.kind) {
    case OperationKind::kFetchPagesRepository:
      return "fetch pages repository";
    case OperationKind::kFetchPages:
      return "fetch pages";
    case OperationKind::kCreatePages:
      return "create pages";
    case OperationKind::kSetPagesBuildType:
      return "set pages build type";
    case OperationKind::kSetPagesDomain:
      return "set pages domain";
    case OperationKind::kEnforcePagesHTTPS:
      return "enforce pages https";
    case OperationKind::kFetchPagesEnvironment:
      return "fetch pages environment";
    case OperationKind::kListPagesEnvironmentPolicies:
      return "list pages environment policies";
    case OperationKind::kCreatePagesEnvironment:
      return "create pages environment";
    case OperationKind::kCreatePagesEnvironmentBranchPolicy:
      return "create pages environment branch policy";
    case OperationKind::kFetchPagesBranch:
      return "fetch pages branch";
    default:
      known = false;
      return "";
  }
}

std::string variableOperationText(const Operation& op, bool& known) {
  known = true;
  switch (op.kind) {
    case OperationKind::kFetchVariables:
      return "fetch variables";
    case OperationKind::kCreateVariable:
      return "create variable " + platform::Quote(op.variable);
    case OperationKind::kUpdateVariable:
      return "update variable " + platform::Quote(op.variable);
    default:
      // The callee sets known again, so its verdict on the kind replaces the true set above.
      return pagesOperationText(op, known);
  }
}

// A new kind needs a case in one of these switches. Because each has a default branch, a forgotten
// kind brings no compiler warning for an unhandled enumerator, just empty words in the report.
std::string Operation::String() const {
  switch (kind) {
    case OperationKind::kFetchActionsPermissions:
      return "fetch actions permissions";
    case OperationKind::kFetchSelectedActionsPermissions:
      return "fetch selected actions permissions";
    case OperationKind::kSetActionsPermissions:
      return "set actions permissions";
    case OperationKind::kSetSelectedActionsPermissions:
      return "set selected actions permissions";
    case OperationKind::kDisableActionsForSelectedTransition:
      return "disable actions for selected policy transition";
    case OperationKind::kDisableActionsForSelectedUpdate:
      return "disable actions for selected policy update";
    case OperationKind::kFetchWorkflowPermissions:
      return "fetch workflow permissions";
    case OperationKind::kSetWorkflowPermissions:
      return "set workflow permissions";
    case OperationKind::kFetchPrivateVulnerabilityReporting:
      return "fetch private vulnerability reporting";
    case OperationKind::kFetchVulnerabilityAlerts:
      return "fetch vulnerability alerts";
    case OperationKind::kFetchAutomatedSecurityFixes:
      return "fetch automated security fixes";
    // These four share one helper because their words start with "enable" or "disable", depending
    // on the enable field.
    case OperationKind::kSetPrivateVulnerabilityReporting:
    case OperationKind::kSetVulnerabilityAlerts:
    case OperationKind::kSetAutomatedSecurityFixes:
    case OperationKind::kSetImmutableReleases:
      return securityFeatureText(*this);
    case OperationKind::kPatchRepoSettings:
      return "patch repo settings";
    case OperationKind::kSetTopics:
      return "set topics";
    case OperationKind::kFetchSecurityAndAnalysis:
      return "fetch security and analysis";
    case OperationKind::kFetchCodeScanningSetup:
      return "fetch code scanning setup";
    case OperationKind::kSetCodeScanningSetup:
      return "set code scanning setup";
    case OperationKind::kFetchCodeQualitySetup:
      return "fetch code quality setup";
    case OperationKind::kSetCodeQualitySetup:
      return "set code quality setup";
    case OperationKind::kCreateLabel:
    case OperationKind::kUpdateLabel:
      return labelOperationText(*this);
    case OperationKind::kListRulesets:
      return "list rulesets";
    case OperationKind::kFetchRuleset:
      return "fetch ruleset";
    case OperationKind::kSetRuleset:
      return "set ruleset";
    case OperationKind::kFetchImmutableReleases:
      return "fetch immutable releases";
    case OperationKind::kFetchArtifactAndLogRetention:
      return "fetch actions artifact and log retention";
    case OperationKind::kSetArtifactAndLogRetention:
      return "set actions artifact and log retention";
    case OperationKind::kFetchForkPRContributorApproval:
      return "fetch fork pull request contributor approval";
    case OperationKind::kSetForkPRContributorApproval:
      return "set fork pull request contributor approval";
    // Variable and Pages kinds arrive here, as do kNone and numbers outside the enum. The value
    // 47, for example, falls through all three switches, comes back with known false and yields an
    // empty string.
    default: {
      bool known = false;
      std::string text = variableOperationText(*this, known);
      return known ? text : std::string();
    }
  }
}

}  // namespace vestak::gh
