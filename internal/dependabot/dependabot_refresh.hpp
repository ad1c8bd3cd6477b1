#pragma once
// The Dependabot file's parts of the local-only refresh: its destination
// (rendered from the plan, re-checked against the snapshot the plan rests
// on) and the inspection every refreshed destination gets.

#include <string>
#include <string_view>

#include "internal/platform/error.hpp"
#include "internal/platform/rootfs.hpp"
#include "internal/stage/refresh_parts.hpp"

namespace vestak::dependabot {

/// `.github/dependabot.yml`: asked for when configured and not "never";
/// rendered only when the plan keeps or replaces the file.
stage::refreshDestination dependabotRefreshDestination();

/// Any destination, inspected as the Dependabot file is: one bounded read
/// of the entry `name` in its open parent, every refusal a conflict.
Result<stage::refreshedEntry> inspectRefreshedEntry(const platform::RootFS& parent, std::string_view name);

/// The text of an inspection failure: a conflict's reason, speaking of the
/// managed destination; any other error's message.
std::string refreshInspectionCause(const Error& err);

}  // namespace vestak::dependabot
