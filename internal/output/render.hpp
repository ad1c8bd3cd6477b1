#pragma once
// Building blocks shared by the concise text and the rich terminal report.
// Internal to the output package.

#include <string>
#include <string_view>
#include <vector>

#include "internal/output/document.hpp"
#include "internal/output/policy.hpp"

namespace vestak::output::render {

/// Escapes the text, splits it into words at spaces outside backquote
/// spans and appends it wrapped to max(width, 20) columns; the first line
/// starts with `first`, the others with `cont`. Every line passes through
/// inlineCode and ends with a line feed. A word wider than the limit
/// stands alone; an empty text appends a line holding only `first`.
void line(const Policy& p, std::string& out, std::string_view text, std::string_view first,
          std::string_view cont);

/// Appends the document's guidance: sorted, de-duplicated, filtered by
/// kind for quiet runs, adoption steps cut to their summary unless
/// verbose; a blank line before every entry.
void guidance(const Policy& p, std::string& out, const Document& doc);

/// The concise report.
std::string concise(const Policy& p, const Document& doc);
/// The rich terminal report.
std::string renderTerminal(const Policy& p, const Document& doc);

/// The count line of the concise form ("No results." when all are zero).
std::string summaryLine(const Summary& s);
/// One phrase of the hidden-group summary ("2 files excluded by mode never").
std::string reasonSummary(int count, std::string_view reason);

/// The terminal cells a line of text takes.
long width(std::string_view s);

/// The heading colour of an outcome.
std::string_view outcomeColour(Outcome outcome);
/// The concise heading of an outcome.
std::string_view outcomeHeading(Outcome outcome);
/// "s" unless the count is 1.
std::string_view plural(long count);
/// The summary of the document, or Count of its items when all are zero.
Summary effectiveSummary(const Document& doc);
/// The friendly label of a configuration key, or "" when it has none.
std::string_view friendlyLabel(std::string_view provenance);
/// A guidance code line: it begins with four spaces or a tab.
bool isCodeLine(std::string_view line);
/// The past tense of an applied verb ("copy" -> "copied"; others as given).
std::string pastTense(std::string_view verb);

// Rich panels.

/// "Security" for the section Security, else the domain, else "Results".
std::string terminalDomain(const Item& item);
/// Sort rank inside and between panels (lower first).
int terminalRank(const Item& item);
/// The sub-heading word of an item inside a panel.
std::string terminalStatus(const Item& item);

/// A titled box around the body (or a plain titled block when it does not
/// fit).
void panel(const Policy& p, std::string& out, std::string_view title, std::string_view body,
           std::string_view colour);
/// A panel of items and, below it, the details of rows too wide for it.
void resultPanel(const Policy& p, std::string& out, std::string_view title, const std::vector<Item>& items,
                 std::string_view colour, bool groupedByDomain);
/// One item row for an inner policy; `align` pads labels in verbose panels.
void terminalItem(const Policy& inner, std::string& out, int align, const Item& item);
/// One value block: a label line, then a wrapped list or a single value.
void terminalList(const Policy& inner, std::string& out, std::string_view label, std::string_view value,
                  const std::vector<std::string>& values, std::string_view colour);

}  // namespace vestak::output::render
