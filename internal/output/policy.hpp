#pragma once
// The output settings of one program run. A Policy decides which report
// form is written (plain rows, the concise text, the rich terminal report),
// whether colour is used, how wide lines may grow, whether drawing uses
// ASCII only and whether live progress runs. It is complete when New
// returns and read-only afterwards, so any thread may read it.

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "internal/platform/writer.hpp"

namespace vestak::output {

/// The report format: "auto" (concise or rich report) or "plain" (the
/// command's plain rows). Not validated: any other value gives the concise
/// form.
using Format = std::string;
inline constexpr std::string_view kFormatAuto = "auto";
inline constexpr std::string_view kFormatPlain = "plain";

/// The colour policy: "auto", "always" or "never". Not validated: any
/// other value behaves like "auto".
using Color = std::string;
inline constexpr std::string_view kColorAuto = "auto";
inline constexpr std::string_view kColorAlways = "always";
inline constexpr std::string_view kColorNever = "never";

/// Colours of the basic ANSI palette, as one-character texts.
inline constexpr std::string_view kRed = "1";
inline constexpr std::string_view kGreen = "2";
inline constexpr std::string_view kYellow = "3";
inline constexpr std::string_view kBlue = "4";
inline constexpr std::string_view kMagenta = "5";
inline constexpr std::string_view kCyan = "6";
inline constexpr std::string_view kWhite = "7";

class Policy;

/// Sets one field of a Policy being built, and nothing else.
using Option = std::function<void(Policy&)>;

/// Stores the colour policy unchanged.
Option WithColor(Color color);
/// Sets whether every result and its details are shown.
Option WithVerbose(bool verbose);
/// Sets whether only totals and essential steps are shown.
Option WithQuiet(bool quiet);
/// Sets whether live progress is switched off.
Option WithNoProgress(bool noProgress);

/// True when the first set, non-empty one of LC_ALL, LC_CTYPE and LANG
/// contains "utf-8" or "utf8" in any letter case. Reads the environment
/// now.
bool unicodeLocale();

class Policy {
 public:
  /// Builds a policy. An absent writer (nullptr) means the process's own
  /// standard output or standard error. The writers are not owned and
  /// must outlive the policy. Terminal state and width are queried on the
  /// descriptor of a writer that has one (Writer::Fd); a console that
  /// reports no width (or 0 columns) leaves the width at 80.
  static Policy New(platform::Writer* stdoutWriter, platform::Writer* stderrWriter, Format format,
                    std::initializer_list<Option> options = {});
  static Policy New(platform::Writer* stdoutWriter, platform::Writer* stderrWriter, Format format,
                    const std::vector<Option>& options);

  /// The writer for reports.
  platform::Writer& Stdout() const { return *stdout_; }
  /// The writer for live progress and warnings.
  platform::Writer& Stderr() const { return *stderr_; }

  /// True when the format is "auto", standard output is a terminal and
  /// TERM is not exactly "dumb" (TERM is read on each call).
  bool Rich() const;
  /// Whether style and code emit colour: needs Rich; then "never" gives
  /// false, "always" true, anything else true exactly when NO_COLOR is
  /// unset or empty.
  bool colourEnabled() const;
  /// Whether live progress runs: `disabled` false, no-progress off, Rich,
  /// standard error a terminal and TERM not "dumb".
  bool ProgressEnabled(bool disabled) const;

  /// The text bold in the given palette colour ("1".."7") when colour is
  /// enabled, else unchanged.
  std::string style(std::string_view text, std::string_view colour) const;
  /// The text bold in magenta with tabs kept when colour is enabled, else
  /// unchanged.
  std::string code(std::string_view text) const;
  /// Styles every backquoted span (backquotes included) as code; escapes
  /// nothing, so callers pass text that is already terminal-safe.
  std::string inlineCode(std::string_view text) const;
  /// Escapes control characters and bidirectional marks but keeps tabs.
  std::string safeSnippet(std::string_view text) const;
  /// The locale rule as computed when the policy was built (!ascii()).
  bool unicodeLocale() const { return !ascii_; }

  const Format& format() const { return format_; }
  const Color& color() const { return color_; }
  /// Standard output is a terminal.
  bool tty() const { return tty_; }
  /// Standard error is a terminal.
  bool stderrTTY() const { return stderrTTY_; }
  bool verbose() const { return verbose_; }
  bool quiet() const { return quiet_; }
  bool noProgress() const { return noProgress_; }
  /// Draw with ASCII only (borders, arrows, spinner frames).
  bool ascii() const { return ascii_; }
  /// The column budget of the renderings: the console's width, else 80.
  int width() const { return width_; }

  // Used by the report renderers, which lay out nested blocks (panel
  // bodies, the "Next" guidance) for a narrower column budget.
  /// A copy of this policy with another column budget.
  Policy WithWidth(int width) const {
    Policy copy = *this;
    copy.width_ = width;
    return copy;
  }

 private:
  Policy() = default;
  friend Option WithColor(Color);
  friend Option WithVerbose(bool);
  friend Option WithQuiet(bool);
  friend Option WithNoProgress(bool);

  platform::Writer* stdout_ = nullptr;
  platform::Writer* stderr_ = nullptr;
  Format format_;
  Color color_ = Color(kColorAuto);
  bool tty_ = false;
  bool stderrTTY_ = false;
  bool verbose_ = false;
  bool quiet_ = false;
  bool noProgress_ = false;
  bool ascii_ = true;
  int width_ = 80;
};

}  // namespace vestak::output
