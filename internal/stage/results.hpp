#pragma once
// The rows the stages of an alteration run return, with their category
// and reason words, and the repository target every GitHub stage
// receives: shared by the run and the feature packages it calls.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/gh/operations.hpp"
#include "internal/platform/error.hpp"
#include "internal/platform/word_table.hpp"
#include "internal/platform/writer.hpp"
#include "internal/stage/row_words.hpp"

namespace vestak::gh {
class RESTClient;
}  // namespace vestak::gh

namespace vestak::stage {

/// One outcome for one file of the working tree.
struct SwatchResult {
  /// Project-relative, with forward slashes.
  std::string Path;
  SwatchCategory Category = SwatchCategory::NoChange;
  SwatchReason Reason;

  bool operator==(const SwatchResult&) const = default;
};

/// The annotation of every refusal for lack of token scope.
inline constexpr std::string_view kTokenMissingScope = "token missing required scope";
/// The annotation of a setting the owner enforces.
inline constexpr std::string_view kEnforcedByOwner = "enforced by owner";

/// The part of the repository's settings a row belongs to.
enum class SettingSection {
  General,
  Actions,
  CodeScanning,
  CodeQuality,
  Ruleset,
  ImmutableReleases,
  Pages,
  Wiki,
  kCount,
};

inline constexpr platform::WordTable<SettingSection> kSettingSectionWords{{{
    {SettingSection::General, ""},
    {SettingSection::Actions, "actions"},
    {SettingSection::CodeScanning, "code_scanning"},
    {SettingSection::CodeQuality, "code_quality"},
    {SettingSection::Ruleset, "ruleset"},
    {SettingSection::ImmutableReleases, "immutable_releases"},
    {SettingSection::Pages, "pages"},
    {SettingSection::Wiki, "wiki"},
}}};

/// The section word of a row ("" for the general settings).
constexpr std::string_view word(SettingSection s) { return kSettingSectionWords.word(s); }

/// The section a row's section word names; the general settings also
/// answer to their configuration key, "repository". None for other words.
std::optional<SettingSection> settingSection(std::string_view word);

/// The configuration key a row's field sits under: its section word, or
/// "repository" for the general settings.
std::string settingKeyPrefix(std::string_view section);

/// One outcome for one repository setting or one remote step.
struct RepoSettingResult {
  /// A section word of kSettingSectionWords.
  std::string Section;
  /// The configuration key within the section, dotted where nested.
  std::string Field;
  RepoSettingCategory Category = RepoSettingCategory::NoChange;
  /// The declared value as text.
  std::string Value;
  /// The live value as text; empty when none was read.
  std::string Before;
  std::string Annotation;
  /// The remote step the row stands for (rows made from skipped writes).
  gh::Operation Operation;
  /// The live and the declared list value of list settings.
  std::vector<std::string> BeforeItems;
  std::vector<std::string> AfterItems;

  bool operator==(const RepoSettingResult&) const = default;
};

/// Rows a stage returns beside its error: a failing stage may still
/// return the rows that stand.
template <class Row>
using RowsResult = Partial<std::vector<Row>>;

/// What every GitHub stage receives, by value. Owns nothing but a share
/// of the run's client.
struct RepoTarget {
  std::shared_ptr<gh::RESTClient> Client;
  /// The host of the repository context; empty without one.
  std::string Host;
  /// The wiki preflight of this run switched the wiki on through the API.
  bool WikiEnabledViaAPI = false;
  std::string Owner;
  std::string Repo;
  /// Whether the project has a GitHub repository context at all.
  bool Found = false;
  /// The warning writer of the run (not owned); may be absent.
  platform::Writer* Stderr = nullptr;

  /// Stderr, or a writer that discards everything.
  platform::Writer& stderr() const;
  /// False when there is a repository context. Otherwise writes "No
  /// GitHub repository context found. <name> will be applied once a
  /// remote is configured." and returns true: the stage does nothing.
  bool missingRepo(std::string_view displayName) const;
};

/// What an earlier stage of the run learnt of the repository's default
/// branch: nothing (no stage asked), a refusal that left it unknown, or
/// GitHub's answer (empty when the answer did not name one).
struct DefaultBranchRead {
  enum class Known { NotAsked, Refused, Answered };
  Known known = Known::NotAsked;
  std::string branch;
};

}  // namespace vestak::stage
