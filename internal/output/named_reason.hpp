#pragma once
// The reasons a file row gives by name, with their one word table. The
// report counts hidden rows by these reasons.

#include <string_view>

#include "internal/platform/word_table.hpp"

namespace vestak::output {

/// The reasons a file row gives by name.
enum class NamedReason {
  ModeNever,
  NotConfigured,
  NotOwned,
  ExistingRootPreserved,
  ExistingSharedPreserved,
  FirstFitExists,
  /// A swatch whose placeholders name the repository, in a project without
  /// a remote: written by the first run that knows the repository.
  WaitsForRemote,
  kCount,
};

inline constexpr platform::WordTable<NamedReason> kNamedReasonWords{{{
    {NamedReason::ModeNever, "mode never"},
    {NamedReason::NotConfigured, "not configured or mode never"},
    {NamedReason::NotOwned, "not owned by Vestak"},
    {NamedReason::ExistingRootPreserved, "existing root preserved"},
    {NamedReason::ExistingSharedPreserved, "existing shared settings preserved"},
    {NamedReason::FirstFitExists, "first-fit, exists"},
    {NamedReason::WaitsForRemote, "waits for a remote"},
}}};

/// The text of `r` ("mode never", ...).
constexpr std::string_view word(NamedReason r) { return kNamedReasonWords.word(r); }

}  // namespace vestak::output
