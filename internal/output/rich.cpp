// The rich terminal report: header with the context flush right, the mode
// badge, the count summary, notices, result panels and the guidance.

#include <algorithm>

#include <fmt/format.h>

#include "internal/output/render.hpp"
#include "internal/termtext/ansi.hpp"
#include "internal/termtext/escape.hpp"

namespace vestak::output::render {

namespace {

// badgeLine splits the result at its first space, so the bracketed tag must come first and hold no
// space itself. Commands not named here get an empty badge, which drops the line from the report.
std::string_view badge(std::string_view command) {
  if (command == "baste") return "[PREVIEW] No changes made";
  if (command == "measure" || command == "docket") return "[READ-ONLY] Inspection only";
  if (command == "alter") return "[RESULTS] Confirmed changes only";
  if (command == "fit") return "[CREATED] Created configuration";
  return "";
}

bool isChange(const Item& it) {
  return it.Outcome == Outcome::Alteration || it.Outcome == Outcome::Applied || it.Outcome == Outcome::Created;
}

// Fills the gap between the two texts with spaces so the context ends at the right edge. With
// fewer than two columns between them, the context moves to its own line. Both texts are escaped
// before they are measured, so the widths match what is printed.
void header(const Policy& p, std::string& out, const Document& doc) {
  const std::string left = termtext::EscapeControlText("vestak " + doc.Command);
  const std::string right = termtext::EscapeControlText(doc.Context);
  const long gap = p.width() - width(left) - width(right);
  out += p.code(left);
  if (gap >= 2) {
    out.append(static_cast<size_t>(gap), ' ');
  } else {
    out.push_back('\n');
  }
  out += right;
  out.push_back('\n');
}

// The width is measured before the tag is styled. The preview badge needs 9 + 1 + 15 = 25 columns;
// on a narrower terminal the tag stands alone and the rest is wrapped below it.
void badgeLine(const Policy& p, std::string& out, std::string_view command) {
  std::string_view b = badge(command);
  if (b.empty()) return;
  size_t space = b.find(' ');
  std::string word(b.substr(0, space));
  std::string_view rest = b.substr(space + 1);
  const long plainWidth = width(word) + 1 + width(rest);
  if (p.colourEnabled()) word = termtext::Style().Bold().Reverse().Render(word);
  if (plainWidth > p.width()) {
    out += word;
    out.push_back('\n');
    line(p, out, rest, "", "");
  } else {
    out += word;
    out.push_back(' ');
    out.append(rest);
    out.push_back('\n');
  }
}

void terminalSummary(const Policy& p, std::string& out, const Summary& s, const std::vector<Item>& items) {
  struct Row {
    long count;
    std::string label;
    std::string_view colour;
  };
  // The alteration count of the summary includes reapply rows, so these are counted from the items
  // and taken off the total. Three alterations with one reapply among them give 1 reapply request
  // and 2 alterations.
  const long reapply = std::count_if(items.begin(), items.end(), [](const Item& it) {
    return it.Outcome == Outcome::Alteration && it.Action == "reapply";
  });
  const long alterations = std::max(0L, static_cast<long>(s.Alterations) - reapply);
  const Row rows[] = {
      {reapply, fmt::format("reapply request{}", plural(reapply)), kBlue},
      {alterations, fmt::format("alteration{}", plural(alterations)), kCyan},
      {s.Applied, "applied", kCyan},
      {s.Attention, "need attention", kYellow},
      {s.Preserved, "preserved", ""},
      {s.Excluded, "excluded", ""},
      {s.Unchanged, "unchanged", ""},
  };
  std::vector<std::string> parts;
  for (const Row& r : rows) {
    if (r.count <= 0) continue;
    std::string part = fmt::format("{} {}", r.count, r.label);
    if (!r.colour.empty()) part = p.style(part, r.colour);
    parts.push_back(std::move(part));
  }
  if (parts.empty()) {
    out += p.style("No results.", kCyan);
    out.push_back('\n');
    return;
  }
  // Fills lines greedily. A comma counts toward its own part, and the joining space is charged
  // before the next one. At width 20, "1 reapply request," takes 18 cells; 18 + 1 + 13 for "2
  // alterations" makes 32, so the second part starts a new line.
  long running = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string part = parts[i];
    if (i + 1 < parts.size()) part.push_back(',');
    const long w = width(part);
    if (i > 0) {
      if (running + 1 + w > p.width()) {
        out.push_back('\n');
        running = 0;
      } else {
        out.push_back(' ');
        running += 1;
      }
    }
    out += part;
    running += w;
  }
  out.push_back('\n');
}

// Rows needing attention are skipped because renderTerminal has already drawn them in their own
// panel. A group takes the lowest rank among its rows, and the stable sort leaves groups of equal
// rank in order of first appearance.
void domainPanels(const Policy& p, std::string& out, const std::vector<Item>& items) {
  struct Group {
    std::string domain;
    std::vector<Item> items;
    int rank = 0;
  };
  std::vector<Group> groups;
  for (const Item& it : items) {
    if (it.Outcome == Outcome::NeedsAttention) continue;
    std::string domain = terminalDomain(it);
    auto g = std::find_if(groups.begin(), groups.end(), [&](const Group& x) { return x.domain == domain; });
    if (g == groups.end()) {
      groups.push_back(Group{domain, {}, terminalRank(it)});
      // push_back may move the vector's storage, so the iterator is taken afresh before use.
      g = groups.end() - 1;
    }
    g->items.push_back(it);
    g->rank = std::min(g->rank, terminalRank(it));
  }
  std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.rank < b.rank; });
  for (const Group& g : groups) {
    bool change = false, reapply = false;
    for (const Item& it : g.items) {
      if (!isChange(it)) continue;
      if (it.Action == "reapply") {
        reapply = true;
      } else {
        change = true;
      }
    }
    // One real change outweighs a reapply, and a group with neither is green.
    std::string_view colour = change ? kCyan : (reapply ? kBlue : kGreen);
    resultPanel(p, out, g.domain, g.items, colour, false);
  }
}

}  // namespace

std::string renderTerminal(const Policy& p, const Document& doc) {
  std::string out;
  header(p, out, doc);
  badgeLine(p, out, doc.Command);
  const Summary summary = effectiveSummary(doc);
  // Verbose runs put the counts above the panels, other runs below them.
  if (p.verbose()) terminalSummary(p, out, summary, doc.Items);
  out.push_back('\n');

  for (const Notice& n : doc.Notices) line(p, out, n.Level + ": " + n.Text, "", "  ");
  if (!doc.Notices.empty()) out.push_back('\n');

  std::vector<Item> attention;
  for (const Item& it : doc.Items) {
    if (it.Outcome == Outcome::NeedsAttention) attention.push_back(it);
  }
  if (!attention.empty()) resultPanel(p, out, "Needs attention", attention, kYellow, false);

  if (p.verbose()) {
    domainPanels(p, out, doc.Items);
  } else {
    // Of the rows not drawn yet, those that are neither changes nor docket matches, such as
    // preserved files, show up here only as counts in the summary.
    std::vector<Item> results, reapply, identity;
    for (const Item& it : doc.Items) {
      if (isChange(it)) {
        (it.Action == "reapply" ? reapply : results).push_back(it);
      } else if (it.Outcome == Outcome::AlreadyMatches && doc.Command == "docket") {
        identity.push_back(it);
      }
    }
    if (!results.empty()) {
      resultPanel(p, out, doc.Command == "baste" ? "Proposed changes" : "Results", results, kCyan, true);
    }
    if (!reapply.empty()) resultPanel(p, out, "Reapply requests", reapply, kBlue, true);
    if (!identity.empty()) resultPanel(p, out, "Identity", identity, kBlue, true);
  }

  if (!p.verbose()) {
    terminalSummary(p, out, summary, doc.Items);
    if (!doc.Items.empty()) line(p, out, "Details: `vestak " + doc.Command + " --verbose`", "", "");
  }

  // guidance takes a whole document, so two copies that differ just in their entries do the split:
  // steps and fallbacks go to the Next panel, adoptions and notes below it.
  Document primary = doc;
  primary.Guidance.clear();
  Document additional = doc;
  additional.Guidance.clear();
  for (const Guidance& g : doc.Guidance) {
    if (g.Kind == GuidanceKind::Step || g.Kind == GuidanceKind::Fallback) {
      primary.Guidance.push_back(g);
    } else if (g.Kind == GuidanceKind::Adoption || g.Kind == GuidanceKind::Note) {
      additional.Guidance.push_back(g);
    }
  }

  std::string next;
  // Wraps four columns short to leave room for the box, so 60 becomes 56. Below 60 the full width
  // is used.
  guidance(p.width() >= 60 ? p.WithWidth(p.width() - 4) : p, next, primary);
  // A view into next, trimmed of the blank lines that guidance puts before its entries; next must
  // stay unchanged while the view is in use.
  std::string_view nextBody = next;
  while (!nextBody.empty() && nextBody.front() == '\n') nextBody.remove_prefix(1);
  while (!nextBody.empty() && nextBody.back() == '\n') nextBody.remove_suffix(1);
  if (!nextBody.empty()) {
    out.push_back('\n');
    panel(p, out, "Next", nextBody, kMagenta);
  }

  if (!additional.Guidance.empty()) {
    out.push_back('\n');
    out += p.style("Additional guidance", kBlue);
    out.push_back('\n');
    std::string notes;
    guidance(p, notes, additional);
    if (!notes.empty() && notes.back() == '\n') notes.pop_back();
    for (std::string_view l : termtext::SplitLines(notes)) {
      // guidance has already styled these lines. The styling is removed so that isCodeLine sees
      // the leading spaces or tab, then each line is coloured anew.
      std::string plain = termtext::StripANSI(l);
      if (isCodeLine(plain)) {
        out += p.code(plain);
      } else {
        out += p.inlineCode(plain);
      }
      out.push_back('\n');
    }
  }
  return out;
}

}  // namespace vestak::output::render
