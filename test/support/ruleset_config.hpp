/*
 * Holds one YAML text as a constant that tests can put into a configuration file.
 */
#pragma once
// A ruleset section that sets every key, for the tests that run a whole
// alter against the stand-in.

namespace vestak::testsupport {

// Adjacent literals join into a single string, so each line carries its own "\n" and the leading
// blanks that give YAML its nesting. Rules that are off are written out as false, and
// code_scanning keeps its parameters although enabled is false, so that no key is left unset. The
// text starts at the top level and ends with a newline, so another top-level section can be
// appended directly, as "license: MIT\n" would be.
inline constexpr const char* kCompleteRuleset =
    "ruleset:\n"
    "  enforcement: active\n"
    "  bypass_actors:\n"
    "    - actor_id: 5\n"
    "      actor_type: RepositoryRole\n"
    "      bypass_mode: always\n"
    "  conditions:\n"
    "    ref_name:\n"
    "      include: [~DEFAULT_BRANCH]\n"
    "      exclude: []\n"
    "  rules:\n"
    "    creation: false\n"
    "    update: false\n"
    "    deletion: true\n"
    "    required_linear_history: false\n"
    "    required_signatures: false\n"
    "    non_fast_forward: true\n"
    "    pull_request:\n"
    "      enabled: true\n"
    "      parameters:\n"
    "        required_approving_review_count: 1\n"
    "        dismiss_stale_reviews_on_push: true\n"
    "        require_code_owner_review: false\n"
    "        require_last_push_approval: false\n"
    "        required_review_thread_resolution: true\n"
    "        require_extra_approval_for_unattributed_changes: true\n"
    "        allowed_merge_methods: [squash, rebase]\n"
    "    required_status_checks:\n"
    "      enabled: true\n"
    "      parameters:\n"
    "        strict_required_status_checks_policy: false\n"
    "        do_not_enforce_on_create: false\n"
    "        required_status_checks:\n"
    "          - context: ci\n"
    "            integration_id: 15368\n"
    "    code_scanning:\n"
    "      enabled: false\n"
    "      parameters:\n"
    "        code_scanning_tools:\n"
    "          - tool: CodeQL\n"
    "            alerts_threshold: errors\n"
    "            security_alerts_threshold: high_or_higher\n";

}  // namespace vestak::testsupport
