/*
 * Builds the output settings once and then answers questions about them. Policy::New picks the
 * writers, fills in defaults, asks the terminals for their state and runs the options last. Rich
 * gates colourEnabled, which in turn gates style and code, and inlineCode colours its spans
 * through code. The locale is captured at construction, while TERM and NO_COLOR are read at each
 * decision.
 */
#include "internal/output/policy.hpp"

#include <cstdlib>

#include "internal/platform/terminal.hpp"
#include "internal/platform/utf8.hpp"
#include "internal/termtext/ansi.hpp"
#include "internal/termtext/escape.hpp"

namespace vestak::output {

namespace {

// The string_view makes this a comparison of text; two plain char pointers would be compared by
// address.
bool termIsDumb() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::string_view(term) == "dumb";
}

}  // namespace

Option WithColor(Color color) {
  return [color = std::move(color)](Policy& p) { p.color_ = color; };
}

Option WithVerbose(bool verbose) {
  return [verbose](Policy& p) { p.verbose_ = verbose; };
}

Option WithQuiet(bool quiet) {
  return [quiet](Policy& p) { p.quiet_ = quiet; };
}

Option WithNoProgress(bool noProgress) {
  return [noProgress](Policy& p) { p.noProgress_ = noProgress; };
}

bool unicodeLocale() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(name);
    // An empty variable counts as unset, but the first non-empty one ends the search even without
    // UTF-8: LC_ALL=C beats LANG=en_US.UTF-8.
    if (v == nullptr || *v == '\0') continue;
    std::string lower = platform::ToLowerSimple(v);
    return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
  }
  return false;
}

Policy Policy::New(platform::Writer* stdoutWriter, platform::Writer* stderrWriter, Format format,
                   std::initializer_list<Option> options) {
  return New(stdoutWriter, stderrWriter, std::move(format), std::vector<Option>(options));
}

Policy Policy::New(platform::Writer* stdoutWriter, platform::Writer* stderrWriter, Format format,
                   const std::vector<Option>& options) {
  Policy p;
  p.stdout_ = stdoutWriter ? stdoutWriter : &platform::ProcessStdout();
  p.stderr_ = stderrWriter ? stderrWriter : &platform::ProcessStderr();
  p.format_ = std::move(format);
  p.color_ = Color(kColorAuto);
  p.width_ = 80;
  // The qualifier is needed because the plain name would find the member function
  // Policy::unicodeLocale here.
  p.ascii_ = !output::unicodeLocale();

  int outFd = p.stdout_->Fd();
  if (outFd >= 0) {
    p.tty_ = platform::IsTerminal(outFd);
    // A console that reports 0 columns has no usable width: keep 80.
    int cols = platform::TerminalColumns(outFd);
    if (cols > 0) p.width_ = cols;
  }
  int errFd = p.stderr_->Fd();
  if (errFd >= 0) p.stderrTTY_ = platform::IsTerminal(errFd);

  // Options run after the defaults, so they override them, and of two that set the same field the
  // later wins. An empty std::function is skipped because calling it would throw.
  for (const Option& opt : options) {
    if (opt) opt(p);
  }
  return p;
}

bool Policy::Rich() const { return format_ == kFormatAuto && tty_ && !termIsDumb(); }

bool Policy::colourEnabled() const {
  if (!Rich()) return false;
  if (color_ == kColorNever) return false;
  if (color_ == kColorAlways) return true;
  const char* noColor = std::getenv("NO_COLOR");
  return noColor == nullptr || *noColor == '\0';
}

bool Policy::ProgressEnabled(bool disabled) const {
  return !disabled && !noProgress_ && Rich() && stderrTTY_ && !termIsDumb();
}

std::string Policy::style(std::string_view text, std::string_view colour) const {
  if (!colourEnabled()) return std::string(text);
  return termtext::Style().Bold().Foreground(colour).Render(text);
}

std::string Policy::code(std::string_view text) const {
  if (!colourEnabled()) return std::string(text);
  return termtext::Style().Bold().Foreground(kMagenta).TabWidth(termtext::kKeepTabs).Render(text);
}

std::string Policy::inlineCode(std::string_view text) const {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  // For "a `b` c" the quotes are at 2 and 4: "a " is copied, "`b`" is styled and the search
  // resumes at 5. A quote without a partner ends the loop, and the rest is appended unstyled.
  while (pos < text.size()) {
    size_t open = text.find('`', pos);
    if (open == std::string_view::npos) break;
    size_t close = text.find('`', open + 1);
    if (close == std::string_view::npos) break;
    out.append(text.substr(pos, open - pos));
    out += code(text.substr(open, close - open + 1));
    pos = close + 1;
  }
  out.append(text.substr(pos));
  return out;
}

std::string Policy::safeSnippet(std::string_view text) const {
  std::string out;
  out.reserve(text.size());
  // Splitting at tabs keeps them away from EscapeControlText. The last piece has no tab, so substr
  // takes all that remains before the loop ends.
  while (true) {
    size_t tab = text.find('\t');
    out += termtext::EscapeControlText(text.substr(0, tab));
    if (tab == std::string_view::npos) break;
    out.push_back('\t');
    text.remove_prefix(tab + 1);
  }
  return out;
}

}  // namespace vestak::output
