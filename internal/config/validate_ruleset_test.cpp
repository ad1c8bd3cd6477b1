/*
 * Exercises the two ruleset checks and the merge method warnings with tables of YAML text. A row
 * of the first two tables names the function to call and the message expected from it, and RunRows
 * takes the whole table; the warnings test has its own loop because it compares a list of lines.
 * Inputs come either from short fragments under a ruleset heading or from one complete document
 * with a piece of its text exchanged. The messages are written out in full, so a change to
 * wording, key order or check order in the validators has to be matched here.
 */
#include <string>

#include <gtest/gtest.h>

#include "internal/config/validate_fixture.hpp"
#include "internal/config/validate_ruleset.hpp"

namespace vestak::config {
namespace {

using testing_fixture::CheckRow;
using testing_fixture::RunRows;

// Adds only the heading, so the body has to bring its own indentation and line ends. For example,
// a body of two spaces and enforcement: active becomes a ruleset mapping with that one key. Keys
// directly under ruleset start at two spaces, and those under rules or conditions at four.
std::string ruleset(const std::string& body) { return "ruleset:\n" + body; }

// Satisfies both validators, which lets a row change one thing and attribute the result to it. It
// covers several boundaries at once: a DeployKey without an id, the id 5 used by two different
// actor types, an empty exclude list, a status check without integration_id, and linear history
// together with squash and rebase. Spacing and line order matter beyond YAML, because completeWith
// searches this text literally. After an edit here, the two block constants below and the
// fragments in the rows must still match it.
const char kComplete[] = R"(ruleset:
  enforcement: active
  bypass_actors:
    - actor_id: 5
      actor_type: RepositoryRole
      bypass_mode: always
    - actor_type: DeployKey
      bypass_mode: exempt
    - actor_id: 5
      actor_type: Team
      bypass_mode: pull_request
  conditions:
    ref_name:
      include: ["~DEFAULT_BRANCH", "release/*"]
      exclude: []
  rules:
    creation: false
    update: false
    deletion: true
    required_linear_history: true
    required_signatures: false
    non_fast_forward: true
    pull_request:
      enabled: true
      parameters:
        required_approving_review_count: 1
        dismiss_stale_reviews_on_push: true
        require_code_owner_review: false
        require_last_push_approval: false
        required_review_thread_resolution: true
        require_extra_approval_for_unattributed_changes: false
        allowed_merge_methods: [squash, rebase]
    required_status_checks:
      enabled: true
      parameters:
        strict_required_status_checks_policy: true
        do_not_enforce_on_create: false
        required_status_checks:
          - context: build
            integration_id: 15368
          - context: lint
    code_scanning:
      enabled: true
      parameters:
        code_scanning_tools:
          - tool: CodeQL
            alerts_threshold: errors
            security_alerts_threshold: high_or_higher
)";

// Has to repeat the actors part of kComplete character for character, including the final line
// end, since it is used as a search text. Rows remove it to make the list absent, or swap it for
// an empty list. Those two cases differ for ValidateCompleteRuleset: the absent list is an error
// and the empty one is accepted. ValidateRuleset accepts both.
const char kActorsBlock[] = R"(  bypass_actors:
    - actor_id: 5
      actor_type: RepositoryRole
      bypass_mode: always
    - actor_type: DeployKey
      bypass_mode: exempt
    - actor_id: 5
      actor_type: Team
      bypass_mode: pull_request
)";

// A literal copy of the status checks group in kComplete, under the same matching rule as the
// actors block. Removing it leaves the group absent, which the completeness check reports as a
// missing enabled. Replacing it with a group that says only enabled: false passes, because a
// disabled group needs no parameters.
const char kStatusChecksBlock[] = R"(    required_status_checks:
      enabled: true
      parameters:
        strict_required_status_checks_policy: true
        do_not_enforce_on_create: false
        required_status_checks:
          - context: build
            integration_id: 15368
          - context: lint
)";

// The full parameter list as it appears in two messages: the one for an unrecognised parameter and
// the one for an enabled group that lacks a parameter. The second joins the model's key list in
// its given order, so a new parameter has to be inserted here at the same position. Adjacent
// literals are merged into one string, which is why the first two end with a comma and a space.
// Rows that append this constant start from a std::string, since two char arrays cannot be added.
const char kPRParams[] =
    "allowed_merge_methods, dismiss_stale_reviews_on_push, require_code_owner_review, "
    "require_extra_approval_for_unattributed_changes, require_last_push_approval, required_approving_review_count, "
    "required_review_thread_resolution";

// A complete ruleset with one line replaced (or removed, when `with` is empty).
std::string completeWith(const std::string& line, const std::string& with) {
  // Works on a copy, so rows cannot affect one another. The search text may span several lines or
  // end in the middle of one, despite the parameter's name.
  std::string y = kComplete;
  // Finds the first match only. The lines enabled: true and parameters: occur together in three
  // groups, so a row aimed at one of them extends the fragment until it is tied to that group. The
  // row for a missing pull request enabled does this by including the start of
  // required_approving_review_count and putting the same characters back in the replacement.
  size_t at = y.find(line);
  // Prints the fragment that no longer matches, which points to the row to update after kComplete
  // changes. The expectation does not stop the function; with no match the replace call below
  // throws std::out_of_range, as it does for any position past the end.
  EXPECT_NE(at, std::string::npos) << line;
  // When whole lines are to disappear, the fragment must include their line ends, or a blank or
  // joined line stays behind. Indentation in the replacement is taken as given.
  y.replace(at, line.size(), with);
  return y;
}

// Follows the order of the validator: top-level keys and enforcement, then bypass actors,
// conditions and rules. Many inputs are incomplete on purpose, for instance a ruleset with nothing
// but conditions, because this check passes over absent keys. Rows for unknown keys exist at each
// nesting level, since every level has its own key list and its own label in the message.
TEST(ValidateRuleset, Table) {
  // Opens the list for the actor rows. The entries appended to it start at four spaces and use the
  // inline mapping form, so an actor fits on one line. The position of the entry becomes the index
  // in the message: a mistake in the second line is reported at bypass_actors[1].
  const std::string actors = "  bypass_actors:\n";
  // Some rows hold two mistakes to pin which one wins. The second DeployKey with id 3 is both a
  // repeated key and a key with an id, and the id is reported because identities are compared
  // last. The status check with id 0 also has an empty context, and the id wins there. Backslashes
  // are doubled so that the YAML parser, not the C++ compiler, resolves the escape: it turns
  // ma\nin into a real line break, and the expected message shows it escaped again.
  const CheckRow rows[] = {
      {"no ruleset", "license: MIT\n", ValidateRuleset, ""},
      {"complete declaration", kComplete, ValidateRuleset, ""},
      {"bypass actors absent", completeWith(kActorsBlock, ""), ValidateRuleset, ""},
      {"unknown key", ruleset("  enforcement: active\n  name: main\n"), ValidateRuleset,
       "unrecognised ruleset setting \"name\" in config; valid settings: bypass_actors, conditions, enforcement, "
       "rules"},
      {"enforcement evaluate", ruleset("  enforcement: evaluate\n"), ValidateRuleset,
       "invalid ruleset.enforcement \"evaluate\"; evaluate is available only on GitHub Enterprise"},
      {"enforcement Active", ruleset("  enforcement: Active\n"), ValidateRuleset,
       "invalid ruleset.enforcement \"Active\"; must be \"active\" or \"disabled\""},
      // bypass actors
      {"empty actors", ruleset("  bypass_actors: []\n"), ValidateRuleset, ""},
      {"actor unknown key", ruleset(actors + "    - {actor_type: User, actor_id: 1, bypass_mode: always, x: 1}\n"),
       ValidateRuleset,
       "unrecognised ruleset.bypass_actors[0] setting \"x\" in config; valid settings: actor_id, actor_type, "
       "bypass_mode"},
      {"actor type missing", ruleset(actors + "    - {actor_id: 1, bypass_mode: always}\n"), ValidateRuleset,
       "ruleset.bypass_actors[0]: actor_type must not be empty"},
      {"actor type unknown", ruleset(actors + "    - {actor_type: Org, actor_id: 1, bypass_mode: always}\n"),
       ValidateRuleset,
       "invalid ruleset.bypass_actors[0].actor_type \"Org\"; must be \"RepositoryRole\", \"Team\", \"User\", "
       "\"Integration\", or \"DeployKey\""},
      {"bypass mode missing", ruleset(actors + "    - {actor_type: User, actor_id: 1}\n"), ValidateRuleset,
       "ruleset.bypass_actors[0]: bypass_mode must not be empty"},
      {"bypass mode unknown", ruleset(actors + "    - {actor_type: User, actor_id: 1, bypass_mode: never}\n"),
       ValidateRuleset,
       "invalid ruleset.bypass_actors[0].bypass_mode \"never\"; must be \"always\", \"pull_request\", or "
       "\"exempt\""},
      {"deploy key with id",
       ruleset(actors + "    - {actor_type: DeployKey, bypass_mode: always}\n"
                        "    - {actor_type: DeployKey, actor_id: 3, bypass_mode: always}\n"),
       ValidateRuleset, "ruleset.bypass_actors[1]: actor_id must be absent for a DeployKey actor"},
      {"deploy key pull request", ruleset(actors + "    - {actor_type: DeployKey, bypass_mode: pull_request}\n"),
       ValidateRuleset, "ruleset.bypass_actors[0]: bypass_mode \"pull_request\" is not valid for a DeployKey actor"},
      {"team without id", ruleset(actors + "    - {actor_type: Team, bypass_mode: always}\n"), ValidateRuleset,
       "ruleset.bypass_actors[0]: actor_id is required for a Team actor"},
      {"duplicate role",
       ruleset(actors + "    - {actor_type: RepositoryRole, actor_id: 5, bypass_mode: always}\n"
                        "    - {actor_type: RepositoryRole, actor_id: 5, bypass_mode: exempt}\n"),
       ValidateRuleset, "ruleset.bypass_actors[1]: duplicate bypass actor RepositoryRole:5"},
      {"negative ids are free and distinct",
       ruleset(actors + "    - {actor_type: User, actor_id: -5, bypass_mode: always}\n"
                        "    - {actor_type: User, actor_id: 5, bypass_mode: always}\n"),
       ValidateRuleset, ""},
      {"two deploy keys",
       ruleset(actors + "    - {actor_type: DeployKey, bypass_mode: always}\n"
                        "    - {actor_type: DeployKey, bypass_mode: exempt}\n"),
       ValidateRuleset, "ruleset.bypass_actors[1]: duplicate bypass actor DeployKey"},
      // conditions
      {"conditions unknown key", ruleset("  conditions:\n    repository_name: x\n"), ValidateRuleset,
       "unrecognised ruleset.conditions setting \"repository_name\" in config; valid settings: ref_name"},
      {"ref name unknown key", ruleset("  conditions:\n    ref_name:\n      includes: [main]\n"), ValidateRuleset,
       "unrecognised ruleset.conditions.ref_name setting \"includes\" in config; valid settings: exclude, include"},
      {"include empty", ruleset("  conditions:\n    ref_name:\n      include: []\n"), ValidateRuleset,
       "ruleset.conditions.ref_name.include must contain at least one entry"},
      {"include missing", ruleset("  conditions:\n    ref_name:\n      exclude: [tmp]\n"), ValidateRuleset, ""},
      {"include empty pattern", ruleset("  conditions:\n    ref_name:\n      include: [main, \"\"]\n"),
       ValidateRuleset, "ruleset.conditions.ref_name.include[1]: pattern must not be empty"},
      {"include control", ruleset("  conditions:\n    ref_name:\n      include: [\"ma\\nin\"]\n"), ValidateRuleset,
       "ruleset.conditions.ref_name.include[0]: pattern \"ma\\nin\" contains control characters"},
      {"include duplicate", ruleset("  conditions:\n    ref_name:\n      include: [main, main]\n"), ValidateRuleset,
       "ruleset.conditions.ref_name.include[1]: duplicate pattern \"main\""},
      {"exclude duplicate", ruleset("  conditions:\n    ref_name:\n      exclude: [a, b, a]\n"), ValidateRuleset,
       "ruleset.conditions.ref_name.exclude[2]: duplicate pattern \"a\""},
      {"token in include", ruleset("  conditions:\n    ref_name:\n      include: [\"~ALL\"]\n"), ValidateRuleset, ""},
      {"token in exclude", ruleset("  conditions:\n    ref_name:\n      exclude: [tmp, \"~ALL\"]\n"),
       ValidateRuleset, "ruleset.conditions.ref_name.exclude[1]: ~ALL is valid in include only"},
      // rules
      {"rules unknown key", ruleset("  rules:\n    merge_queue: true\n"), ValidateRuleset,
       "unrecognised ruleset.rules setting \"merge_queue\" in config; valid settings: code_scanning, creation, "
       "deletion, non_fast_forward, pull_request, required_linear_history, required_signatures, "
       "required_status_checks, update"},
      {"pull request unknown key", ruleset("  rules:\n    pull_request:\n      on: true\n"), ValidateRuleset,
       "unrecognised ruleset.rules.pull_request setting \"on\" in config; valid settings: enabled, parameters"},
      {"pull request parameters unknown key",
       ruleset("  rules:\n    pull_request:\n      parameters:\n        reviewers: 2\n"), ValidateRuleset,
       std::string("unrecognised ruleset.rules.pull_request.parameters setting \"reviewers\" in config; valid "
                   "settings: ") + kPRParams},
      {"review count 11", ruleset("  rules:\n    pull_request:\n      parameters:\n        "
                                  "required_approving_review_count: 11\n"),
       ValidateRuleset,
       "ruleset.rules.pull_request.parameters.required_approving_review_count must be between 0 and 10, got 11"},
      {"review count -1", ruleset("  rules:\n    pull_request:\n      parameters:\n        "
                                  "required_approving_review_count: -1\n"),
       ValidateRuleset,
       "ruleset.rules.pull_request.parameters.required_approving_review_count must be between 0 and 10, got -1"},
      {"review count 0", ruleset("  rules:\n    pull_request:\n      parameters:\n        "
                                 "required_approving_review_count: 0\n"),
       ValidateRuleset, ""},
      {"review count 10", ruleset("  rules:\n    pull_request:\n      parameters:\n        "
                                  "required_approving_review_count: 10\n"),
       ValidateRuleset, ""},
      {"merge methods empty",
       ruleset("  rules:\n    pull_request:\n      parameters:\n        allowed_merge_methods: []\n"),
       ValidateRuleset, "ruleset.rules.pull_request.parameters.allowed_merge_methods must contain at least one method"},
      {"merge methods duplicate",
       ruleset("  rules:\n    pull_request:\n      parameters:\n        allowed_merge_methods: [squash, squash]\n"),
       ValidateRuleset, "ruleset.rules.pull_request.parameters.allowed_merge_methods[1]: duplicate method \"squash\""},
      {"merge method unknown",
       ruleset("  rules:\n    pull_request:\n      parameters:\n        allowed_merge_methods: [fast-forward]\n"),
       ValidateRuleset,
       "ruleset.rules.pull_request.parameters.allowed_merge_methods[0]: unrecognised method \"fast-forward\"; "
       "valid methods: merge, squash, rebase"},
      {"linear history with merge only",
       ruleset("  rules:\n    required_linear_history: true\n    pull_request:\n      enabled: true\n"
               "      parameters:\n        allowed_merge_methods: [merge]\n"),
       ValidateRuleset,
       "ruleset.rules.required_linear_history requires pull_request.parameters.allowed_merge_methods to include "
       "squash or rebase"},
      {"linear history with the rule disabled",
       ruleset("  rules:\n    required_linear_history: true\n    pull_request:\n      enabled: false\n"
               "      parameters:\n        allowed_merge_methods: [merge]\n"),
       ValidateRuleset, ""},
      {"linear history with rebase",
       ruleset("  rules:\n    required_linear_history: true\n    pull_request:\n      enabled: true\n"
               "      parameters:\n        allowed_merge_methods: [merge, rebase]\n"),
       ValidateRuleset, ""},
      {"status checks unknown key", ruleset("  rules:\n    required_status_checks:\n      strict: true\n"),
       ValidateRuleset,
       "unrecognised ruleset.rules.required_status_checks setting \"strict\" in config; valid settings: enabled, "
       "parameters"},
      {"status checks parameters unknown key",
       ruleset("  rules:\n    required_status_checks:\n      parameters:\n        strict: true\n"), ValidateRuleset,
       "unrecognised ruleset.rules.required_status_checks.parameters setting \"strict\" in config; valid settings: "
       "do_not_enforce_on_create, required_status_checks, strict_required_status_checks_policy"},
      {"status check integration id 0",
       ruleset("  rules:\n    required_status_checks:\n      parameters:\n        required_status_checks:\n"
               "          - {context: \"\", integration_id: 0}\n"),
       ValidateRuleset,
       "ruleset.rules.required_status_checks.parameters.required_status_checks[0]: integration_id must be positive, "
       "got 0"},
      {"status check unknown key",
       ruleset("  rules:\n    required_status_checks:\n      parameters:\n        required_status_checks:\n"
               "          - {context: build, app: 1}\n"),
       ValidateRuleset,
       "unrecognised ruleset.rules.required_status_checks.parameters.required_status_checks[0] setting \"app\" in "
       "config; valid settings: context, integration_id"},
      {"status check empty context",
       ruleset("  rules:\n    required_status_checks:\n      parameters:\n        required_status_checks:\n"
               "          - {integration_id: 7}\n"),
       ValidateRuleset,
       "ruleset.rules.required_status_checks.parameters.required_status_checks[0]: context must not be empty"},
      {"status check control",
       ruleset("  rules:\n    required_status_checks:\n      parameters:\n        required_status_checks:\n"
               "          - {context: \"bu\\u0080ild\"}\n"),
       ValidateRuleset,
       "ruleset.rules.required_status_checks.parameters.required_status_checks[0]: context \"bu\\u0080ild\" "
       "contains control characters"},
      {"status check duplicate context",
       ruleset("  rules:\n    required_status_checks:\n      parameters:\n        required_status_checks:\n"
               "          - {context: build, integration_id: 1}\n          - {context: build, integration_id: 2}\n"),
       ValidateRuleset,
       "ruleset.rules.required_status_checks.parameters.required_status_checks[1]: duplicate context \"build\""},
      {"code scanning unknown key", ruleset("  rules:\n    code_scanning:\n      tools: []\n"), ValidateRuleset,
       "unrecognised ruleset.rules.code_scanning setting \"tools\" in config; valid settings: enabled, parameters"},
      {"code scanning parameters unknown key",
       ruleset("  rules:\n    code_scanning:\n      parameters:\n        tools: []\n"), ValidateRuleset,
       "unrecognised ruleset.rules.code_scanning.parameters setting \"tools\" in config; valid settings: "
       "code_scanning_tools"},
      {"code scanning tool without alerts threshold",
       ruleset("  rules:\n    code_scanning:\n      parameters:\n        code_scanning_tools:\n"
               "          - {security_alerts_threshold: all}\n"),
       ValidateRuleset,
       "invalid ruleset.rules.code_scanning.parameters.code_scanning_tools[0].alerts_threshold \"\"; must be "
       "\"none\", \"errors\", \"errors_and_warnings\", or \"all\""},
      {"code scanning security threshold",
       ruleset("  rules:\n    code_scanning:\n      parameters:\n        code_scanning_tools:\n"
               "          - {tool: CodeQL, alerts_threshold: all, security_alerts_threshold: low}\n"),
       ValidateRuleset,
       "invalid ruleset.rules.code_scanning.parameters.code_scanning_tools[0].security_alerts_threshold \"low\"; "
       "must be \"none\", \"critical\", \"high_or_higher\", \"medium_or_higher\", or \"all\""},
      {"code scanning tool unknown key",
       ruleset("  rules:\n    code_scanning:\n      parameters:\n        code_scanning_tools:\n"
               "          - {tool: CodeQL, alerts_threshold: all, security_alerts_threshold: all, id: 1}\n"),
       ValidateRuleset,
       "unrecognised ruleset.rules.code_scanning.parameters.code_scanning_tools[0] setting \"id\" in config; valid "
       "settings: alerts_threshold, security_alerts_threshold, tool"},
      {"code scanning tool empty",
       ruleset("  rules:\n    code_scanning:\n      parameters:\n        code_scanning_tools:\n"
               "          - {alerts_threshold: all, security_alerts_threshold: all}\n"),
       ValidateRuleset, "ruleset.rules.code_scanning.parameters.code_scanning_tools[0]: tool must not be empty"},
      {"code scanning tool control",
       ruleset("  rules:\n    code_scanning:\n      parameters:\n        code_scanning_tools:\n"
               "          - {tool: \"Code\\tQL\", alerts_threshold: all, security_alerts_threshold: all}\n"),
       ValidateRuleset,
       "ruleset.rules.code_scanning.parameters.code_scanning_tools[0]: tool \"Code\\tQL\" contains control "
       "characters"},
      {"code scanning tool duplicate",
       ruleset("  rules:\n    code_scanning:\n      parameters:\n        code_scanning_tools:\n"
               "          - {tool: CodeQL, alerts_threshold: all, security_alerts_threshold: all}\n"
               "          - {tool: CodeQL, alerts_threshold: none, security_alerts_threshold: none}\n"),
       ValidateRuleset, "ruleset.rules.code_scanning.parameters.code_scanning_tools[1]: duplicate tool \"CodeQL\""},
  };
  // The rows carry their own check function, so the table is all that is passed. When adding a
  // row, keep the rest of its input valid up to the check under test, because the validator stops
  // at the first error. The review count rows show the usual shape for a range: -1 and 11 fall
  // outside, 0 and 10 are the accepted ends.
  RunRows(rows);
}

// Covers presence rather than values. Most rows start from kComplete and take something away,
// because a short fragment would already stop at an earlier missing part. Short fragments are used
// where that early stop is the point: enforcement alone leads to the bypass_actors message, and
// adding an empty actors list moves the error on to conditions.ref_name.include.
TEST(ValidateCompleteRuleset, Table) {
  // Order is tested here too. Removing creation and update together must name creation, the first
  // flag in the validator's array. Two rows mark how the groups differ on empty lists:
  // required_status_checks may be empty, while an enabled code scanning group needs at least one
  // tool. A parameter missing from the pull request group produces the same text as a group with
  // no parameters at all, because the message lists the full key set and not the gap.
  const CheckRow rows[] = {
      {"no ruleset", "license: MIT\n", ValidateCompleteRuleset, ""},
      {"complete", kComplete, ValidateCompleteRuleset, ""},
      {"enforcement", completeWith("  enforcement: active\n", ""), ValidateCompleteRuleset,
       "ruleset requires enforcement"},
      {"bypass actors missing", ruleset("  enforcement: active\n"), ValidateCompleteRuleset,
       "ruleset requires bypass_actors"},
      {"empty bypass actors", completeWith(kActorsBlock, "  bypass_actors: []\n"), ValidateCompleteRuleset, ""},
      {"bypass actors absent", completeWith(kActorsBlock, ""), ValidateCompleteRuleset,
       "ruleset requires bypass_actors"},
      {"include missing", completeWith("      include: [\"~DEFAULT_BRANCH\", \"release/*\"]\n", ""),
       ValidateCompleteRuleset, "ruleset requires conditions.ref_name.include"},
      {"conditions missing", ruleset("  enforcement: active\n  bypass_actors: []\n"), ValidateCompleteRuleset,
       "ruleset requires conditions.ref_name.include"},
      {"exclude missing", completeWith("      exclude: []\n", ""), ValidateCompleteRuleset,
       "ruleset requires conditions.ref_name.exclude"},
      {"rules missing",
       ruleset("  enforcement: active\n  bypass_actors: []\n  conditions:\n    ref_name:\n"
               "      include: [main]\n      exclude: []\n"),
       ValidateCompleteRuleset, "ruleset requires rules"},
      {"boolean rule missing", completeWith("    required_signatures: false\n", ""), ValidateCompleteRuleset,
       "ruleset.rules requires required_signatures"},
      {"first boolean rule missing", completeWith("    creation: false\n    update: false\n", ""),
       ValidateCompleteRuleset, "ruleset.rules requires creation"},
      {"pull request enabled missing", completeWith("      enabled: true\n      parameters:\n        required_approving",
                                                    "      parameters:\n        required_approving"),
       ValidateCompleteRuleset, "ruleset.rules.pull_request requires enabled"},
      {"pull request parameter missing", completeWith("        require_code_owner_review: false\n", ""),
       ValidateCompleteRuleset,
       std::string("ruleset.rules.pull_request requires every parameter when enabled: ") + kPRParams},
      {"pull request without parameters",
       completeWith("      enabled: true\n      parameters:\n        required_approving_review_count: 1\n"
                    "        dismiss_stale_reviews_on_push: true\n        require_code_owner_review: false\n"
                    "        require_last_push_approval: false\n        required_review_thread_resolution: true\n"
                    "        require_extra_approval_for_unattributed_changes: false\n"
                    "        allowed_merge_methods: [squash, rebase]\n",
                    "      enabled: true\n"),
       ValidateCompleteRuleset,
       std::string("ruleset.rules.pull_request requires every parameter when enabled: ") + kPRParams},
      {"status checks group missing", completeWith(kStatusChecksBlock, ""), ValidateCompleteRuleset,
       "ruleset.rules.required_status_checks requires enabled"},
      {"status checks parameter missing", completeWith("        do_not_enforce_on_create: false\n", ""),
       ValidateCompleteRuleset,
       "ruleset.rules.required_status_checks requires every parameter when enabled: do_not_enforce_on_create, "
       "required_status_checks, strict_required_status_checks_policy"},
      {"disabled group without parameters",
       completeWith(kStatusChecksBlock, "    required_status_checks:\n      enabled: false\n"),
       ValidateCompleteRuleset, ""},
      {"empty status check list is present",
       completeWith("        required_status_checks:\n          - context: build\n            integration_id: 15368\n"
                    "          - context: lint\n",
                    "        required_status_checks: []\n"),
       ValidateCompleteRuleset, ""},
      {"code scanning without tools",
       completeWith("        code_scanning_tools:\n          - tool: CodeQL\n            alerts_threshold: errors\n"
                    "            security_alerts_threshold: high_or_higher\n",
                    "        code_scanning_tools: []\n"),
       ValidateCompleteRuleset,
       "ruleset.rules.code_scanning requires at least one entry in parameters.code_scanning_tools when enabled"},
      {"code scanning group missing",
       completeWith("    code_scanning:\n      enabled: true\n      parameters:\n        code_scanning_tools:\n"
                    "          - tool: CodeQL\n            alerts_threshold: errors\n"
                    "            security_alerts_threshold: high_or_higher\n",
                    ""),
       ValidateCompleteRuleset, "ruleset.rules.code_scanning requires enabled"},
  };
  // Each fragment passed to completeWith was already searched for while the table was being built,
  // so a failed match shows up before any row runs.
  RunRows(rows);
}

// Checks which lines come back and in what order. The function reports nothing as an error, so the
// rows compare vectors of text and cannot use the runner of the other two tables.
TEST(RulesetMergeMethodWarnings, Table) {
  // Shared first half of several inputs; the rows append a repository section to it. Three choices
  // are deliberate test conditions. The group is disabled, which shows that warnings do not depend
  // on enabled. The methods stand in the order squash, rebase, merge, which differs from the order
  // of the branches in the function and of the switches in the YAML. The last entry, fast-forward,
  // has no repository switch and must be skipped without a line.
  const std::string methods =
      "ruleset:\n  rules:\n    pull_request:\n      enabled: false\n      parameters:\n"
      "        allowed_merge_methods: [squash, rebase, merge, fast-forward]\n";
  // Local to this test because the expected result is a list. An empty list means that no warning
  // may appear, which covers a switch set to true, absent switches, and a config lacking the
  // repository section, the methods list or the ruleset.
  struct Case {
    std::string name, yaml;
    // Holds the lines in the order of the methods list. With all three switches off that gives
    // squash, rebase, merge, although the YAML names allow_merge_commit first.
    std::vector<std::string> want;
  } cases[] = {
      {"squash switched off", methods + "repository:\n  allow_squash_merge: false\n", 
       {"warning: ruleset allows squash merging but repository.allow_squash_merge is false"}},
      {"all off, list order",
       methods + "repository:\n  allow_merge_commit: false\n  allow_squash_merge: false\n"
                 "  allow_rebase_merge: false\n",
       {"warning: ruleset allows squash merging but repository.allow_squash_merge is false",
        "warning: ruleset allows rebase merging but repository.allow_rebase_merge is false",
        "warning: ruleset allows merge merging but repository.allow_merge_commit is false"}},
      {"switches true or absent", methods + "repository:\n  allow_squash_merge: true\n", {}},
      {"no repository section", methods, {}},
      {"no methods list", "ruleset:\n  enforcement: active\nrepository:\n  allow_squash_merge: false\n", {}},
      {"no ruleset", "repository:\n  allow_squash_merge: false\n", {}},
  };
  // Rows are independent: each gets a freshly decoded config, and a mismatch in one does not keep
  // the later ones from running.
  for (const auto& c : cases) {
    // The loop calls no validator between decoding and the warnings. ValidateRuleset would reject
    // fast-forward as an unrecognised method, so this is what lets the skip branch be reached.
    Config cfg = testing_fixture::Decode(c.yaml);
    // Vector equality compares length, order and full text, so an extra line or two swapped lines
    // fail as surely as a wrong word. The row name is added because the vectors alone do not tell
    // which input produced them.
    EXPECT_EQ(RulesetMergeMethodWarnings(cfg), c.want) << c.name;
  }
}

}  // namespace
}  // namespace vestak::config
