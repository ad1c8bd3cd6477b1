/*
 * Counts report rows, chooses the written form of a report and supplies the wording helpers of
 * namespace render. Print either escapes the caller's plain rows or calls Render, which picks the
 * rich or the concise renderer; each path ends in one Write whose error is returned.
 * effectiveSummary falls back to Count when a document brings no totals. Nothing here changes a
 * Document, and the two static tables are filled on first use.
 */
#include "internal/output/document.hpp"

#include <map>
#include <optional>
#include <ostream>

#include "internal/output/render.hpp"
#include "internal/platform/text.hpp"

namespace vestak::output {

std::ostream& operator<<(std::ostream& os, Outcome o) { return os << word(o); }
std::ostream& operator<<(std::ostream& os, Section s) { return os << word(s); }

// Built once from kOutcomeWords, so a change of order there shows up here too. The views point at
// the table's own words and stay valid for the whole program.
const std::vector<std::string_view>& OutcomeOrder() {
  static const std::vector<std::string_view> order = [] {
    std::vector<std::string_view> words;
    for (const auto& [value, text] : kOutcomeWords.Entries) words.push_back(text);
    return words;
  }();
  return order;
}

Summary Count(const std::vector<Item>& items) {
  Summary s;
  for (const Item& item : items) {
    const std::optional<Outcome>& o = item.Outcome;
    // An empty optional equals no enumerator, so a row without an outcome falls through the whole
    // chain.
    if (o == Outcome::NeedsAttention) {
      ++s.Attention;
    } else if (o == Outcome::Alteration) {
      ++s.Alterations;
    } else if (o == Outcome::Applied || o == Outcome::Created) {
      ++s.Applied;
    } else if (o == Outcome::Preserved) {
      ++s.Preserved;
    } else if (o == Outcome::Excluded) {
      ++s.Excluded;
    } else if (o == Outcome::AlreadyMatches) {
      ++s.Unchanged;
    }
  }
  return s;
}

std::string Render(const Policy& policy, const Document& doc) {
  // Quiet outranks rich: a quiet run on a capable terminal still gets the concise text.
  if (policy.Rich() && !policy.quiet()) return render::renderTerminal(policy, doc);
  return render::concise(policy, doc);
}

namespace {

std::string escapePlainText(const Policy& policy, std::string_view plain) {
  // Line feeds end rows and tabs align them; every other control character
  // or bidirectional mark that came in with a path, a value or a message is
  // written visibly, as in the other forms.
  std::string out;
  out.reserve(plain.size());
  bool first = true;
  for (std::string_view line : platform::Split(plain, '\n')) {
    // The separator goes before each line but the first, so "a\nb\n" splits into "a", "b" and ""
    // and comes back with its final line feed.
    if (!first) out += '\n';
    out += policy.safeSnippet(line);
    first = false;
  }
  return out;
}

}  // namespace

Error Print(const Policy& policy, const std::string& plain, const Document& doc) {
  // Plain rows combined with quiet fall through to Render, which then gives the concise totals.
  if (policy.format() == kFormatPlain && !policy.quiet()) return policy.Stdout().Write(escapePlainText(policy, plain));
  return policy.Stdout().Write(Render(policy, doc));
}

namespace render {

std::string_view outcomeColour(Outcome outcome) {
  if (outcome == Outcome::NeedsAttention) return kYellow;
  if (outcome == Outcome::Alteration) return kCyan;
  if (outcome == Outcome::Applied || outcome == Outcome::Created || outcome == Outcome::AlreadyMatches) {
    return kGreen;
  }
  if (outcome == Outcome::Preserved || outcome == Outcome::Excluded) return kMagenta;
  return kWhite;
}

std::string_view outcomeHeading(Outcome outcome) {
  if (outcome == Outcome::NeedsAttention) return "Needs attention";
  if (outcome == Outcome::Alteration) return "Planned changes";
  if (outcome == Outcome::Applied) return "Applied";
  if (outcome == Outcome::Created) return "Created";
  if (outcome == Outcome::Preserved) return "Preserved";
  if (outcome == Outcome::Excluded) return "Excluded";
  if (outcome == Outcome::AlreadyMatches) return "Unchanged";
  return "";
}

std::string_view plural(long count) { return count == 1 ? "" : "s"; }

Summary effectiveSummary(const Document& doc) {
  // Totals set by the command win, even if they differ from the rows.
  if (doc.Summary.Zero()) return Count(doc.Items);
  return doc.Summary;
}

std::string_view friendlyLabel(std::string_view provenance) {
  static const std::map<std::string, std::string, std::less<>> labels = {
      {"repository.secret_scanning_non_provider_patterns", "Non-provider secret patterns"},
      {"repository.vulnerability_alerts_enabled", "Vulnerability alerts"},
      {"pages.https_enforced", "HTTPS enforcement"},
  };
  // An empty result tells terminalItem to use the row's Name. A found label is a view into the
  // static map, so it outlives the call.
  auto it = labels.find(provenance);
  return it == labels.end() ? std::string_view() : std::string_view(it->second);
}

std::string pastTense(std::string_view verb) {
  if (verb == "copy") return "copied";
  if (verb == "overwrite") return "overwritten";
  if (verb == "remove") return "removed";
  if (verb == "update") return "updated";
  if (verb == "create") return "created";
  // Verbs not listed come back as they are, "set" for example.
  return std::string(verb);
}

}  // namespace render

}  // namespace vestak::output
