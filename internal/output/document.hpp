#pragma once
// The report of one command. Every command fills one Document; Print writes
// it in the form the Policy chooses: the command's own plain rows under
// `--format plain`, the concise text, or the rich terminal report.

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/output/policy.hpp"
#include "internal/output/section.hpp"
#include "internal/platform/error.hpp"
#include "internal/platform/word_table.hpp"

namespace vestak::output {

/// The outcome of one result row. A row without one is counted nowhere and
/// shown in no group of the concise form.
enum class Outcome {
  NeedsAttention,
  Alteration,
  Applied,
  Created,
  Preserved,
  Excluded,
  AlreadyMatches,
  kCount,
};

/// The outcome words in their fixed report order.
inline constexpr platform::WordTable<Outcome> kOutcomeWords{{{
    {Outcome::NeedsAttention, "needs attention"},
    {Outcome::Alteration, "alteration"},
    {Outcome::Applied, "applied"},
    {Outcome::Created, "created"},
    {Outcome::Preserved, "preserved by policy"},
    {Outcome::Excluded, "excluded"},
    {Outcome::AlreadyMatches, "already matches"},
}}};

/// The row word of `o` ("needs attention", ...).
constexpr std::string_view word(Outcome o) { return kOutcomeWords.word(o); }
std::ostream& operator<<(std::ostream& os, Outcome o);

/// The seven outcome words in their fixed report order.
const std::vector<std::string_view>& OutcomeOrder();

/// One result row. Every text may be empty.
struct Item {
  /// The area of the row ("Repository", "Labels", "Files", ...).
  std::string Domain;
  /// A finer group inside the domain (Settings, Security, ...).
  Section Category = Section::None;
  /// A free wording of the outcome; no rendering shows it.
  std::string OutcomeLabel;
  /// The verb of the step in its base form ("set", "copy", "reapply", ...).
  std::string Action;
  /// The human name of the thing.
  std::string Name;
  /// The current value.
  std::string Before;
  /// The declared or resulting value.
  std::string After;
  /// One explanatory sentence.
  std::string Reason;
  /// A dotted configuration key or a project-relative path.
  std::string Provenance;
  /// What became of the row; none for a row without an outcome.
  std::optional<output::Outcome> Outcome;
  /// The current value when it is a list.
  std::vector<std::string> BeforeItems;
  /// The declared value when it is a list.
  std::vector<std::string> AfterItems;
};

/// A short line that leads the report.
struct Notice {
  /// "notice" or "warning".
  std::string Level;
  std::string Text;
};

enum class GuidanceKind : int {
  /// An ordinary next step.
  Step = 0,
  /// An optional adoption step: the first line is the summary; the
  /// following lines are shown only with --verbose.
  Adoption = 1,
  /// An informational note.
  Note = 2,
  /// A fallback step, shown only when no ordinary step has text.
  Fallback = 3,
};

/// One entry of the guidance that ends a report.
struct Guidance {
  /// Sort key; producers number from 1 in the order they add entries.
  int Order = 0;
  /// One or more lines; a line beginning with four spaces or a tab is a
  /// code line and is never wrapped.
  std::string Text;
  GuidanceKind Kind = GuidanceKind::Step;
};

/// Counters of a report. All six zero means "count the items instead".
struct Summary {
  int Alterations = 0;
  int Applied = 0;
  int Attention = 0;
  int Preserved = 0;
  int Unchanged = 0;
  int Excluded = 0;

  bool Zero() const {
    return Alterations == 0 && Applied == 0 && Attention == 0 && Preserved == 0 && Unchanged == 0 &&
           Excluded == 0;
  }
  bool operator==(const Summary&) const = default;
};

/// The report of one command.
struct Document {
  /// "fit", "alter", "baste", "measure", "docket" or "social".
  std::string Command;
  /// What the command worked on (owner/name, a directory, a path); may be
  /// empty.
  std::string Context;
  std::vector<Item> Items;
  std::vector<Notice> Notices;
  std::vector<output::Guidance> Guidance;
  output::Summary Summary;
};

/// Counts the items by outcome (Applied and Created both into Applied;
/// items without an outcome nowhere).
Summary Count(const std::vector<Item>& items);

/// The whole report as one text: the rich report when the policy is rich
/// and not quiet, the concise text otherwise.
std::string Render(const Policy& policy, const Document& doc);

/// Writes one command result to the policy's standard output in a single
/// write: `plain` unchanged under `--format plain` without `--quiet`,
/// otherwise Render of the document. Returns the write's error; callers
/// may ignore it, a failed report write does not change a command's
/// outcome.
Error Print(const Policy& policy, const std::string& plain, const Document& doc);

}  // namespace vestak::output
