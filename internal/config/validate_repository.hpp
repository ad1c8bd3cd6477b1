#pragma once
// Semantic checks of the swatch list and of the `immutable_releases`,
// `repository`, `actions`, `code_scanning`, `code_quality` and `labels`
// sections. Each takes the whole configuration, passes when its section is
// not declared, changes nothing and returns its first failure.

#include "internal/platform/error.hpp"

namespace vestak::config {

struct Config;

/// Every swatch path is a registry path.
Error ValidatePaths(const Config& cfg);
/// No swatch path is listed twice.
Error ValidateDuplicatePaths(const Config& cfg);
/// `immutable_releases` holds only `enabled`.
Error ValidateImmutableReleases(const Config& cfg);
/// `repository` holds only known keys.
Error ValidateRepoSettings(const Config& cfg);
/// `repository.default_workflow_permissions` is read or write.
Error ValidateWorkflowPermissions(const Config& cfg);
/// The three secret-scanning states are enabled or disabled.
Error ValidateSecretScanning(const Config& cfg);
/// The merge commit wordings are allowed values, and no text setting of
/// `repository` holds a control character.
Error ValidateRepoStringSettings(const Config& cfg);
/// `actions`, with its retention and fork-approval sub-sections.
Error ValidateActions(const Config& cfg);
/// After defaults are merged: a "selected" policy has all three of its keys.
Error ValidateCompleteActions(const Config& cfg);
/// `code_scanning`.
Error ValidateCodeScanning(const Config& cfg);
/// `code_quality`.
Error ValidateCodeQuality(const Config& cfg);
/// `repository.topics`: length, pattern, duplicates.
Error ValidateTopics(const Config& cfg);
/// `labels`: count, names, colours, descriptions, case-insensitive duplicates.
Error ValidateLabels(const Config& cfg);

}  // namespace vestak::config
