// The concise text form of a report, and the wrapping and guidance blocks
// that the rich form shares with it.

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include <fmt/format.h>

#include "internal/output/named_reason.hpp"
#include "internal/output/render.hpp"
#include "internal/platform/text.hpp"
#include "internal/platform/utf8.hpp"
#include "internal/termtext/ansi.hpp"
#include "internal/termtext/escape.hpp"

namespace vestak::output::render {

namespace {

// Words of a text split at spaces that stand outside backquote spans. A
// span with an unmatched backquote runs to the end as one word.
std::vector<std::string_view> words(std::string_view text) {
  // The returned views point into the text passed in, which has to outlive them. Backquotes stay
  // part of their word: "Run `a b` now" gives three words, the second being the whole span with
  // its space.
  std::vector<std::string_view> out;
  bool inside = false;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '`') {
      inside = !inside;
    } else if (c == ' ' && !inside) {
      // An empty stretch between two spaces adds no word, so runs of spaces collapse and leading
      // or trailing ones vanish.
      if (i > start) out.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  if (text.size() > start) out.push_back(text.substr(start));
  return out;
}

bool isBlank(std::string_view s) {
  return s.find_first_not_of(" \t\n\r\v\f") == std::string_view::npos;
}

// One concise row.
void item(const Policy& p, std::string& out, const Item& it) {
  std::string label = it.Provenance.empty() ? it.Name : it.Provenance;
  std::string verb = it.Action;
  const std::optional<Outcome>& outcome = it.Outcome;
  // An item without an outcome compares unequal to every enumerator here, so its verb stays as
  // given.
  if (outcome == Outcome::Alteration && !verb.empty()) {
    verb = "would " + verb;
  } else if (outcome == Outcome::Applied || outcome == Outcome::Created) {
    verb = pastTense(verb);
  }
  // The arrow between the values already says what a planned set does, so its verb is dropped. The
  // test reads it.Action because verb is "would set" by now; an applied set keeps its verb.
  if (verb == "match" || (it.Action == "set" && outcome == Outcome::Alteration)) verb.clear();
  if (!verb.empty()) label += ": " + verb;
  std::string value = it.After;
  // A reapply shows only the value being put back, even when Before is filled.
  if (!it.Before.empty() && it.Action != "reapply") value = it.Before + " -> " + it.After;
  if (!value.empty()) label += " = " + value;
  line(p, out, label, "  ", "    ");
  if (!it.Reason.empty()) line(p, out, it.Reason, "    ", "    ");
}

// A command without a banner gives an empty view, and concise then leaves the line out.
std::string_view banner(std::string_view command) {
  if (command == "baste") return "Preview - no changes made";
  if (command == "measure" || command == "docket") return "Read-only inspection";
  if (command == "alter") return "Results - confirmed changes only";
  if (command == "fit") return "Created configuration";
  return "";
}

// One line per hidden outcome group: its items counted by reason.
void reasonSummaries(const Policy& p, std::string& out, const std::vector<Item>& items) {
  for (Outcome outcome : {Outcome::Preserved, Outcome::Excluded}) {
    std::map<std::string, int> counts;  // byte order
    for (const Item& it : items) {
      // Items without a reason are left out here, though the summary line still counts them.
      if (it.Outcome == outcome && !it.Reason.empty()) ++counts[it.Reason];
    }
    if (counts.empty()) continue;
    std::string phrases;
    for (const auto& [reason, count] : counts) {
      if (!phrases.empty()) phrases += "; ";
      phrases += reasonSummary(count, reason);
    }
    line(p, out, phrases, "  ", "  ");
  }
}

}  // namespace

void line(const Policy& p, std::string& out, std::string_view text, std::string_view first,
          std::string_view cont) {
  // Escaping comes before wrapping, so widths are measured on what is shown and a line feed in the
  // text cannot start a new row. The string needs a name because the words are views into it.
  const std::string escaped = termtext::EscapeControlText(text);
  // A width below 20, even a negative one, is raised to 20 before the cast to an unsigned type.
  const size_t limit = static_cast<size_t>(std::max(p.width(), 20));
  std::string current(first);
  size_t indent = first.size();
  auto flush = [&] {
    // Inline code is styled after the line is wrapped, so whatever the styling adds does not count
    // towards the width.
    out += p.inlineCode(current);
    out.push_back('\n');
  };
  for (std::string_view word : words(escaped)) {
    // The size check means a line holding only its indent is never flushed, so an overlong word
    // gets a line of its own instead of leaving an empty one before it. With a limit of 20, a
    // 13-column line takes a 6-column word (13 + 1 + 6 = 20) and refuses a 7-column one.
    if (current.size() > indent &&
        platform::DisplayWidth(current) + 1 + platform::DisplayWidth(word) > limit) {
      flush();
      current.assign(cont);
      indent = cont.size();
    }
    if (current.size() > indent) current.push_back(' ');
    current.append(word);
  }
  // Runs even when there were no words, so empty text still writes the first indent and a line
  // end.
  flush();
}

void guidance(const Policy& p, std::string& out, const Document& doc) {
  std::vector<Guidance> entries = doc.Guidance;
  // Fallbacks go last whatever their Order; the rest follow Order, and the stable sort keeps the
  // document's order among equals.
  std::stable_sort(entries.begin(), entries.end(), [](const Guidance& a, const Guidance& b) {
    bool fa = a.Kind == GuidanceKind::Fallback;
    bool fb = b.Kind == GuidanceKind::Fallback;
    if (fa != fb) return fb;
    return a.Order < b.Order;
  });
  // A blank step is never printed, so it must not suppress the fallback either.
  bool hasStep = std::any_of(entries.begin(), entries.end(), [](const Guidance& g) {
    return g.Kind == GuidanceKind::Step && !isBlank(g.Text);
  });
  const bool needsAttention = Count(doc.Items).Attention > 0;

  std::set<std::string, std::less<>> seen;
  for (const Guidance& g : entries) {
    // Outer line feeds go before the duplicate check, so the same sentence with and without them
    // counts as one.
    std::string_view text = platform::Trim(g.Text, "\n");
    if (isBlank(text) || seen.count(text) > 0) continue;
    // The text is recorded before the filters on kind, so an entry hidden by quiet mode also
    // suppresses a later one with the same text.
    seen.emplace(text);
    if (g.Kind == GuidanceKind::Fallback && hasStep) continue;
    if (p.quiet()) {
      if (g.Kind == GuidanceKind::Adoption || g.Kind == GuidanceKind::Note) continue;
      if (g.Kind == GuidanceKind::Fallback && !needsAttention) continue;
    }
    std::string shown(text);
    if (!p.verbose() && g.Kind == GuidanceKind::Adoption) {
      size_t nl = shown.find('\n');
      if (nl != std::string::npos) {
        std::string hint = doc.Command.empty() ? std::string("--verbose")
                                               : "vestak " + doc.Command + " --verbose";
        shown = shown.substr(0, nl) + "\nUse `" + hint + "` for adoption steps and safeguards.";
      }
    }
    out.push_back('\n');
    for (std::string_view l : termtext::SplitLines(shown)) {
      // Code lines bypass line(), which would wrap them and collapse their inner spaces.
      if (isCodeLine(l)) {
        out += p.code(p.safeSnippet(l));
        out.push_back('\n');
        continue;
      }
      size_t lead = l.find_first_not_of(' ');
      // For an empty line or one of spaces only, the whole line becomes the indent and no words
      // follow.
      if (lead == std::string_view::npos) lead = l.size();
      std::string indent(lead, ' ');
      line(p, out, l.substr(lead), indent, indent);
    }
  }
}

std::string summaryLine(const Summary& s) {
  std::vector<std::string> parts;
  if (s.Alterations > 0) parts.push_back(fmt::format("{} alteration{}", s.Alterations, plural(s.Alterations)));
  if (s.Applied > 0) parts.push_back(fmt::format("{} applied", s.Applied));
  if (s.Attention > 0) parts.push_back(fmt::format("{} need attention", s.Attention));
  if (s.Preserved > 0) parts.push_back(fmt::format("{} preserved", s.Preserved));
  if (s.Excluded > 0) parts.push_back(fmt::format("{} excluded", s.Excluded));
  if (s.Unchanged > 0) parts.push_back(fmt::format("{} unchanged", s.Unchanged));
  if (parts.empty()) return "No results.";
  return fmt::format("{}", fmt::join(parts, ", "));
}

// Reasons outside the named ones keep their own wording behind the count, with no plural form.
std::string reasonSummary(int count, std::string_view reason) {
  const std::optional<NamedReason> named = kNamedReasonWords.find(reason);
  if (named == NamedReason::ModeNever) return fmt::format("{} file{} excluded by mode never", count, plural(count));
  if (named == NamedReason::FirstFitExists) {
    if (count == 1) return "1 first-fit file already exists";
    return fmt::format("{} first-fit files already exist", count);
  }
  return fmt::format("{} {}", count, reason);
}

std::string concise(const Policy& p, const Document& doc) {
  std::string out;
  const Summary summary = effectiveSummary(doc);
  if (!p.quiet()) {
    line(p, out, "vestak " + doc.Command + " - " + doc.Context, "", "");
    std::string_view b = banner(doc.Command);
    if (!b.empty()) line(p, out, b, "", "");
    out.push_back('\n');
  }
  for (const Notice& n : doc.Notices) line(p, out, n.Level + ": " + n.Text, "", "  ");
  // The table's entry order sets the order of the groups, whatever order the items came in. The
  // quiet test comes first, so it wins when both flags are set.
  for (const auto& entry : kOutcomeWords.Entries) {
    const Outcome outcome = entry.first;
    if (p.quiet() && outcome != Outcome::NeedsAttention) continue;
    if (!p.verbose() && (outcome == Outcome::Preserved || outcome == Outcome::Excluded ||
                         (outcome == Outcome::AlreadyMatches && doc.Command != "docket"))) {
      continue;
    }
    bool headed = false;
    for (const Item& it : doc.Items) {
      if (it.Outcome != outcome) continue;
      // The heading waits for the first matching item, so a group without items writes nothing,
      // not even its blank line.
      if (!headed) {
        out += p.style(outcomeHeading(outcome), outcomeColour(outcome));
        out.push_back('\n');
        headed = true;
      }
      item(p, out, it);
    }
    if (headed) out.push_back('\n');
  }
  line(p, out, summaryLine(summary), "", "");
  // A verbose run has already listed the hidden items with their reasons, so counting them again
  // would repeat it.
  if (!p.quiet() && !p.verbose()) reasonSummaries(p, out, doc.Items);
  guidance(p, out, doc);
  return out;
}

bool isCodeLine(std::string_view line) { return line.starts_with("    ") || line.starts_with("\t"); }

}  // namespace vestak::output::render
