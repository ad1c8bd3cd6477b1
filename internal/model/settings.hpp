/*
 * Defines plain data records and, for each, a RecordTraits specialisation that ties configuration
 * keys to members. DecodeInto walks these tables to fill a record, settingFields turns them into
 * rows for reading, copying and comparing, and yamlKeys lists their keys. Nested records are
 * decoded by the same walk, one level deeper each time. A new member takes part only once it has a
 * row in its table; until then its key is treated as unknown.
 */
#pragma once
// The settings records behind the GitHub-facing sections of `.vestak.yml`:
// repository, Actions, code scanning, code quality, immutable releases, the
// branch ruleset, labels and Actions variables. The same records carry the
// declaration and the live state read back from GitHub.
//
// Every optional field keeps a key that was not declared (std::nullopt)
// apart from a declared false, 0, empty text or empty list. Records with a
// catch-all gather every key that names no field in `Extra`.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "internal/model/field_table.hpp"
#include "internal/platform/error.hpp"

namespace vestak::model {

// Its table numbers the listed fields 0 to 25 in the order of declaration, with Extra after them.
// Values are held as given: which texts a title or permission field may take is not checked while
// decoding.
struct RepositorySettings {
  std::optional<std::string> Description;  // description
  std::optional<std::string> Homepage;  // homepage
  // With has_wiki: false this holds false; with the key missing or null it holds nothing. Code
  // that reads the value without first testing for presence would confuse the two.
  std::optional<bool> HasWiki;  // has_wiki
  std::optional<bool> HasDiscussions;  // has_discussions
  std::optional<bool> HasProjects;  // has_projects
  std::optional<bool> HasIssues;  // has_issues
  std::optional<bool> AllowMergeCommit;  // allow_merge_commit
  std::optional<bool> AllowSquashMerge;  // allow_squash_merge
  std::optional<bool> AllowRebaseMerge;  // allow_rebase_merge
  std::optional<std::string> SquashMergeCommitTitle;  // squash_merge_commit_title
  std::optional<std::string> SquashMergeCommitMessage;  // squash_merge_commit_message
  std::optional<std::string> MergeCommitTitle;  // merge_commit_title
  std::optional<std::string> MergeCommitMessage;  // merge_commit_message
  std::optional<bool> DeleteBranchOnMerge;  // delete_branch_on_merge
  std::optional<bool> AllowUpdateBranch;  // allow_update_branch
  std::optional<bool> AllowAutoMerge;  // allow_auto_merge
  std::optional<bool> WebCommitSignoffRequired;  // web_commit_signoff_required
  // The member name and the key differ slightly here (Report against reporting). The string in the
  // field table decides which key is read, so the member can be renamed without changing the file
  // format.
  std::optional<bool> PrivateVulnerabilityReportEnabled;  // private_vulnerability_reporting_enabled
  std::optional<bool> VulnerabilityAlertsEnabled;  // vulnerability_alerts_enabled
  std::optional<bool> AutomatedSecurityFixesEnabled;  // automated_security_fixes_enabled
  // An empty list is a declared value and differs from an absent one. Lists compare element by
  // element, so the same topics in another order make two records unequal.
  std::optional<std::vector<std::string>> Topics;  // topics
  std::optional<std::string> DefaultWorkflowPermissions;  // default_workflow_permissions
  std::optional<bool> CanApprovePullRequestReviews;  // can_approve_pull_request_reviews
  std::optional<std::string> SecretScanning;  // secret_scanning
  std::optional<std::string> SecretScanningPushProtection;  // secret_scanning_push_protection
  std::optional<std::string> SecretScanningNonProviderPatterns;  // secret_scanning_non_provider_patterns
  // A misspelt key such as has_wikis does not fail the decoding; it ends up here with its value.
  Extras Extra;  // catch-all

  // The comparison covers Extra as well, so two records that agree on every named field are still
  // unequal when their unknown keys differ. An absent flag is not equal to a false one.
  bool operator==(const RepositorySettings&) const = default;
};

// Nested in ActionsSettings. It is declared first because std::optional needs the complete type of
// what it holds.
struct ArtifactAndLogRetentionSettings {
  // A written 0 is kept as 0 and not read as missing; no range is applied here.
  std::optional<int64_t> Days;  // days
  Extras Extra;  // catch-all

  bool operator==(const ArtifactAndLogRetentionSettings&) const = default;
};

// A nested record with a single key, so that it mirrors the nesting of the file.
struct ForkPRContributorApprovalSettings {
  // Any text is accepted while decoding; ForkPRContributorApprovalPolicies lists the known values
  // for code that wants to compare.
  std::optional<std::string> ApprovalPolicy;  // approval_policy
  Extras Extra;  // catch-all

  bool operator==(const ForkPRContributorApprovalSettings&) const = default;
};

// Mixes leaf fields with two nested records. A nested record counts as one field: its row copies,
// compares and clears it whole, not key by key.
struct ActionsSettings {
  std::optional<bool> Enabled;  // enabled
  std::optional<std::string> AllowedActions;  // allowed_actions
  std::optional<bool> SHAPinningRequired;  // sha_pinning_required
  std::optional<bool> GitHubOwnedAllowed;  // github_owned_allowed
  std::optional<bool> VerifiedAllowed;  // verified_allowed
  std::optional<std::vector<std::string>> PatternsAllowed;  // patterns_allowed
  // Presence is that of the whole group. An empty mapping gives a present record without Days,
  // while a null or missing key gives no record, so both levels need a test before Days is read.
  std::optional<ArtifactAndLogRetentionSettings> ArtifactAndLogRetention;  // artifact_and_log_retention
  std::optional<ForkPRContributorApprovalSettings> ForkPRContributorApproval;  // fork_pr_contributor_approval
  Extras Extra;  // catch-all

  bool operator==(const ActionsSettings&) const = default;
};

// Shares the keys state and languages with CodeQualitySettings, but each record has its own table,
// so languages has index 3 here and 1 there. An index means something only together with its
// record type.
struct CodeScanningSettings {
  std::optional<std::string> State;  // state
  std::optional<std::string> QuerySuite;  // query_suite
  std::optional<std::string> ThreatModel;  // threat_model
  std::optional<std::vector<std::string>> Languages;  // languages
  Extras Extra;  // catch-all

  bool operator==(const CodeScanningSettings&) const = default;
};

// Kept as a type of its own rather than a part of CodeScanningSettings, so rows of the one cannot
// be applied to the other.
struct CodeQualitySettings {
  std::optional<std::string> State;  // state
  std::optional<std::vector<std::string>> Languages;  // languages
  Extras Extra;  // catch-all

  bool operator==(const CodeQualitySettings&) const = default;
};

// Even with one flag, this is a record: the unknown keys of its mapping are kept beside the flag.
struct ImmutableReleasesSettings {
  std::optional<bool> Enabled;  // enabled
  Extras Extra;  // catch-all

  bool operator==(const ImmutableReleasesSettings&) const = default;
};

// One element of the list in RulesetSettings::BypassActors. A null element of that list decodes to
// an empty record and keeps its place, so the fields may all be absent.
struct RulesetBypassActor {
  std::optional<int64_t> ActorID;  // actor_id
  std::optional<std::string> ActorType;  // actor_type
  std::optional<std::string> BypassMode;  // bypass_mode
  Extras Extra;  // catch-all

  bool operator==(const RulesetBypassActor&) const = default;
};

// Include and Exclude are independent: either may be absent, or declared as an empty list, without
// affecting the other.
struct RulesetRefName {
  std::optional<std::vector<std::string>> Include;  // include
  std::optional<std::vector<std::string>> Exclude;  // exclude
  Extras Extra;  // catch-all

  bool operator==(const RulesetRefName&) const = default;
};

// Wraps the single known condition, so a condition under another key is kept in Extra.
struct RulesetConditions {
  std::optional<RulesetRefName> RefName;  // ref_name
  Extras Extra;  // catch-all

  bool operator==(const RulesetConditions&) const = default;
};

// Reached through rules, pull_request and parameters, so a failure in the first field names a path
// ending in rules.pull_request.parameters.required_approving_review_count.
struct RulesetPullRequestParameters {
  // Here 0 is a real declaration, distinct from leaving the count out.
  std::optional<int64_t> RequiredApprovingReviewCount;  // required_approving_review_count
  std::optional<bool> DismissStaleReviewsOnPush;  // dismiss_stale_reviews_on_push
  std::optional<bool> RequireCodeOwnerReview;  // require_code_owner_review
  std::optional<bool> RequireLastPushApproval;  // require_last_push_approval
  std::optional<bool> RequiredReviewThreadResolution;  // required_review_thread_resolution
  std::optional<bool> RequireExtraApprovalForUnattributedChanges;  // require_extra_approval_for_unattributed_changes
  std::optional<std::vector<std::string>> AllowedMergeMethods;  // allowed_merge_methods
  Extras Extra;  // catch-all

  bool operator==(const RulesetPullRequestParameters&) const = default;
};

// A switch beside a group of parameters, the shape that RulesetStatusChecks and
// RulesetCodeScanning repeat. The three share one key list, so a key added to only one of them
// would make that list wrong for the others.
struct RulesetPullRequest {
  std::optional<bool> Enabled;  // enabled
  // Independent of Enabled: decoding keeps the parameters even when the switch is false or
  // missing.
  std::optional<RulesetPullRequestParameters> Parameters;  // parameters
  Extras Extra;  // catch-all

  bool operator==(const RulesetPullRequest&) const = default;
};

// One element of RequiredStatusChecks in RulesetStatusChecksParameters.
struct RulesetStatusCheck {
  // Not optional: a missing key leaves an empty text, the same as an empty text in the file, and
  // the Set flag of its row stays false even when text is there. Test for emptiness instead.
  std::string Context;  // context
  // Absence can be told apart here, unlike for Context.
  std::optional<int64_t> IntegrationID;  // integration_id
  Extras Extra;  // catch-all

  bool operator==(const RulesetStatusCheck&) const = default;
};

// The nested list bears the same key as the rule that encloses it, so a path can read
// rules.required_status_checks.parameters.required_status_checks[0].context.
struct RulesetStatusChecksParameters {
  std::optional<bool> StrictRequiredStatusChecksPolicy;  // strict_required_status_checks_policy
  std::optional<bool> DoNotEnforceOnCreate;  // do_not_enforce_on_create
  // An absent list, an empty list and a filled one are three different states. The elements keep
  // the order of the file, and equality depends on that order.
  std::optional<std::vector<RulesetStatusCheck>> RequiredStatusChecks;  // required_status_checks
  Extras Extra;  // catch-all

  bool operator==(const RulesetStatusChecksParameters&) const = default;
};

// Same switch and parameters shape as the pull request rule, with parameters of its own type.
struct RulesetStatusChecks {
  std::optional<bool> Enabled;  // enabled
  std::optional<RulesetStatusChecksParameters> Parameters;  // parameters
  Extras Extra;  // catch-all

  bool operator==(const RulesetStatusChecks&) const = default;
};

// All three named fields are plain texts, so none can report that it was left out. Compare them
// with the empty text where that matters.
struct RulesetCodeScanningTool {
  std::string Tool;  // tool
  std::string AlertsThreshold;  // alerts_threshold
  std::string SecurityAlertsThreshold;  // security_alerts_threshold
  Extras Extra;  // catch-all

  bool operator==(const RulesetCodeScanningTool&) const = default;
};

// Holds the tools one level below the rule itself, following the nesting of the keys.
struct RulesetCodeScanningParameters {
  std::optional<std::vector<RulesetCodeScanningTool>> CodeScanningTools;  // code_scanning_tools
  Extras Extra;  // catch-all

  bool operator==(const RulesetCodeScanningParameters&) const = default;
};

// Parameters can be absent, and so can the list within them; a reader has to test both before
// walking the tools.
struct RulesetCodeScanning {
  std::optional<bool> Enabled;  // enabled
  std::optional<RulesetCodeScanningParameters> Parameters;  // parameters
  Extras Extra;  // catch-all

  bool operator==(const RulesetCodeScanning&) const = default;
};

// The first six rules are bare flags, and the last three are records with a switch and parameters.
// A flag that is absent says nothing about the rule, while false is a declaration.
struct RulesetRules {
  std::optional<bool> Creation;  // creation
  std::optional<bool> Update;  // update
  std::optional<bool> Deletion;  // deletion
  std::optional<bool> RequiredLinearHistory;  // required_linear_history
  std::optional<bool> RequiredSignatures;  // required_signatures
  std::optional<bool> NonFastForward;  // non_fast_forward
  std::optional<RulesetPullRequest> PullRequest;  // pull_request
  std::optional<RulesetStatusChecks> RequiredStatusChecks;  // required_status_checks
  std::optional<RulesetCodeScanning> CodeScanning;  // code_scanning
  Extras Extra;  // catch-all

  bool operator==(const RulesetRules&) const = default;
};

// The root of the ruleset records, declared after the types it holds because they must be
// complete. Optional fields at each level let a partial declaration stay partial: a file that sets
// only enforcement leaves the other three fields absent.
struct RulesetSettings {
  std::optional<std::string> Enforcement;  // enforcement
  // An empty list declares that there are no bypass actors; a missing key declares nothing about
  // them.
  std::optional<std::vector<RulesetBypassActor>> BypassActors;  // bypass_actors
  std::optional<RulesetConditions> Conditions;  // conditions
  std::optional<RulesetRules> Rules;  // rules
  Extras Extra;  // catch-all

  bool operator==(const RulesetSettings&) const = default;
};

// Plain texts and no catch-all: missing keys give empty texts, and unknown ones are dropped
// without a trace. Its operator== is exact on the colour, so use LabelNeedsUpdate to decide
// whether a label has to be rewritten.
struct LabelEntry {
  std::string Name;  // name
  std::string Color;  // color
  std::string Description;  // description

  bool operator==(const LabelEntry&) const = default;
};

// Name is plain but Value is optional, so a variable with an empty value differs from an entry
// that gives no value.
struct VariableEntry {
  std::string Name;  // name
  std::optional<std::string> Value;  // value

  bool operator==(const VariableEntry&) const = default;
};

// Field tables.

template <>
struct RecordTraits<RepositorySettings> {
  // With true, DecodeInto compiles the branch that writes to Extra, so the record must have that
  // member.
  static constexpr bool kCatchAll = true;
  // Built from constants and member pointers, so no record is needed to read the table. The
  // positions are written by hand: a field inserted in the middle means renumbering those after
  // it, here and in the order of declaration.
  static constexpr auto Fields() {
    using R = RepositorySettings;
    using S = output::Section;
    // Rows marked In(S::Security) are reported under that section, the others under Settings by
    // default. ReportSection thus gives Security for secret_scanning and Settings for topics. The
    // mark affects reports only; all the keys are still read from the same mapping.
    return std::make_tuple(
        Def("description", 0, &R::Description),
        Def("homepage", 1, &R::Homepage),
        Def("has_wiki", 2, &R::HasWiki),
        Def("has_discussions", 3, &R::HasDiscussions),
        Def("has_projects", 4, &R::HasProjects),
        Def("has_issues", 5, &R::HasIssues),
        Def("allow_merge_commit", 6, &R::AllowMergeCommit),
        Def("allow_squash_merge", 7, &R::AllowSquashMerge),
        Def("allow_rebase_merge", 8, &R::AllowRebaseMerge),
        Def("squash_merge_commit_title", 9, &R::SquashMergeCommitTitle),
        Def("squash_merge_commit_message", 10, &R::SquashMergeCommitMessage),
        Def("merge_commit_title", 11, &R::MergeCommitTitle),
        Def("merge_commit_message", 12, &R::MergeCommitMessage),
        Def("delete_branch_on_merge", 13, &R::DeleteBranchOnMerge),
        Def("allow_update_branch", 14, &R::AllowUpdateBranch),
        Def("allow_auto_merge", 15, &R::AllowAutoMerge),
        Def("web_commit_signoff_required", 16, &R::WebCommitSignoffRequired),
        Def("private_vulnerability_reporting_enabled", 17, &R::PrivateVulnerabilityReportEnabled).In(S::Security),
        Def("vulnerability_alerts_enabled", 18, &R::VulnerabilityAlertsEnabled).In(S::Security),
        Def("automated_security_fixes_enabled", 19, &R::AutomatedSecurityFixesEnabled).In(S::Security),
        Def("topics", 20, &R::Topics),
        Def("default_workflow_permissions", 21, &R::DefaultWorkflowPermissions),
        Def("can_approve_pull_request_reviews", 22, &R::CanApprovePullRequestReviews),
        Def("secret_scanning", 23, &R::SecretScanning).In(S::Security),
        Def("secret_scanning_push_protection", 24, &R::SecretScanningPushProtection).In(S::Security),
        Def("secret_scanning_non_provider_patterns", 25, &R::SecretScanningNonProviderPatterns).In(S::Security));
  }
};

// Having this specialisation is what makes the type a SettingsRecord, and so selects the
// decodeField overload for nested records when ActionsSettings is decoded.
template <>
struct RecordTraits<ArtifactAndLogRetentionSettings> {
  static constexpr bool kCatchAll = true;
  static constexpr auto Fields() {
    using R = ArtifactAndLogRetentionSettings;
    return std::make_tuple(
        Def("days", 0, &R::Days));
  }
};

// The key here is relative to its own mapping; the enclosing key is added to the path by joinPath
// while decoding.
template <>
struct RecordTraits<ForkPRContributorApprovalSettings> {
  static constexpr bool kCatchAll = true;
  static constexpr auto Fields() {
    using R = ForkPRContributorApprovalSettings;
    return std::make_tuple(
        Def("approval_policy", 0, &R::ApprovalPolicy));
  }
};

// The last two members match none of the leaf types of FieldMember, so their rows carry a
// NestedMember. For those rows TextValue and its siblings return nullptr, and IsNested is true.
template <>
struct RecordTraits<ActionsSettings> {
  static constexpr bool kCatchAll = true;
  static constexpr auto Fields() {
    using R = ActionsSettings;
    return std::make_tuple(
        Def("enabled", 0, &R::Enabled),
        Def("allowed_actions", 1, &R::AllowedActions),
        Def("sha_pinning_required", 2, &R::SHAPinningRequired),
        Def("github_owned_allowed", 3, &R::GitHubOwnedAllowed),
        Def("verified_allowed", 4, &R::VerifiedAllowed),
        Def("patterns_allowed", 5, &R::PatternsAllowed),
        Def("artifact_and_log_retention", 6, &R::ArtifactAndLogRetention),
        Def("fork_pr_contributor_approval", 7, &R::ForkPRContributorApproval));
  }
};

// Keys match exactly, letter case included, so State would go to Extra and leave state absent.
template <>
struct RecordTraits<CodeScanningSettings> {
  static constexpr bool kCatchAll = true;
  static constexpr auto Fields() {
    using R = CodeScanningSettings;
    return std::make_tuple(
        Def("state", 0, &R::State),
        Def("query_suite", 1, &R::QuerySuite),
        Def("threat_model", 2, &R::ThreatModel),
        Def("languages", 3, &R::Languages));
  }
};

// The keys repeat those of CodeScanningSettings, but the member pointers belong to this record, so
// the compiler rejects a row that is mixed up between the two.
template <>
struct RecordTraits<CodeQualitySettings> {
  static constexpr bool kCatchAll = true;
  static constexpr auto Fields() {
    using R = CodeQualitySettings;
    return std::make_tuple(
        Def("state", 0, &R::State),
        Def("languages", 1, &R::Languages));
  }
};

// There is no AfterDecode here or in the other tables of these records, so decoding ends with the
// fields and Extra filled.
template <>
struct RecordTraits<ImmutableReleasesSettings> {
  static constexpr bool kCatchAll = true;
  static constexpr auto Fields() {
    using R = ImmutableReleasesSettings;
    return std::make_tuple(
        Def("enabled", 0, &R::Enabled));
  }
};

// Applied once per list element, each time to a fresh record, so nothing carries over from one
// actor to the next.
template <>
struct RecordTraits<RulesetBypassActor> {
  static constexpr bool kCatchAll = true;
  static constexpr auto Fields() {
    using R = RulesetBypassActor;
    return std::make_tuple(
        Def("actor_id", 0, &R::ActorID),
        Def("actor_type", 1, &R::ActorType),
        Def("bypass_mode", 2, &R::BypassMode));
  }
};

// Rows follow this order, include first; the sorted key list has exclude first. Do not use a
// position in one as a position in the other.
template <>
struct RecordTraits<RulesetRefName> {
  static constexpr bool kCatchAll = true;
  static constexpr auto Fields() {
    using R = RulesetRefName;
    return std::make_tuple(
        Def("include", 0, &R::Include),
        Def("exclude", 1, &R::Exclude));
  }
};

// The row hands ref_name on to the table of RulesetRefName, and its keys are not listed at this
// level.
template <>
struct RecordTraits<RulesetConditions> {
  static constexpr bool kCatchAll = true;
  static constexpr auto Fields() {
    using R = RulesetConditions;
    return std::make_tuple(
        Def("ref_name", 0, &R::RefName));
  }
};

// Integer, flag and list members stand side by side here; the type of each member pointer picks
// the matching decoder, so changing a member's type also changes which YAML values are accepted.
template <>
struct RecordTraits<RulesetPullRequestParameters> {
  static constexpr bool kCatchAll = true;
  static constexpr auto Fields() {
    using R = RulesetPullRequestParameters;
    return std::make_tuple(
        Def("required_approving_review_count", 0, &R::RequiredApprovingReviewCount),
        Def("dismiss_stale_reviews_on_push", 1, &R::DismissStaleReviewsOnPush),
        Def("require_code_owner_review", 2, &R::RequireCodeOwnerReview),
        Def("require_last_push_approval", 3, &R::RequireLastPushApproval),
        Def("required_review_thread_resolution", 4, &R::RequiredReviewThreadResolution),
        Def("require_extra_approval_for_unattributed_changes", 5, &R::RequireExtraApprovalForUnattributedChanges),
        Def("allowed_merge_methods", 6, &R::AllowedMergeMethods));
  }
};

// Any change to these two keys has to be made for the status check and code scanning rules too, as
// long as they share RulesetPullRequestKeys.
template <>
struct RecordTraits<RulesetPullRequest> {
  static constexpr bool kCatchAll = true;
  static constexpr auto Fields() {
    using R = RulesetPullRequest;
    return std::make_tuple(
        Def("enabled", 0, &R::Enabled),
        Def("parameters", 1, &R::Parameters));
  }
};

// The row for context holds a plain text member: PlainTextValue reads it, while TextValue returns
// nullptr because that asks for an optional text.
template <>
struct RecordTraits<RulesetStatusCheck> {
  static constexpr bool kCatchAll = true;
  static constexpr auto Fields() {
    using R = RulesetStatusCheck;
    return std::make_tuple(
        Def("context", 0, &R::Context),
        Def("integration_id", 1, &R::IntegrationID));
  }
};

// The last row is an optional list of records: null clears it, a value that is no sequence fails,
// and otherwise each element goes through the table of RulesetStatusCheck.
template <>
struct RecordTraits<RulesetStatusChecksParameters> {
  static constexpr bool kCatchAll = true;
  static constexpr auto Fields() {
    using R = RulesetStatusChecksParameters;
    return std::make_tuple(
        Def("strict_required_status_checks_policy", 0, &R::StrictRequiredStatusChecksPolicy),
        Def("do_not_enforce_on_create", 1, &R::DoNotEnforceOnCreate),
        Def("required_status_checks", 2, &R::RequiredStatusChecks));
  }
};

// Same keys and positions as the table of RulesetPullRequest.
template <>
struct RecordTraits<RulesetStatusChecks> {
  static constexpr bool kCatchAll = true;
  static constexpr auto Fields() {
    using R = RulesetStatusChecks;
    return std::make_tuple(
        Def("enabled", 0, &R::Enabled),
        Def("parameters", 1, &R::Parameters));
  }
};

// Set is false in all three rows for any record, so a loop that skips unset rows passes over every
// one of them.
template <>
struct RecordTraits<RulesetCodeScanningTool> {
  static constexpr bool kCatchAll = true;
  static constexpr auto Fields() {
    using R = RulesetCodeScanningTool;
    return std::make_tuple(
        Def("tool", 0, &R::Tool),
        Def("alerts_threshold", 1, &R::AlertsThreshold),
        Def("security_alerts_threshold", 2, &R::SecurityAlertsThreshold));
  }
};

// A failure in the second tool names code_scanning_tools[1], since list positions count from 0.
template <>
struct RecordTraits<RulesetCodeScanningParameters> {
  static constexpr bool kCatchAll = true;
  static constexpr auto Fields() {
    using R = RulesetCodeScanningParameters;
    return std::make_tuple(
        Def("code_scanning_tools", 0, &R::CodeScanningTools));
  }
};

// Same keys and positions as the table of RulesetPullRequest.
template <>
struct RecordTraits<RulesetCodeScanning> {
  static constexpr bool kCatchAll = true;
  static constexpr auto Fields() {
    using R = RulesetCodeScanning;
    return std::make_tuple(
        Def("enabled", 0, &R::Enabled),
        Def("parameters", 1, &R::Parameters));
  }
};

// Here required_status_checks leads to a record, whereas the same key inside that rule's
// parameters leads to a list. Each table resolves its keys only for its own mapping, so the two do
// not clash.
template <>
struct RecordTraits<RulesetRules> {
  static constexpr bool kCatchAll = true;
  static constexpr auto Fields() {
    using R = RulesetRules;
    return std::make_tuple(
        Def("creation", 0, &R::Creation),
        Def("update", 1, &R::Update),
        Def("deletion", 2, &R::Deletion),
        Def("required_linear_history", 3, &R::RequiredLinearHistory),
        Def("required_signatures", 4, &R::RequiredSignatures),
        Def("non_fast_forward", 5, &R::NonFastForward),
        Def("pull_request", 6, &R::PullRequest),
        Def("required_status_checks", 7, &R::RequiredStatusChecks),
        Def("code_scanning", 8, &R::CodeScanning));
  }
};

// Decoding is all or nothing: an error deep within rules stops this walk before the result
// replaces the caller's record.
template <>
struct RecordTraits<RulesetSettings> {
  static constexpr bool kCatchAll = true;
  static constexpr auto Fields() {
    using R = RulesetSettings;
    return std::make_tuple(
        Def("enforcement", 0, &R::Enforcement),
        Def("bypass_actors", 1, &R::BypassActors),
        Def("conditions", 2, &R::Conditions),
        Def("rules", 3, &R::Rules));
  }
};

template <>
struct RecordTraits<LabelEntry> {
  // With false the branch that writes to Extra is not compiled, which is why this record can do
  // without the member.
  static constexpr bool kCatchAll = false;
  static constexpr auto Fields() {
    using R = LabelEntry;
    return std::make_tuple(
        Def("name", 0, &R::Name),
        Def("color", 1, &R::Color),
        Def("description", 2, &R::Description));
  }
};

// Only the row for value can have Set true. Unknown keys are dropped, as for labels.
template <>
struct RecordTraits<VariableEntry> {
  static constexpr bool kCatchAll = false;
  static constexpr auto Fields() {
    using R = VariableEntry;
    return std::make_tuple(
        Def("name", 0, &R::Name),
        Def("value", 1, &R::Value));
  }
};

// Record-specific field tables (nullptr: no record, nothing set).
std::vector<SettingField<RepositorySettings>> RepositorySettingFields(const RepositorySettings* r);
// Gives eight rows, of which the last two stand for nested records. Rows hold no pointer to the
// record, so they can outlive it and be applied to another ActionsSettings.
std::vector<SettingField<ActionsSettings>> ActionsSettingFields(const ActionsSettings* r);
std::vector<SettingField<CodeScanningSettings>> CodeScanningSettingFields(const CodeScanningSettings* r);
std::vector<SettingField<CodeQualitySettings>> CodeQualitySettingFields(const CodeQualitySettings* r);

// The sorted key lists, computed once.
const std::vector<std::string>& RulesetSettingsKeys();
// Sorted by byte value, which allows a binary search; here that happens to match the order of the
// fields.
const std::vector<std::string>& RulesetBypassActorKeys();
const std::vector<std::string>& RulesetConditionsKeys();
const std::vector<std::string>& RulesetRefNameKeys();
// Names the rules alone, without the keys nested in them. Sorted, it starts with code_scanning and
// ends with update.
const std::vector<std::string>& RulesetRulesKeys();
/// Also the keys of RulesetStatusChecks and RulesetCodeScanning.
const std::vector<std::string>& RulesetPullRequestKeys();
// The returned references stay valid for the rest of the program, and repeated calls give the same
// list.
const std::vector<std::string>& RulesetPullRequestParametersKeys();
const std::vector<std::string>& RulesetStatusChecksParametersKeys();
const std::vector<std::string>& RulesetStatusCheckKeys();
const std::vector<std::string>& RulesetCodeScanningParametersKeys();
// Reads alerts_threshold, security_alerts_threshold, tool, although tool is the first field of the
// record.
const std::vector<std::string>& RulesetCodeScanningToolKeys();

/// The approval policies for workflow runs from fork pull requests, in
/// order from the least to the most strict.
const std::vector<std::string>& ForkPRContributorApprovalPolicies();

/// Whether the live label must be rewritten to match the declared one:
/// names differ in any character, colours differ other than by letter
/// case, or descriptions differ in any character.
bool LabelNeedsUpdate(const LabelEntry& live, const LabelEntry& declared);

}  // namespace vestak::model
