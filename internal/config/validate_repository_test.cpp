/*
 * Feeds small YAML documents to the validators and compares the exact error text. Most cases are
 * rows of a table holding a case name, the YAML, the validator to run and the expected message,
 * which is left blank where the input should be accepted; RunRows takes the finished table.
 * Helpers build documents too long to write out, such as a thousand labels. Because whole messages
 * are compared, a change in wording, in the order of a value list or in the order of checks shows
 * up as a failing row.
 */
#include <string>

#include <gtest/gtest.h>

#include "internal/config/validate_fixture.hpp"
#include "internal/config/validate_messages.hpp"
#include "internal/config/validate_repository.hpp"
#include "internal/config/validate_variables.hpp"
#include "internal/swatch/registry.hpp"

namespace vestak::config {
namespace {

using testing_fixture::CheckRow;
using testing_fixture::RunRows;

// Joins n copies of s. The count is of copies, not bytes: repeat("a", 50) is 50 bytes long, while
// 26 copies of a two-byte character give 52. Rows use this to land exactly on a limit or one step
// past it. With n at zero the result is empty.
std::string repeat(std::string_view s, size_t n) {
  std::string out;
  // The final size is known beforehand, so one reservation covers the loop even for the
  // 200000-byte name used further down.
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// The expected key list is written by hand, in alphabetical order, and not taken from the model's
// field table. A setting added to or removed from `repository` therefore fails the unknown-key row
// until this text is edited too. The pieces are adjacent literals that the compiler joins, so each
// piece but the last must end with a comma and a space or two keys would run together.
const char kRepositoryKeys[] =
    "allow_auto_merge, allow_merge_commit, allow_rebase_merge, allow_squash_merge, allow_update_branch, "
    "automated_security_fixes_enabled, can_approve_pull_request_reviews, default_workflow_permissions, "
    "delete_branch_on_merge, description, has_discussions, has_issues, has_projects, has_wiki, homepage, "
    "merge_commit_message, merge_commit_title, private_vulnerability_reporting_enabled, secret_scanning, "
    "secret_scanning_non_provider_patterns, secret_scanning_push_protection, squash_merge_commit_message, "
    "squash_merge_commit_title, topics, vulnerability_alerts_enabled, web_commit_signoff_required";

// Covers the sections other than labels, variables and swatches. Where a row holds several
// mistakes, the expected message shows which one wins. For unknown keys it is the alphabetically
// first: `lock` is written before `audit`, yet `audit` is named, and `allow_forking` is named
// ahead of `descripton`. The "selected alone" YAML appears twice on purpose of contrast:
// ValidateActions accepts it and ValidateCompleteActions refuses it, since the three dependent
// keys may still come from defaults.
TEST(ValidateRepositorySections, Table) {
  const CheckRow rows[] = {
      // immutable_releases
      {"immutable releases valid", "immutable_releases:\n  enabled: true\n", ValidateImmutableReleases, ""},
      {"immutable releases absent", "license: MIT\n", ValidateImmutableReleases, ""},
      {"immutable releases unknown key", "immutable_releases:\n  enabled: true\n  lock: 1\n  audit: x\n",
       ValidateImmutableReleases,
       "unrecognised immutable_releases setting \"audit\" in config; valid settings: enabled"},
      // repository keys
      {"repository valid", R"(repository:
  description: A tool
  homepage: https://example.com
  has_wiki: false
  has_discussions: true
  has_projects: false
  has_issues: true
  allow_merge_commit: false
  allow_squash_merge: true
  allow_rebase_merge: true
  squash_merge_commit_title: PR_TITLE
  squash_merge_commit_message: PR_BODY
  merge_commit_title: MERGE_MESSAGE
  merge_commit_message: PR_TITLE
  delete_branch_on_merge: true
  allow_update_branch: true
  allow_auto_merge: true
  web_commit_signoff_required: false
  private_vulnerability_reporting_enabled: true
  vulnerability_alerts_enabled: true
  automated_security_fixes_enabled: true
  topics: [cli, go-tool]
  default_workflow_permissions: read
  can_approve_pull_request_reviews: false
  secret_scanning: enabled
  secret_scanning_push_protection: enabled
  secret_scanning_non_provider_patterns: disabled
)",
       testing_fixture::All({ValidateRepoSettings, ValidateWorkflowPermissions, ValidateRepoStringSettings,
                             ValidateSecretScanning, ValidateTopics}),
       ""},
      {"repository unknown key", "repository:\n  descripton: x\n  allow_forking: true\n", ValidateRepoSettings,
       std::string("unrecognised repository setting \"allow_forking\" in config; valid settings: ") +
           kRepositoryKeys},
      // workflow permissions
      {"workflow permissions admin", "repository:\n  default_workflow_permissions: admin\n",
       ValidateWorkflowPermissions, "invalid default_workflow_permissions \"admin\"; must be \"read\" or \"write\""},
      {"workflow permissions empty", "repository:\n  default_workflow_permissions: \"\"\n",
       ValidateWorkflowPermissions, "invalid default_workflow_permissions \"\"; must be \"read\" or \"write\""},
      {"workflow permissions write", "repository:\n  default_workflow_permissions: write\n",
       ValidateWorkflowPermissions, ""},
      // secret scanning, in field order
      {"secret scanning", "repository:\n  secret_scanning: on-ish\n  secret_scanning_push_protection: x\n",
       ValidateSecretScanning, "invalid secret_scanning \"on-ish\"; must be \"enabled\" or \"disabled\""},
      {"push protection", "repository:\n  secret_scanning: enabled\n  secret_scanning_push_protection: Enabled\n",
       ValidateSecretScanning,
       "invalid secret_scanning_push_protection \"Enabled\"; must be \"enabled\" or \"disabled\""},
      {"non-provider patterns", "repository:\n  secret_scanning_non_provider_patterns: off-ish\n",
       ValidateSecretScanning,
       "invalid secret_scanning_non_provider_patterns \"off-ish\"; must be \"enabled\" or \"disabled\""},
      // merge commit wording, then control characters
      {"squash title", "repository:\n  squash_merge_commit_title: TITLE\n", ValidateRepoStringSettings,
       "invalid squash_merge_commit_title \"TITLE\"; must be \"PR_TITLE\" or \"COMMIT_OR_PR_TITLE\""},
      {"squash message", "repository:\n  squash_merge_commit_message: BODY\n", ValidateRepoStringSettings,
       "invalid squash_merge_commit_message \"BODY\"; must be \"PR_BODY\", \"COMMIT_MESSAGES\", or \"BLANK\""},
      {"merge title", "repository:\n  merge_commit_title: PR_BODY\n", ValidateRepoStringSettings,
       "invalid merge_commit_title \"PR_BODY\"; must be \"PR_TITLE\" or \"MERGE_MESSAGE\""},
      {"merge message", "repository:\n  merge_commit_message: COMMIT_MESSAGES\n", ValidateRepoStringSettings,
       "invalid merge_commit_message \"COMMIT_MESSAGES\"; must be \"PR_TITLE\", \"PR_BODY\", or \"BLANK\""},
      {"enumeration before control", "repository:\n  description: \"a\\tb\"\n  merge_commit_title: X\n",
       ValidateRepoStringSettings, "invalid merge_commit_title \"X\"; must be \"PR_TITLE\" or \"MERGE_MESSAGE\""},
      {"description control", "repository:\n  description: \"a\\tb\"\n  homepage: \"\\e[31m\"\n",
       ValidateRepoStringSettings, "repository setting description contains control characters"},
      {"homepage control", "repository:\n  description: fine\n  homepage: \"https://x\\u0085\"\n",
       ValidateRepoStringSettings, "repository setting homepage contains control characters"},
      {"c1 control in secret scanning", "repository:\n  secret_scanning_push_protection: \"\\u009b\"\n",
       ValidateRepoStringSettings, "repository setting secret_scanning_push_protection contains control characters"},
      // actions
      {"actions valid", R"(actions:
  enabled: true
  allowed_actions: selected
  sha_pinning_required: true
  github_owned_allowed: true
  verified_allowed: false
  patterns_allowed: ["octo/*@v1"]
  artifact_and_log_retention:
    days: 90
  fork_pr_contributor_approval:
    approval_policy: first_time_contributors
)",
       testing_fixture::All({ValidateActions, ValidateCompleteActions}), ""},
      {"actions unknown key", "actions:\n  enabled: true\n  runners: 2\n", ValidateActions,
       "unrecognised actions setting \"runners\" in config; valid settings: allowed_actions, "
       "artifact_and_log_retention, enabled, fork_pr_contributor_approval, github_owned_allowed, patterns_allowed, "
       "sha_pinning_required, verified_allowed"},
      {"fork approval unknown key", "actions:\n  fork_pr_contributor_approval:\n    policy: x\n", ValidateActions,
       "unrecognised actions.fork_pr_contributor_approval setting \"policy\" in config; valid settings: "
       "approval_policy"},
      {"fork approval policy", "actions:\n  fork_pr_contributor_approval:\n    approval_policy: everyone\n",
       ValidateActions,
       "invalid actions.fork_pr_contributor_approval.approval_policy \"everyone\"; must be "
       "\"first_time_contributors_new_to_github\", \"first_time_contributors\", or \"all_external_contributors\""},
      {"retention unknown key", "actions:\n  artifact_and_log_retention:\n    weeks: 2\n", ValidateActions,
       "unrecognised actions.artifact_and_log_retention setting \"weeks\" in config; valid settings: days"},
      {"retention 0", "actions:\n  artifact_and_log_retention:\n    days: 0\n", ValidateActions,
       "actions.artifact_and_log_retention.days must be between 1 and 90"},
      {"retention 91", "actions:\n  artifact_and_log_retention:\n    days: 91\n", ValidateActions,
       "actions.artifact_and_log_retention.days must be between 1 and 90"},
      {"retention 1", "actions:\n  artifact_and_log_retention:\n    days: 1\n", ValidateActions, ""},
      {"retention 90", "actions:\n  artifact_and_log_retention:\n    days: 90\n", ValidateActions, ""},
      {"allowed actions", "actions:\n  allowed_actions: some\n", ValidateActions,
       "invalid allowed_actions \"some\"; must be \"all\", \"local_only\", or \"selected\""},
      {"selected keys without selected", "actions:\n  allowed_actions: local_only\n  verified_allowed: true\n",
       ValidateActions,
       "github_owned_allowed, verified_allowed, and patterns_allowed require allowed_actions to be \"selected\""},
      {"empty patterns count as declared", "actions:\n  allowed_actions: all\n  patterns_allowed: []\n",
       ValidateActions,
       "github_owned_allowed, verified_allowed, and patterns_allowed require allowed_actions to be \"selected\""},
      {"selected keys without policy", "actions:\n  github_owned_allowed: false\n", ValidateActions,
       "github_owned_allowed, verified_allowed, and patterns_allowed require allowed_actions to be \"selected\""},
      {"pattern with control", "actions:\n  allowed_actions: selected\n  patterns_allowed: [\"a/b@*\", \"x\\ty\"]\n",
       ValidateActions, "patterns_allowed[1]: pattern \"x\\ty\" contains control characters"},
      {"selected alone passes load", "actions:\n  allowed_actions: selected\n", ValidateActions, ""},
      {"selected alone is incomplete", "actions:\n  allowed_actions: selected\n", ValidateCompleteActions,
       "allowed_actions \"selected\" requires github_owned_allowed, verified_allowed, and patterns_allowed"},
      {"selected missing one", "actions:\n  allowed_actions: selected\n  github_owned_allowed: true\n"
                               "  verified_allowed: true\n",
       ValidateCompleteActions,
       "allowed_actions \"selected\" requires github_owned_allowed, verified_allowed, and patterns_allowed"},
      {"all is complete", "actions:\n  allowed_actions: all\n", ValidateCompleteActions, ""},
      // code scanning
      {"code scanning valid", "code_scanning:\n  state: configured\n  query_suite: extended\n"
                              "  threat_model: remote_and_local\n  languages: [go, actions, swift]\n",
       ValidateCodeScanning, ""},
      {"code scanning unknown key", "code_scanning:\n  state: configured\n  schedule: weekly\n",
       ValidateCodeScanning,
       "unrecognised code_scanning setting \"schedule\" in config; valid settings: languages, query_suite, state, "
       "threat_model"},
      {"code scanning state", "code_scanning:\n  state: enabled\n", ValidateCodeScanning,
       "invalid code_scanning.state \"enabled\"; must be \"configured\" or \"not-configured\""},
      {"code scanning suite", "code_scanning:\n  query_suite: security-extended\n", ValidateCodeScanning,
       "invalid code_scanning.query_suite \"security-extended\"; must be \"default\" or \"extended\""},
      {"code scanning threat model", "code_scanning:\n  threat_model: local\n", ValidateCodeScanning,
       "invalid code_scanning.threat_model \"local\"; must be \"remote\" or \"remote_and_local\""},
      {"code scanning language", "code_scanning:\n  languages: [go, rust]\n", ValidateCodeScanning,
       "code_scanning.languages[1]: unrecognised language \"rust\"; valid languages: actions, c-cpp, csharp, go, "
       "java-kotlin, javascript-typescript, python, ruby, swift"},
      {"code scanning duplicate", "code_scanning:\n  languages: [go, python, go]\n", ValidateCodeScanning,
       "code_scanning.languages[2]: duplicate language \"go\""},
      // code quality
      {"code quality valid", "code_quality:\n  state: not-configured\n  languages: [ruby, csharp]\n",
       ValidateCodeQuality, ""},
      {"code quality unknown key", "code_quality:\n  suite: x\n", ValidateCodeQuality,
       "unrecognised code_quality setting \"suite\" in config; valid settings: languages, state"},
      {"code quality state", "code_quality:\n  state: Configured\n", ValidateCodeQuality,
       "invalid code_quality.state \"Configured\"; must be \"configured\" or \"not-configured\""},
      {"code quality swift", "code_quality:\n  languages: [swift]\n", ValidateCodeQuality,
       "code_quality.languages[0]: unrecognised language \"swift\"; valid languages: csharp, go, java-kotlin, "
       "javascript-typescript, python, ruby"},
      {"code quality duplicate", "code_quality:\n  languages: [go, python, go]\n", ValidateCodeQuality,
       "code_quality.languages[2]: duplicate language \"go\""},
      // topics
      {"topic of 50 bytes", "repository:\n  topics: [" + repeat("a", 50) + "]\n", ValidateTopics, ""},
      {"topic of 51 bytes, length first", "repository:\n  topics: [" + repeat("A", 51) + "]\n", ValidateTopics,
       "topic \"" + repeat("A", 51) + "\" exceeds 50 characters"},
      {"topic of 26 two-byte characters", "repository:\n  topics: [" + repeat("\xc3\xa9", 26) + "]\n",
       ValidateTopics, "topic \"" + repeat("\xc3\xa9", 26) + "\" exceeds 50 characters"},
      {"topic upper case", "repository:\n  topics: [cli, Go]\n", ValidateTopics,
       "topic \"Go\" is invalid; must start with a lowercase letter or number and contain only lowercase "
       "alphanumerics and hyphens"},
      {"topic leading hyphen", "repository:\n  topics: [\"-cli\"]\n", ValidateTopics,
       "topic \"-cli\" is invalid; must start with a lowercase letter or number and contain only lowercase "
       "alphanumerics and hyphens"},
      {"topic empty", "repository:\n  topics: [\"\"]\n", ValidateTopics,
       "topic \"\" is invalid; must start with a lowercase letter or number and contain only lowercase "
       "alphanumerics and hyphens"},
      {"topic duplicate", "repository:\n  topics: [cli, 9lives, cli]\n", ValidateTopics,
       "duplicate topic \"cli\" in config"},
  };
  // A new case needs just another row above. To test precedence, put two mistakes in one document
  // and expect the message of the check that runs first, as the "enumeration before control" row
  // does.
  RunRows(rows);
}

// Builds n labels that are valid in themselves, named l0, l1 and so on. The names must differ, or
// the 1000-label row would stop at the duplicate check instead of proving that the maximum is
// accepted. With 1001 entries validation ends at the count, before any single label is looked at.
std::string labelsYAML(size_t n) {
  std::string y = "labels:\n";
  for (size_t i = 0; i < n; ++i) {
    // The colour mixes digits with both letter cases, so the large accepted row also passes
    // through the hex check with such a value a thousand times.
    y += "  - name: l" + std::to_string(i) + "\n    color: a0b1C2\n    description: d\n";
  }
  return y;
}

// Builds a document with one label, so an expected message names label[0]. The arguments go into
// the YAML unescaped: a backslash sequence such as a\tb is decoded by YAML into a real tab, and a
// double quote inside an argument would end the scalar early.
std::string oneLabel(const std::string& name, const std::string& color, const std::string& description) {
  // The quotes around the values matter. Without them "#ffffff" would begin a YAML comment and an
  // empty argument would become null instead of an empty string, so those rows would no longer
  // test what their names say.
  return "labels:\n  - name: \"" + name + "\"\n    color: \"" + color + "\"\n    description: \"" + description +
         "\"\n";
}

// Walks through the checks for one label in the order the validator makes them: name, colour,
// description, then duplicates. Each single-label row breaks one rule and keeps the other two
// fields valid, so the message can come from that rule alone. The duplicate rows need several
// labels and write their YAML out in full; the index in the message is that of the later label, as
// with "bUG" at label[2] after "Bug" at label[0].
TEST(ValidateLabels, Table) {
  // The letter é as two UTF-8 bytes. It separates characters from bytes: 50 copies are 100 bytes
  // and still a valid name, and 100 copies are 200 bytes and still a valid description. A byte
  // count would refuse both.
  const std::string e = "\xc3\xa9";
  // The last row pairs Ä, bytes c3 84, with ä, bytes c3 a4. They match only if lower-casing works
  // on Unicode letters; an ASCII-only version would leave both unchanged and accept the pair. In
  // the row for a name with a control character, the expected text holds a backslash and a t,
  // because Quote writes the tab as an escape.
  const CheckRow rows[] = {
      {"no labels", "license: MIT\n", ValidateLabels, ""},
      {"1000 labels", labelsYAML(1000), ValidateLabels, ""},
      {"1001 labels", labelsYAML(1001), ValidateLabels, "labels: 1001 entries exceed the maximum of 1000"},
      {"empty name", oneLabel("", "ffffff", "d"), ValidateLabels, "label[0]: name must not be empty"},
      {"name of 50 characters", oneLabel(repeat(e, 50), "ffffff", "d"), ValidateLabels, ""},
      {"name of 51 characters", oneLabel(repeat(e, 51), "ffffff", "d"), ValidateLabels,
       "label[0]: name \"" + repeat(e, 51) + "\" exceeds 50 characters"},
      {"name with control", oneLabel("a\\tb", "ffffff", "d"), ValidateLabels,
       "label[0]: name \"a\\tb\" contains control characters"},
      {"empty color", oneLabel("bug", "", "d"), ValidateLabels, "label[0]: color must not be empty"},
      {"color with #", oneLabel("bug", "#ffffff", "d"), ValidateLabels,
       "label[0]: color \"#ffffff\" is not a valid 6-character hex colour (no # prefix)"},
      {"color of 5 digits", oneLabel("bug", "fffff", "d"), ValidateLabels,
       "label[0]: color \"fffff\" is not a valid 6-character hex colour (no # prefix)"},
      {"mixed-case color", oneLabel("bug", "aBcDeF", "d"), ValidateLabels, ""},
      {"empty description", oneLabel("bug", "ffffff", ""), ValidateLabels,
       "label[0]: description must not be empty"},
      {"description of 100 characters", oneLabel("bug", "ffffff", repeat(e, 100)), ValidateLabels, ""},
      {"description of 101 characters", oneLabel("bug", "ffffff", repeat(e, 101)), ValidateLabels,
       "label[0]: description exceeds 100 characters"},
      {"description with control", oneLabel("bug", "ffffff", "a\\nb"), ValidateLabels,
       "label[0]: description contains control characters"},
      {"duplicate in another case",
       "labels:\n  - {name: Bug, color: ffffff, description: d}\n  - {name: docs, color: ffffff, description: d}\n"
       "  - {name: bUG, color: ffffff, description: d}\n",
       ValidateLabels, "label[2]: duplicate label name \"bUG\" (case-insensitive)"},
      {"duplicate by Unicode lower case",
       "labels:\n  - {name: \xc3\x84rger, color: ffffff, description: d}\n"
       "  - {name: \xc3\xa4rger, color: ffffff, description: d}\n",
       ValidateLabels, "label[1]: duplicate label name \"\xc3\xa4rger\" (case-insensitive)"},
  };
  RunRows(rows);
}

// Builds n variables V0, V1 and so on. The names are distinct, fit the name pattern and lack the
// reserved prefix, so the 500-entry row passes the later checks and the 501-entry row fails on the
// count alone.
std::string variablesYAML(size_t n) {
  std::string y = "variables:\n";
  for (size_t i = 0; i < n; ++i) y += "  - name: V" + std::to_string(i) + "\n    value: x\n";
  return y;
}

// Exercises the checks of ValidateVariables: entry count, name pattern, reserved prefix,
// duplicates ignoring case, and the value. An empty value is accepted, as the `_x` row shows,
// while a missing one is refused, so the two must stay distinguishable after decoding. The prefix
// includes its underscore: `github_token` is refused in lower case too, but `GITHUB` alone passes.
TEST(ValidateVariables, Table) {
  // The value limit is in bytes, which the last row proves: 49151 letters plus one two-byte
  // character are 49152 characters but 49153 bytes, and the value is refused. Counting characters
  // would let it through. The empty-name row puts a valid variable first, so it also checks that
  // the reported index moves on to 1.
  const CheckRow rows[] = {
      {"no variables", "license: MIT\n", ValidateVariables, ""},
      {"500 variables", variablesYAML(500), ValidateVariables, ""},
      {"501 variables", variablesYAML(501), ValidateVariables,
       "variables: 501 entries exceed the maximum of 500"},
      {"underscore start", "variables:\n  - {name: _x, value: \"\"}\n", ValidateVariables, ""},
      {"digit start", "variables:\n  - {name: \"1x\", value: v}\n", ValidateVariables,
       "variable[0]: name \"1x\" must match [A-Za-z_][A-Za-z0-9_]*"},
      {"empty name", "variables:\n  - {name: ok, value: v}\n  - {name: \"\", value: v}\n", ValidateVariables,
       "variable[1]: name \"\" must match [A-Za-z_][A-Za-z0-9_]*"},
      {"hyphen", "variables:\n  - {name: a-b, value: v}\n", ValidateVariables,
       "variable[0]: name \"a-b\" must match [A-Za-z_][A-Za-z0-9_]*"},
      {"GITHUB_ prefix in lower case", "variables:\n  - {name: github_token, value: v}\n", ValidateVariables,
       "variable[0]: name \"github_token\" must not start with GITHUB_ (case-insensitive)"},
      {"GITHUB alone passes", "variables:\n  - {name: GITHUB, value: v}\n", ValidateVariables, ""},
      {"duplicate in another case", "variables:\n  - {name: Foo, value: a}\n  - {name: FOO, value: b}\n",
       ValidateVariables, "variable[1]: duplicate variable name \"FOO\" (case-insensitive)"},
      {"no value", "variables:\n  - name: X\n", ValidateVariables, "variable[0]: value is required"},
      {"value of 49152 bytes", "variables:\n  - name: X\n    value: " + repeat("a", 49152) + "\n", ValidateVariables,
       ""},
      {"value of 49153 bytes", "variables:\n  - name: X\n    value: " + repeat("a", 49151) + "\xc3\xa9\n",
       ValidateVariables, "variable[0]: value exceeds the maximum of 49152 bytes"},
  };
  RunRows(rows);
}

// Guards the name check against input length. The bad character is the last one, so a matcher has
// to get through 200000 valid letters before it can refuse the name. An implementation that
// recurses for each character, as some regular expression engines do, could exhaust the stack here
// instead of returning an error.
TEST(ValidateVariables, VeryLongNameIsRefusedWithItsMessage) {
  std::string name = repeat("A", 200000) + "-";
  // Decoded directly, without a table row, because the same long name is needed again for the
  // expected message.
  Config cfg = testing_fixture::Decode("variables:\n  - name: " + name + "\n    value: v\n");
  // The full name is expected back, so the message must not be shortened. Letters and a hyphen
  // need no escaping, which is why plain quotes around the name match the output of Quote.
  EXPECT_EQ(ValidateVariables(cfg).Message(),
            "variable[0]: name \"" + name + "\" must match [A-Za-z_][A-Za-z0-9_]*");
}

// Checks the two path validators separately and together. "./SECURITY.md" shows that paths are
// compared as written, with no clean-up of the leading dot. The duplicate row gives the two
// SECURITY.md entries different alterations and is still refused, so the path alone decides. The
// row with `x` twice shows that the duplicate check does not consult the registry.
TEST(ValidateSwatchPaths, Table) {
  // Read from the registry at run time, so the expected list of valid paths follows the registry
  // when entries are added. The first row still depends on SECURITY.md and .github/dependabot.yml
  // being registered.
  const std::vector<std::string> paths = swatch::Paths();
  // Uses the same helper and separator as ValidatePaths, so the two texts agree in order and
  // punctuation.
  const std::string all = joinTexts(paths, ", ");
  const CheckRow rows[] = {
      {"registry paths", "swatches:\n  - {path: SECURITY.md, alteration: always}\n"
                         "  - {path: .github/dependabot.yml, alteration: never}\n",
       testing_fixture::All({ValidatePaths, ValidateDuplicatePaths}), ""},
      {"no swatches", "license: MIT\n", testing_fixture::All({ValidatePaths, ValidateDuplicatePaths}), ""},
      {"dot-slash path", "swatches:\n  - {path: SECURITY.md, alteration: always}\n"
                         "  - {path: ./SECURITY.md, alteration: always}\n",
       ValidatePaths, "unrecognised swatch path \"./SECURITY.md\" in config; valid paths: " + all},
      {"duplicate path", "swatches:\n  - {path: SECURITY.md, alteration: always}\n"
                         "  - {path: CONTRIBUTING.md, alteration: always}\n  - {path: SECURITY.md, alteration: never}\n",
       ValidateDuplicatePaths, "duplicate swatch path \"SECURITY.md\" in config"},
      {"unknown duplicate is only a duplicate here", "swatches:\n  - {path: x, alteration: always}\n"
                                                     "  - {path: x, alteration: always}\n",
       ValidateDuplicatePaths, "duplicate swatch path \"x\" in config"},
  };
  RunRows(rows);
}

}  // namespace
}  // namespace vestak::config
