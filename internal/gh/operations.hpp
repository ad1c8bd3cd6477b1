#pragma once
// The remote steps that reads and writes of repository features perform,
// their words in reports, and what an apply call wrote and skipped.

#include <string>
#include <vector>

#include "internal/platform/error.hpp"

namespace vestak::gh {

/// One kind of remote step. The numbers are part of the interface: stages
/// map refused kinds to the configuration keys they cover.
enum class OperationKind : int {
  kNone = 0,
  kFetchActionsPermissions = 1,
  kFetchSelectedActionsPermissions = 2,
  kSetActionsPermissions = 3,
  kSetSelectedActionsPermissions = 4,
  kDisableActionsForSelectedTransition = 5,
  kDisableActionsForSelectedUpdate = 6,
  kFetchWorkflowPermissions = 7,
  kSetWorkflowPermissions = 8,
  kFetchPrivateVulnerabilityReporting = 9,
  kFetchVulnerabilityAlerts = 10,
  kFetchAutomatedSecurityFixes = 11,
  kSetPrivateVulnerabilityReporting = 12,
  kSetVulnerabilityAlerts = 13,
  kSetAutomatedSecurityFixes = 14,
  kPatchRepoSettings = 15,
  kSetTopics = 16,
  kFetchSecurityAndAnalysis = 17,
  kFetchCodeScanningSetup = 18,
  kSetCodeScanningSetup = 19,
  kFetchCodeQualitySetup = 20,
  kSetCodeQualitySetup = 21,
  kCreateLabel = 22,
  kUpdateLabel = 23,
  kListRulesets = 24,
  kFetchRuleset = 25,
  kSetRuleset = 26,
  kFetchImmutableReleases = 27,
  kSetImmutableReleases = 28,
  kFetchArtifactAndLogRetention = 29,
  kSetArtifactAndLogRetention = 30,
  kFetchForkPRContributorApproval = 31,
  kSetForkPRContributorApproval = 32,
  kFetchVariables = 33,
  kCreateVariable = 34,
  kUpdateVariable = 35,
  kFetchPagesRepository = 36,
  kFetchPages = 37,
  kCreatePages = 38,
  kSetPagesBuildType = 39,
  kSetPagesDomain = 40,
  kEnforcePagesHTTPS = 41,
  kFetchPagesEnvironment = 42,
  kListPagesEnvironmentPolicies = 43,
  kCreatePagesEnvironment = 44,
  kCreatePagesEnvironmentBranchPolicy = 45,
  kFetchPagesBranch = 46,
};

/// One remote step: its kind, the direction of an on/off switch, and the
/// label or variable it concerns. Compared field by field.
struct Operation {
  OperationKind kind = OperationKind::kNone;
  bool enable = false;
  std::string label;
  std::string variable;

  /// The words naming the step in reports; empty for an unknown kind.
  std::string String() const;
  bool operator==(const Operation&) const = default;
};

/// A step of the given kind alone.
Operation Op(OperationKind kind);
/// Creating or updating the named label.
Operation CreateLabelOp(std::string name);
Operation UpdateLabelOp(std::string name);
/// Switching a security feature (kinds 12, 13, 14, 28) on or off.
Operation SecurityFeatureOp(OperationKind kind, bool enable);

/// The words of the label kinds ("create label \"bug\""); empty otherwise.
std::string labelOperationText(const Operation& op);
/// The words of the switch kinds 12 to 14 and 28; empty otherwise.
std::string securityFeatureText(const Operation& op);
/// The words of the variable kinds 33 to 35 and the Pages kinds 36 to 46;
/// `known` reports whether the kind was one of them.
std::string variableOperationText(const Operation& op, bool& known);
std::string pagesOperationText(const Operation& op, bool& known);

/// A step that was not carried out, with the error that stopped it.
struct SkippedOperation {
  Operation operation;
  Error err;
};

/// What an apply call skipped (in the order attempted) and, for the writers
/// that report it, what it wrote.
struct ApplyResult {
  std::vector<SkippedOperation> skipped;
  std::vector<Operation> applied;
};

}  // namespace vestak::gh
