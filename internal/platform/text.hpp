#pragma once
// Small text helpers every package shares: trimming, ASCII letter case,
// replacing, splitting, and the escapes of HTML/XML text, URL parts and
// JSON/TOML strings.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vestak::platform {

/// The ASCII white space bytes: space, tab, LF, VT, FF and CR.
inline constexpr std::string_view kASCIISpace = " \t\n\v\f\r";
/// Space and tab.
inline constexpr std::string_view kBlanks = " \t";
/// The blanks and line ends around an HTTP header value: space, tab, CR, LF.
inline constexpr std::string_view kHeaderSpace = " \t\r\n";

/// `s` without the bytes of `chars` at its start.
std::string_view TrimLeft(std::string_view s, std::string_view chars = kASCIISpace);
/// `s` without the bytes of `chars` at its end.
std::string_view TrimRight(std::string_view s, std::string_view chars = kASCIISpace);
/// `s` without the bytes of `chars` at either end.
std::string_view Trim(std::string_view s, std::string_view chars = kASCIISpace);
/// `s` without Unicode white space at either end; bytes that are not
/// valid UTF-8 count as text, not as space.
std::string_view TrimUnicodeSpace(std::string_view s);

/// ASCII letters lower-cased; every other byte unchanged.
std::string LowerASCII(std::string_view s);
/// Equality ignoring ASCII letter case.
bool EqualFoldASCII(std::string_view a, std::string_view b);

/// The bounds [begin, end) of the line holding byte `at`: from after the
/// LF before it to the next LF (or the end of the text), LF excluded.
std::pair<size_t, size_t> LineBounds(std::string_view text, size_t at);

/// How often `what` occurs in `text` without overlapping (0 for an empty
/// `what`).
size_t CountOf(std::string_view text, std::string_view what);
/// `text` with every `from` replaced by `to`, left to right; replaced text
/// is not searched again. An empty `from` leaves the text as it is.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

/// Whether `Split` keeps the empty pieces between adjacent separators and
/// at the ends.
enum class Empties { kKeep, kDrop };
/// The pieces of `text` between the `sep` bytes ("a//b" -> a, "", b).
/// Kept empties give one piece more than there are separators ("" -> "").
std::vector<std::string_view> Split(std::string_view text, char sep, Empties empties = Empties::kKeep);
/// The pieces of `text` between non-overlapping `sep` texts, as above; an
/// empty `sep` gives the whole text.
std::vector<std::string_view> Split(std::string_view text, std::string_view sep, Empties empties = Empties::kKeep);
/// The words of `text` between runs of Unicode white space; bytes that are
/// not valid UTF-8 belong to words.
std::vector<std::string_view> SplitUnicodeFields(std::string_view text);

/// Text for HTML: & ' < > " as &amp; &#39; &lt; &gt; &#34;.
std::string EscapeHTML(std::string_view text);
/// Text for an XML document: & < > " ' as &amp; &lt; &gt; &quot; &#39;,
/// characters XML does not allow dropped, invalid UTF-8 as U+FFFD.
std::string EscapeXML(std::string_view text);

/// Every byte but the unreserved ones (A-Z a-z 0-9 - . _ ~) and those in
/// `alsoPlain` as %XX with upper-case hex.
std::string PercentEncode(std::string_view text, std::string_view alsoPlain = "");
/// A form-encoded query value: as `PercentEncode`, with space as '+'.
std::string QueryEscape(std::string_view text);

/// A JSON string literal of `text`: " \ and control characters escaped,
/// other characters as themselves, invalid UTF-8 as U+FFFD.
std::string JSONString(std::string_view text);
/// A TOML basic string of `text`: " \ \b \t \n \f \r as short escapes,
/// other control characters as \uXXXX, other characters as themselves,
/// invalid UTF-8 as U+FFFD.
std::string TOMLString(std::string_view text);

}  // namespace vestak::platform
