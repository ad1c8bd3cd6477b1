#pragma once
// The closed vocabularies of the rows an alteration run returns: the
// category of a file row, a repository-setting row and a label or
// variable row, and the named
// reasons of file rows, each with its one word table.

#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

#include "internal/output/named_reason.hpp"
#include "internal/platform/word_table.hpp"

namespace vestak::stage {

/// The outcome of a file row.
enum class SwatchCategory {
  WouldCopy,
  WouldOverwrite,
  WouldUpdate,
  WouldRemove,
  NoChange,
  Skipped,
  Conflict,
  kCount,
};

inline constexpr platform::WordTable<SwatchCategory> kSwatchCategoryWords{{{
    {SwatchCategory::WouldCopy, "would copy"},
    {SwatchCategory::WouldOverwrite, "would overwrite"},
    {SwatchCategory::WouldUpdate, "would update"},
    {SwatchCategory::WouldRemove, "would remove"},
    {SwatchCategory::NoChange, "no change"},
    {SwatchCategory::Skipped, "skipped"},
    {SwatchCategory::Conflict, "conflict"},
}}};

/// The row word of `c` ("would copy", ...).
constexpr std::string_view word(SwatchCategory c) { return kSwatchCategoryWords.word(c); }
std::ostream& operator<<(std::ostream& os, SwatchCategory c);

/// The outcome of a repository-setting row.
enum class RepoSettingCategory {
  WouldSet,
  NoChange,
  WouldSkip,
  WouldSkipScope,
  kCount,
};

inline constexpr platform::WordTable<RepoSettingCategory> kRepoSettingCategoryWords{{{
    {RepoSettingCategory::WouldSet, "would set"},
    {RepoSettingCategory::NoChange, "no change"},
    {RepoSettingCategory::WouldSkip, "would skip"},
    {RepoSettingCategory::WouldSkipScope, "would skip (insufficient scope)"},
}}};

/// The row word of `c` ("would set", ...).
constexpr std::string_view word(RepoSettingCategory c) { return kRepoSettingCategoryWords.word(c); }
std::ostream& operator<<(std::ostream& os, RepoSettingCategory c);

/// The outcome of a label or Actions-variable row.
enum class LabelCategory {
  WouldCreate,
  WouldUpdate,
  NoChange,
  WouldSkipScope,
  kCount,
};

inline constexpr platform::WordTable<LabelCategory> kLabelCategoryWords{{{
    {LabelCategory::WouldCreate, "would create"},
    {LabelCategory::WouldUpdate, "would update"},
    {LabelCategory::NoChange, "no change"},
    {LabelCategory::WouldSkipScope, "would skip (insufficient scope)"},
}}};

/// The row word of `c` ("would create", ...).
constexpr std::string_view word(LabelCategory c) { return kLabelCategoryWords.word(c); }
std::ostream& operator<<(std::ostream& os, LabelCategory c);

/// The reasons a file row gives by name, shared with the report that
/// sums them up.
using output::kNamedReasonWords;
using output::NamedReason;
using output::word;

/// Why a file row has its category: nothing, a named reason, or a text
/// made at run time (a policy's own words, a conflict's cause).
class SwatchReason {
 public:
  SwatchReason() = default;
  SwatchReason(NamedReason named) : text_(word(named)) {}  // NOLINT: a named reason is a reason
  /// A reason made at run time.
  static SwatchReason Text(std::string text) {
    SwatchReason r;
    r.text_ = std::move(text);
    return r;
  }

  /// The reason as shown; empty for none.
  const std::string& text() const { return text_; }
  bool empty() const { return text_.empty(); }
  /// Whether this is the named reason `named`.
  bool is(NamedReason named) const { return text_ == word(named); }

  bool operator==(const SwatchReason&) const = default;

 private:
  std::string text_;
};

std::ostream& operator<<(std::ostream& os, const SwatchReason& r);

}  // namespace vestak::stage
