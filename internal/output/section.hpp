#pragma once
// The report section of a result row: the finer group inside its domain
// that the rich report files the row under.

#include <iosfwd>
#include <string_view>

#include "internal/platform/word_table.hpp"

namespace vestak::output {

enum class Section {
  /// No finer group: the row stands under its domain alone.
  None,
  Settings,
  Security,
  Publishing,
  Policy,
  BranchRules,
  CodeQuality,
  CodeScanning,
  CommunityHealth,
  Swatches,
  kCount,
};

inline constexpr platform::WordTable<Section> kSectionWords{{{
    {Section::None, ""},
    {Section::Settings, "Settings"},
    {Section::Security, "Security"},
    {Section::Publishing, "Publishing"},
    {Section::Policy, "Policy"},
    {Section::BranchRules, "Branch rules"},
    {Section::CodeQuality, "Code quality"},
    {Section::CodeScanning, "Code scanning"},
    {Section::CommunityHealth, "Community health"},
    {Section::Swatches, "Swatches"},
}}};

/// The heading word of `s` ("Security", ...); empty for None.
constexpr std::string_view word(Section s) { return kSectionWords.word(s); }
std::ostream& operator<<(std::ostream& os, Section s);

}  // namespace vestak::output
