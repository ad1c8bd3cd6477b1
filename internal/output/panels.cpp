// Titled result panels of the rich report: the box, the rows of items and
// the details section for rows too wide for the box.

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "internal/output/render.hpp"
#include "internal/termtext/ansi.hpp"
#include "internal/termtext/escape.hpp"

namespace vestak::output::render {

namespace {

// Each piece fills one terminal column, though the Unicode ones take several bytes. The width sums
// in panel count columns and rely on this.
struct BoxChars {
  std::string_view topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};

const BoxChars& boxChars(bool ascii) {
  static const BoxChars asciiBox{"+", "+", "+", "+", "-", "|"};
  static const BoxChars unicodeBox{"\u256d", "\u256e", "\u2570", "\u256f", "\u2500", "\u2502"};
  return ascii ? asciiBox : unicodeBox;
}

// A count of zero or less gives an empty string.
std::string repeat(std::string_view s, long n) {
  std::string out;
  for (long i = 0; i < n; ++i) out += s;
  return out;
}

// Rows that left things as they were. Their values and headings are printed without colour so that
// changes stand out; a row without an outcome is not one of them.
bool quietOutcome(const Item& it) {
  return it.Outcome == Outcome::AlreadyMatches || it.Outcome == Outcome::Preserved || it.Outcome == Outcome::Excluded;
}

// A box takes four columns, a border and a space on each side: 80 leaves 76. Below 60 no box is
// drawn, so 59 stays 59.
int innerWidth(const Policy& p) { return p.width() >= 60 ? p.width() - 4 : p.width(); }

// The rule group of a ruleset key under a parameters block, or "".
std::string ruleGroup(const Item& it, int inner) {
  std::string_view prov = it.Provenance;
  if (!prov.starts_with("ruleset.rules.")) return "";
  // The prefix test above guarantees a dot. "ruleset.rules.x.parameters.count" gives the group
  // "ruleset.rules.x.parameters", while "ruleset.rules.x.enabled" gives "ruleset.rules.x", which
  // has no parameters block and is refused.
  size_t dot = prov.rfind('.');
  std::string_view group = prov.substr(0, dot);
  if (group.find(".parameters") == std::string_view::npos) return "";
  // A group too wide for one line is not used as a heading; the row then keeps its full key.
  if (width(group) > inner) return "";
  return std::string(group);
}

}  // namespace

// Signed, so that callers can subtract widths without wrapping round below zero.
long width(std::string_view s) { return static_cast<long>(termtext::LineWidth(s)); }

std::string terminalDomain(const Item& item) {
  // Security rows leave their own domain and gather under one heading, whatever Domain says.
  if (item.Category == Section::Security) return std::string(word(Section::Security));
  if (!item.Domain.empty()) return item.Domain;
  return "Results";
}

// Sort order of the verbose report. "reapply" is tested before the outcome, so an applied reapply
// row ranks 3 and not 1. Rows that match no test share rank 7.
int terminalRank(const Item& item) {
  if (item.Action == "reapply") return 3;
  const std::optional<Outcome>& o = item.Outcome;
  if (o == Outcome::Alteration) return 0;
  if (o == Outcome::Applied) return 1;
  if (o == Outcome::Created) return 2;
  if (o == Outcome::AlreadyMatches) return 4;
  if (o == Outcome::Preserved) return 5;
  if (o == Outcome::Excluded) return 6;
  return 7;
}

// Headings for the same split as terminalRank. Both test "reapply" first; if they disagreed,
// sorted rows of one heading would no longer be adjacent and the heading would be printed again.
std::string terminalStatus(const Item& item) {
  if (item.Action == "reapply") return "Reapply requests";
  const std::optional<Outcome>& o = item.Outcome;
  if (o == Outcome::Alteration) return "Proposed";
  if (o == Outcome::Applied) return "Applied";
  if (o == Outcome::Created) return "Created";
  if (o == Outcome::NeedsAttention) return "Needs attention";
  if (o == Outcome::Preserved) return "Preserved";
  if (o == Outcome::Excluded) return "Excluded";
  if (o == Outcome::AlreadyMatches) return "Already matches";
  return "";
}

void panel(const Policy& p, std::string& out, std::string_view rawTitle, std::string_view body,
           std::string_view colour) {
  if (colour.empty()) colour = kGreen;
  // Escaping can lengthen the title, so it comes before the width is measured.
  const std::string title = termtext::EscapeControlText(rawTitle);
  const long w = p.width();
  const long titleWidth = width(title);
  const std::vector<std::string_view> lines = termtext::SplitLines(body);
  // The top edge needs five columns besides the title and at least one line character after it,
  // hence six. A title of 7 columns at width 60 gets 48 of them.
  bool boxed = w >= 60 && w >= titleWidth + 6;
  for (std::string_view l : lines) {
    if (!boxed) break;
    // One unsuitable line removes the box from the whole panel. A tab has no fixed width, so the
    // right border could not be placed. Colour sequences are stripped before the indent test
    // because they would hide the four leading spaces of a code line.
    if (width(l) > w - 4 || l.find('\t') != std::string_view::npos ||
        termtext::StripANSI(l).starts_with("    ")) {
      boxed = false;
    }
  }
  if (!boxed) {
    out += p.style(title, colour);
    out.push_back('\n');
    // The body goes out as given, so callers must escape its text beforehand and leave off the
    // last line feed, which is added here.
    out.append(body);
    out.push_back('\n');
    return;
  }
  const BoxChars& box = boxChars(p.ascii());
  std::string top = std::string(box.topLeft) + std::string(box.horizontal) + " " + title + " " +
                    repeat(box.horizontal, w - titleWidth - 5) + std::string(box.topRight);
  out += p.style(top, colour);
  out.push_back('\n');
  const std::string vertical = p.style(box.vertical, colour);
  for (std::string_view l : lines) {
    out += vertical;
    out.push_back(' ');
    out.append(l);
    // Cannot be negative: the loop above gave up the box if a line was wider than w - 4.
    out.append(static_cast<size_t>(w - 4 - width(l)), ' ');
    out.push_back(' ');
    out += vertical;
    out.push_back('\n');
  }
  std::string bottom =
      std::string(box.bottomLeft) + repeat(box.horizontal, w - 2) + std::string(box.bottomRight);
  out += p.style(bottom, colour);
  out.push_back('\n');
}

void terminalList(const Policy& inner, std::string& out, std::string_view label, std::string_view value,
                  const std::vector<std::string>& values, std::string_view colour) {
  auto paint = [&](std::string_view s) {
    return colour.empty() ? std::string(s) : inner.style(s, colour);
  };
  if (!label.empty()) {
    out += "  ";
    out.append(label);
    out += ":\n";
  }
  // Without list entries the single text value stands in for the list.
  if (values.empty()) {
    out += "  " + paint(termtext::EscapeControlText(value)) + "\n";
    return;
  }
  std::string run;
  for (const std::string& raw : values) {
    std::string entry = termtext::EscapeControlText(raw);
    if (!run.empty()) {
      // Lines break between entries and not inside one, so an overlong entry stays whole. The test
      // includes the comma that a broken line keeps: at width 12, "aaa", "bbb", "ccc" give "  aaa,
      // bbb," (11 columns) and then "  ccc".
      if (width("  " + run + ", " + entry + ",") > inner.width()) {
        out += "  " + paint(run + ",") + "\n";
        run = entry;
        continue;
      }
      run += ", ";
    }
    run += entry;
  }
  out += "  " + paint(run) + "\n";
}

// Appends one row to `out`: label, verb, values and reason. `align` is the column width for
// labels, or 0 for no alignment. Lines may come out wider than the inner width; resultPanel checks
// for that afterwards.
void terminalItem(const Policy& inner, std::string& out, int align, const Item& it) {
  const bool verbose = inner.verbose();
  std::string label = it.Provenance;
  // The verbose report shows the configuration key itself. Otherwise a friendly label comes first,
  // then the name, and the key remains for a row without a name.
  if (!verbose && !it.Name.empty()) {
    std::string_view friendly = friendlyLabel(it.Provenance);
    label = friendly.empty() ? it.Name : std::string(friendly);
  }
  if (label.empty()) label = it.Name;
  if (!verbose && it.Category != Section::None && it.Category != Section::Settings &&
      it.Category != Section::Security) {
    label = std::string(word(it.Category)) + ": " + label;
  }
  label = termtext::EscapeControlText(label);

  std::string verb = it.Action;
  // These verbs add nothing to the value or heading, so they are dropped.
  if (verb == "match" || verb == "set" || verb == "preserve" || verb == "exclude") verb.clear();
  if (!verb.empty()) {
    // The verb follows the outcome: "copy" becomes "would copy" when planned, "copied" when
    // applied or created, and stays "copy" otherwise.
    if (it.Outcome == Outcome::Alteration) {
      verb = "would " + verb;
    } else if (it.Outcome == Outcome::Applied || it.Outcome == Outcome::Created) {
      verb = pastTense(verb);
    }
    label += ": " + termtext::EscapeControlText(verb);
  }

  std::string_view valueColour = it.Action == "reapply" ? kBlue : kCyan;
  if (quietOutcome(it)) valueColour = "";

  auto reason = [&] {
    if (!it.Reason.empty()) line(inner, out, it.Reason, "  ", "  ");
  };

  if (!it.AfterItems.empty() || !it.BeforeItems.empty()) {
    line(inner, out, label, "", "");
    // A repeated or matching value has no change to show, so one list is enough.
    if (it.Before.empty() || it.Action == "reapply" || it.Outcome == Outcome::AlreadyMatches) {
      terminalList(inner, out, "", it.After, it.AfterItems, valueColour);
    } else {
      terminalList(inner, out, "Before", it.Before, it.BeforeItems, "");
      terminalList(inner, out, "After", it.After, it.AfterItems, valueColour);
    }
    reason();
    return;
  }

  std::string value = termtext::EscapeControlText(it.After);
  // Colour goes on after escaping; the other way round the colour sequences themselves would be
  // escaped.
  if (!valueColour.empty()) value = inner.style(value, valueColour);
  // The arrow is left out where it would show a value turning into itself.
  if (!it.Before.empty() && it.Action != "reapply" &&
      !(it.Outcome == Outcome::AlreadyMatches && it.Before == it.After)) {
    value = termtext::EscapeControlText(it.Before) + (inner.ascii() ? " -> " : " \u2192 ") + value;
  }
  if (!it.After.empty() || !it.Before.empty()) {
    if (width(label) < align) label.append(static_cast<size_t>(align - width(label)), ' ');
    // A label wider than the column would push its value out of line with the others, so the value
    // moves to the next line. With `align` 0 only the total width decides.
    bool ownLine = (align > 0 && width(label) > align) || width(label + " = " + value) > inner.width();
    if (ownLine) {
      line(inner, out, label, "", "");
      out += "  " + value + "\n";
    } else {
      out += label + " = " + value + "\n";
    }
  } else {
    line(inner, out, label, "", "");
  }
  reason();
}

void resultPanel(const Policy& p, std::string& out, std::string_view title, const std::vector<Item>& items,
                 std::string_view colour, bool groupedByDomain) {
  const int inner = innerWidth(p);
  const Policy ip = p.WithWidth(inner);
  const bool verbose = p.verbose();

  // Sorting works on a copy, so the caller's order survives. Without verbose that order is kept,
  // and a heading is printed again whenever its rows are not adjacent.
  std::vector<Item> rows = items;
  if (verbose) {
    std::stable_sort(rows.begin(), rows.end(), [](const Item& a, const Item& b) {
      int ra = terminalRank(a), rb = terminalRank(b);
      if (ra != rb) return ra < rb;
      // From rank 5 on, rows with equal reasons are brought together so that a shared reason can
      // be printed once. Elsewhere the stable sort keeps the given order.
      if (ra >= 5) return a.Reason < b.Reason;
      return false;
    });
  }

  std::string body;
  std::string details;
  bool havePrevious = false;
  std::string previousHeading;
  std::string lastReason;
  std::string lastGroup;
  for (size_t i = 0; i < rows.size(); ++i) {
    // Another copy: Reason and Provenance are cut below, while the alignment loop still needs the
    // full keys in `rows`.
    Item row = rows[i];
    const std::string heading = groupedByDomain ? terminalDomain(row) : terminalStatus(row);
    const bool changed = !havePrevious || heading != previousHeading;
    // A heading equal to the panel title would only repeat it.
    if (changed && heading != title) {
      if (verbose && i > 0) body.push_back('\n');
      std::string shown = termtext::EscapeControlText(heading);
      if (!quietOutcome(row)) shown = p.style(shown, row.Action == "reapply" ? kBlue : colour);
      body += shown;
      body.push_back('\n');
    }
    if (changed) {
      // A new heading starts afresh: its first row prints its reason and group again even if they
      // equal the previous ones.
      lastReason.clear();
      lastGroup.clear();
    }
    havePrevious = true;
    previousHeading = heading;

    if (verbose && (row.Outcome == Outcome::Preserved || row.Outcome == Outcome::Excluded) && !row.Reason.empty()) {
      if (row.Reason != lastReason) {
        line(ip, body, row.Reason + ":", "", "");
        lastReason = row.Reason;
      }
      // The reason already stands above the run of rows; clearing it keeps terminalItem from
      // printing it under each one.
      row.Reason.clear();
    }

    std::string group;
    if (verbose) {
      group = ruleGroup(row, inner);
      if (!group.empty()) {
        if (group != lastGroup) {
          body.push_back('\n');
          body += p.code(termtext::EscapeControlText(group));
          body.push_back('\n');
          lastGroup = group;
        }
        // Removes the group and its dot: under "ruleset.rules.x.parameters" the key ending in
        // ".count" is shown as "count".
        row.Provenance = row.Provenance.substr(group.size() + 1);
      }
    }

    int align = 0;
    if (verbose) {
      const std::string prefix = group.empty() ? std::string() : group + ".";
      for (const Item& other : rows) {
        if (terminalStatus(other) != heading) continue;
        std::string_view prov = other.Provenance;
        if (!prefix.empty()) {
          if (!prov.starts_with(prefix)) continue;
          prov.remove_prefix(prefix.size());
        }
        long w = width(prov);
        // Keys wider than half the panel don't set the column, so one long key cannot push all
        // values to the right. With inner 76 and widths 10, 30 and 50 the column is 30, and the
        // row of 50 puts its value on its own line.
        if (w <= inner / 2 && w > align) align = static_cast<int>(w);
      }
    }

    std::string text;
    // Rendered into a separate text first, since its widest line decides where the row goes.
    terminalItem(ip, text, align, row);

    bool tooWide = false;
    for (std::string_view l : termtext::SplitLines(text)) {
      if (width(l) > inner) tooWide = true;
    }
    // One wide line would cost the whole panel its box, so the row moves to the details and leaves
    // a pointer. Below 60 columns there is no box to save, and the row stays in place.
    if (tooWide && p.width() >= 60) {
      std::string name = row.Name;
      // Twenty columns are held back for the 16 of " (details below)". The substitute number is
      // the row's position after sorting, counted from 1.
      if (name.empty() || width(name) > inner - 20) name = fmt::format("Result {}", i + 1);
      line(ip, body, name + " (details below)", "", "");
      details += p.code(termtext::EscapeControlText(name));
      details.push_back('\n');
      details += text;
      details.push_back('\n');
    } else {
      body += text;
    }
  }
  // panel ends the body with its own line feed, so the last one is removed here.
  if (!body.empty() && body.back() == '\n') body.pop_back();
  panel(p, out, title, body, colour);
  // Details follow outside the box, where line width no longer matters.
  if (!details.empty()) {
    out += p.style(std::string(title) + " details", colour);
    out.push_back('\n');
    out += details;
  }
  out.push_back('\n');
}

}  // namespace vestak::output::render
