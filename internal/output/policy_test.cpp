/*
 * Checks how writers, environment variables and options combine into the decisions of a Policy.
 * In-memory writers play the output that is no terminal, and pseudo-terminals play consoles of a
 * known width. The fixture starts each test from an environment in which a terminal gets the rich
 * form with colour, so a test changes only what it is about. Changing a variable after New
 * separates what is captured once from what is read at each call.
 */
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "internal/output/policy.hpp"
#include "test/support/pty.hpp"
#include "test/support/scoped_env.hpp"

namespace vestak::output {
namespace {

using testsupport::PseudoTerminal;

// Sets the variables a policy reads and puts them back after each test.
class PolicyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Set("TERM", "xterm-256color");
    // NO_COLOR and the two LC_ variables are cleared because values from the developer's shell
    // would otherwise switch colour off or outrank LANG.
    Set("NO_COLOR", std::nullopt);
    Set("LC_ALL", std::nullopt);
    Set("LC_CTYPE", std::nullopt);
    Set("LANG", "en_US.UTF-8");
  }
  // An absent value is passed on as a null pointer and stands for an unset variable, while ""
  // stands for one that is set but empty. The tests need both, since the policy rules name the two
  // cases separately.
  void Set(const char* name, const std::optional<std::string>& value) {
    env_.Set(name, value ? value->c_str() : nullptr);
  }
  testsupport::ScopedEnv env_;
};

// "always" is passed on purpose: even the strongest colour setting has no effect when standard
// output is no terminal.
TEST_F(PolicyTest, InMemoryWritersAreNoTerminal) {
  platform::StringWriter out, err;
  Policy p = Policy::New(&out, &err, "auto", {WithColor("always")});
  EXPECT_FALSE(p.tty());
  EXPECT_FALSE(p.stderrTTY());
  EXPECT_EQ(p.width(), 80);
  EXPECT_FALSE(p.Rich());
  EXPECT_FALSE(p.colourEnabled());
  EXPECT_FALSE(p.ProgressEnabled(false));
  EXPECT_EQ(p.style("ok", kGreen), "ok");
  EXPECT_EQ(&p.Stdout(), &out);
  EXPECT_EQ(&p.Stderr(), &err);
}

// Only the descriptors are compared. Whether the test process itself runs on a terminal varies, so
// tty and width can't be asserted here.
TEST_F(PolicyTest, AbsentWritersAreTheProcessStreams) {
  Policy p = Policy::New(nullptr, nullptr, "auto");
  EXPECT_EQ(p.Stdout().Fd(), STDOUT_FILENO);
  EXPECT_EQ(p.Stderr().Fd(), STDERR_FILENO);
}

// A regular file has a descriptor, so New does query it, and it must still come out as no terminal
// with the default width.
TEST_F(PolicyTest, RegularFileIsNoTerminalAndKeepsWidth) {
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  platform::FdWriter out(fileno(f));
  Policy p = Policy::New(&out, &out, "auto", {WithColor("always")});
  EXPECT_FALSE(p.tty());
  EXPECT_FALSE(p.stderrTTY());
  EXPECT_EQ(p.width(), 80);
  EXPECT_FALSE(p.colourEnabled());
  std::fclose(f);
}

TEST_F(PolicyTest, ConsoleWidthIsTakenAsReported) {
  struct Case {
    unsigned short columns;
    int want;
  };
  // 12 and 1 show that no minimum is applied to the reported width. Only 0 is replaced, by 80.
  for (Case c : {Case{200, 200}, Case{12, 12}, Case{0, 80}, Case{1, 1}}) {
    PseudoTerminal term(c.columns, 24);
    platform::FdWriter out(term.fd());
    platform::StringWriter err;
    Policy p = Policy::New(&out, &err, "auto");
    EXPECT_TRUE(p.tty()) << c.columns;
    EXPECT_FALSE(p.stderrTTY()) << c.columns;
    EXPECT_EQ(p.width(), c.want) << c.columns;
  }
}

// New asks for columns only on the descriptor of standard output, so the 132 columns on the error
// side must not show up in width().
TEST_F(PolicyTest, StandardErrorNeverSetsTheWidth) {
  PseudoTerminal term(132, 24);
  platform::FdWriter err(term.fd());
  platform::StringWriter out;
  Policy p = Policy::New(&out, &err, "auto");
  EXPECT_FALSE(p.tty());
  EXPECT_TRUE(p.stderrTTY());
  EXPECT_EQ(p.width(), 80);
}

struct TermCase {
  std::optional<std::string> term;
  bool rich;
};

// The comparison is exact and case-sensitive, so "DUMB" and "dumb-emacs" stay rich, as do an empty
// and an unset TERM. Both streams are the same terminal, which leaves TERM as the only thing that
// varies.
TEST_F(PolicyTest, OnlyTermExactlyDumbTurnsOffRichColourAndProgress) {
  PseudoTerminal term(100, 24);
  platform::FdWriter w(term.fd());
  for (const TermCase& c : {TermCase{"dumb", false}, TermCase{"DUMB", true}, TermCase{"dumb-emacs", true},
                            TermCase{"xterm", true}, TermCase{std::nullopt, true}, TermCase{"", true}}) {
    Set("TERM", c.term);
    Policy p = Policy::New(&w, &w, "auto");
    std::string label = c.term ? "TERM=" + *c.term : "TERM unset";
    EXPECT_EQ(p.Rich(), c.rich) << label;
    EXPECT_EQ(p.colourEnabled(), c.rich) << label;
    EXPECT_EQ(p.ProgressEnabled(false), c.rich) << label;
  }
}

TEST_F(PolicyTest, TermIsReadAtEachDecision) {
  PseudoTerminal term(100, 24);
  platform::FdWriter w(term.fd());
  Policy p = Policy::New(&w, &w, "auto");
  EXPECT_TRUE(p.Rich());
  // The policy already exists at this point, so the change can only be noticed if Rich reads TERM
  // again.
  Set("TERM", "dumb");
  EXPECT_FALSE(p.Rich());
  EXPECT_FALSE(p.colourEnabled());
}

struct ColourCase {
  const char* color;
  std::optional<std::string> noColor;
  bool want;
};

// For "auto", any non-empty NO_COLOR turns colour off, even the text "false", while an empty one
// counts as unset. "always" ignores the variable, and the unknown value "sometimes" follows the
// same path as "auto".
TEST_F(PolicyTest, ColourOptionAndNoColor) {
  PseudoTerminal term(100, 24);
  platform::FdWriter w(term.fd());
  for (const ColourCase& c : {
           ColourCase{"auto", std::nullopt, true},
           ColourCase{"auto", "", true},
           ColourCase{"auto", "1", false},
           ColourCase{"auto", "false", false},
           ColourCase{"always", "1", true},
           ColourCase{"never", std::nullopt, false},
           ColourCase{"sometimes", std::nullopt, true},
           ColourCase{"sometimes", "1", false},
       }) {
    Set("NO_COLOR", c.noColor);
    Policy p = Policy::New(&w, &w, "auto", {WithColor(c.color)});
    EXPECT_EQ(p.color(), c.color);
    EXPECT_EQ(p.colourEnabled(), c.want) << c.color << " NO_COLOR=" << c.noColor.value_or("(unset)");
  }
}

// colourEnabled tests Rich before it looks at the colour setting, so "always" can't bring colour
// to another format, even on a real terminal.
TEST_F(PolicyTest, FormatOtherThanAutoIsNeverRich) {
  PseudoTerminal term(100, 24);
  platform::FdWriter w(term.fd());
  for (const char* format : {"plain", "json", ""}) {
    Policy p = Policy::New(&w, &w, format, {WithColor("always")});
    EXPECT_FALSE(p.Rich()) << format;
    EXPECT_FALSE(p.colourEnabled()) << format;
    EXPECT_FALSE(p.ProgressEnabled(false)) << format;
  }
}

// Each line after the first changes one condition of a setup that allows progress, so a failure
// points at that condition.
TEST_F(PolicyTest, ProgressNeedsBothTerminalsAndNoSwitchOff) {
  PseudoTerminal term(100, 24);
  platform::FdWriter tty(term.fd());
  platform::StringWriter mem;
  EXPECT_TRUE(Policy::New(&tty, &tty, "auto").ProgressEnabled(false));
  EXPECT_FALSE(Policy::New(&tty, &tty, "auto").ProgressEnabled(true));
  EXPECT_FALSE(Policy::New(&tty, &tty, "auto", {WithNoProgress(true)}).ProgressEnabled(false));
  EXPECT_FALSE(Policy::New(&tty, &mem, "auto").ProgressEnabled(false));
  // Standard error is a terminal here, but progress also needs Rich, which depends on standard
  // output.
  EXPECT_FALSE(Policy::New(&mem, &tty, "auto").ProgressEnabled(false));
  // Quiet and verbose play no part in colour.
  EXPECT_TRUE(Policy::New(&tty, &tty, "auto", {WithQuiet(true)}).colourEnabled());
}

// WithColor is given twice, and the later "always" must replace "never". The second policy, built
// without options, shows the defaults.
TEST_F(PolicyTest, OptionsSetTheirFieldsInOrder) {
  platform::StringWriter w;
  Policy p = Policy::New(&w, &w, "plain",
                         {WithColor("never"), WithVerbose(true), WithQuiet(true), WithNoProgress(true),
                          WithColor("always")});
  EXPECT_EQ(p.format(), "plain");
  EXPECT_EQ(p.color(), "always");
  EXPECT_TRUE(p.verbose());
  EXPECT_TRUE(p.quiet());
  EXPECT_TRUE(p.noProgress());
  Policy d = Policy::New(&w, &w, "auto");
  EXPECT_EQ(d.color(), "auto");
  EXPECT_FALSE(d.verbose());
  EXPECT_FALSE(d.quiet());
  EXPECT_FALSE(d.noProgress());
}

// The variables stand in the order in which they are consulted.
struct LocaleCase {
  std::optional<std::string> lcAll, lcCtype, lang;
  bool unicode;
};

// The first non-empty variable decides alone: "POSIX" in LC_CTYPE hides a UTF-8 LANG, and "C.UTF8"
// in LC_ALL wins over two plain "C" values. Empty ones are passed over, and "UtF-8" shows that
// letter case doesn't matter.
TEST_F(PolicyTest, FirstNonEmptyLocaleVariableDecidesDrawing) {
  platform::StringWriter w;
  for (const LocaleCase& c : {
           LocaleCase{"C", std::nullopt, "en_US.UTF-8", false},
           LocaleCase{"", "en_US.utf8", std::nullopt, true},
           LocaleCase{std::nullopt, std::nullopt, "de_DE.UtF-8", true},
           LocaleCase{std::nullopt, "POSIX", "en_US.UTF-8", false},
           LocaleCase{"", "", "", false},
           LocaleCase{std::nullopt, std::nullopt, std::nullopt, false},
           LocaleCase{"C.UTF8", "C", "C", true},
           LocaleCase{std::nullopt, std::nullopt, "en_US.ISO-8859-1", false},
       }) {
    Set("LC_ALL", c.lcAll);
    Set("LC_CTYPE", c.lcCtype);
    Set("LANG", c.lang);
    Policy p = Policy::New(&w, &w, "auto");
    std::string label = "LC_ALL=" + c.lcAll.value_or("(unset)") + " LC_CTYPE=" + c.lcCtype.value_or("(unset)") +
                        " LANG=" + c.lang.value_or("(unset)");
    // The free function reads the environment now, while the policy returns what it stored. They
    // agree because New ran after the variables were set.
    EXPECT_EQ(unicodeLocale(), c.unicode) << label;
    EXPECT_EQ(p.unicodeLocale(), c.unicode) << label;
    EXPECT_EQ(p.ascii(), !c.unicode) << label;
  }
}

// Unlike TERM, the locale is stored by New, so one run keeps the same drawing characters even if
// LANG changes later.
TEST_F(PolicyTest, LocaleIsReadOnceWhenBuilt) {
  platform::StringWriter w;
  Set("LANG", "en_US.UTF-8");
  Policy p = Policy::New(&w, &w, "auto");
  Set("LANG", "C");
  EXPECT_FALSE(p.ascii());
}

class StylingTest : public PolicyTest {
 protected:
  // The order of these members matters: tty_ takes its descriptor from term_, so term_ must be
  // constructed first.
  PseudoTerminal term_{100, 24};
  platform::FdWriter tty_{term_.fd()};
  platform::StringWriter mem_;
};

// In the escape sequence 1 means bold, and the palette number follows a 3, so kGreen ("2") gives
// 32. The closing 0 resets both.
TEST_F(StylingTest, StyleIsBoldInTheGivenColourOnlyWithColour) {
  Policy on = Policy::New(&tty_, &tty_, "auto");
  EXPECT_EQ(on.style("ok", kGreen), "\x1b[1;32mok\x1b[0m");
  EXPECT_EQ(on.style("warn", kYellow), "\x1b[1;33mwarn\x1b[0m");
  Policy off = Policy::New(&tty_, &tty_, "auto", {WithColor("never")});
  EXPECT_EQ(off.style("ok", kGreen), "ok");
}

TEST_F(StylingTest, CodeKeepsTabs) {
  Policy on = Policy::New(&tty_, &tty_, "auto");
  EXPECT_EQ(on.code("a\tb"), "\x1b[1;35ma\tb\x1b[0m");
  EXPECT_EQ(Policy::New(&mem_, &mem_, "auto").code("a\tb"), "a\tb");
}

// The quotes stay inside the coloured span. A single quote is ordinary text, also after a complete
// pair, as in "x `y` z `w".
TEST_F(StylingTest, InlineCodeStylesBackquotedSpansWithTheirQuotes) {
  Policy on = Policy::New(&tty_, &tty_, "auto");
  EXPECT_EQ(on.inlineCode("Run `vestak alter` now."), "Run \x1b[1;35m`vestak alter`\x1b[0m now.");
  EXPECT_EQ(on.inlineCode("a `b` c `d` e"), "a \x1b[1;35m`b`\x1b[0m c \x1b[1;35m`d`\x1b[0m e");
  EXPECT_EQ(on.inlineCode("one ` only"), "one ` only");
  EXPECT_EQ(on.inlineCode("x `y` z `w"), "x \x1b[1;35m`y`\x1b[0m z `w");
  EXPECT_EQ(on.inlineCode(""), "");
  Policy off = Policy::New(&mem_, &mem_, "auto");
  EXPECT_EQ(off.inlineCode("Run `vestak alter` now."), "Run `vestak alter` now.");
}

// The escape character and the newline become visible text such as \x0a, while tabs pass through,
// including leading and doubled ones.
TEST_F(StylingTest, SafeSnippetKeepsTabsAndEscapesTheRest) {
  Policy p = Policy::New(&mem_, &mem_, "auto");
  EXPECT_EQ(p.safeSnippet("\tkey:\x1b[2J\tvalue\n"), "\tkey:\\x1b[2J\tvalue\\x0a");
  EXPECT_EQ(p.safeSnippet("plain"), "plain");
  EXPECT_EQ(p.safeSnippet("\t\t"), "\t\t");
  // These bytes are U+202E, the right-to-left override. The literal is split before "b" because b
  // is a hex digit and would otherwise be read as part of the \xae escape.
  EXPECT_EQ(p.safeSnippet("a\xe2\x80\xae" "b"), "a\\u202eb");
}

}  // namespace
}  // namespace vestak::output
