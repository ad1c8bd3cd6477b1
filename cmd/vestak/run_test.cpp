/*
 * Exercises the command line from argument list to exit status, with in-memory writers in place of
 * the process streams. The run helper calls Run and returns the status and both texts, which the
 * first tests compare for version, help and rejected input. Two parameterised suites separate
 * lines rejected by the grammar, with status 80 and help, from options refused by a command, with
 * status 1 and no help. The later tests call ParseCommandLine, PrepareCommands, WriteErrorLine and
 * StatusOf directly to check the record fields, the policy, the layout and escaping of errors, and
 * the range of exit codes.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cmd/vestak/run.hpp"

namespace vestak::cmd {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// The two streams are captured apart, so a test can tell that help went to one and the error line
// to the other.
Outcome run(const std::vector<std::string>& args) {
  platform::StringWriter out, err;
  int status = Run(args, out, err);
  return {status, out.str(), err.str()};
}

// The text with every run of blanks and line feeds turned into one blank,
// so that help texts can be found whatever the wrapping.
std::string flat(const std::string& s) {
  std::string out;
  // A blank is only remembered here and written ahead of the next visible character, so leading
  // and trailing runs vanish: "  a \n b " becomes "a b".
  bool space = false;
  for (char c : s) {
    if (c == ' ' || c == '\n') {
      space = true;
      continue;
    }
    if (space && !out.empty()) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

// Counts line feeds, so a last line without one is not counted.
size_t lineCount(const std::string& s) {
  size_t n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

// A test name made of the arguments' letters and digits.
std::string argsName(const std::vector<std::string>& args, size_t index) {
  std::string name;
  for (const std::string& a : args) {
    for (char c : a) {
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) name += c;
    }
    name += '_';
  }
  // googletest needs distinct names within a suite, and dropping punctuation can make two argument
  // lists look alike. The index keeps them apart: {"measure", "--", "x"} at index 14 becomes
  // "measure__x_14".
  return name + std::to_string(index);
}

// The order is that of registration in buildParser, which the list of expected commands also
// follows.
const char* const kCommands[] = {"fit", "alter", "baste", "measure", "docket", "social"};

TEST(Run, VersionPrintsTheVersionOnly) {
  Outcome o = run({"--version"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "0.8.2\n");
  EXPECT_EQ(o.err, "");
}

// "fit" alone is rejected for its missing <path>. The version flag, which belongs to the program
// and is reached by fallthrough, must win over that check.
TEST(Run, VersionAfterACommandRunsNoCommand) {
  Outcome o = run({"fit", "--version"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "0.8.2\n");
  EXPECT_EQ(o.err, "");
}

TEST(Run, NoArgumentsPrintsProgramHelpAndNamesTheCommands) {
  Outcome o = run({});
  EXPECT_EQ(o.status, 80);
  EXPECT_THAT(o.out, StartsWith("Usage: vestak <command> [flags]\n\nBespoke project templates for GitHub repositories.\n"));
  // The line feed and two blanks tie the name to the start of a listing entry; a bare "alter"
  // would also be found in the description of baste.
  for (const char* c : kCommands) EXPECT_THAT(o.out, HasSubstr("\n  " + std::string(c))) << c;
  // Compared on flattened text because the help wraps its lines. The "one of" entries show that
  // the allowed values and the default_str texts reach the help.
  for (const char* text : {"Show version.", "Show context-sensitive help.",
                           "Output format: auto for concise reports, plain for legacy rows.",
                           "Colour policy for capable terminals. Redirected output has no colour.",
                           "Show every result and its details.",
                           "Print totals and essential attention or verification steps.", "Disable live progress.",
                           "one of: auto, plain; default: auto", "one of: auto, always, never; default: auto",
                           "Create a new project with default configuration.",
                           "Apply swatch templates to the current project.",
                           "Preview what alter would do without making any changes.",
                           "Assess project health files and configuration alignment.",
                           "Display GitHub authentication state and repository context.",
                           "Generate themed social SVG assets and update README markers."}) {
    EXPECT_THAT(flat(o.out), HasSubstr(text)) << text;
  }
  // The help, then exactly one empty line.
  ASSERT_GE(o.out.size(), 3u);
  EXPECT_EQ(o.out.substr(o.out.size() - 2), "\n\n");
  EXPECT_NE(o.out.substr(o.out.size() - 3), "\n\n\n");
  // The empty command line is a RequiredError with nothing left over and no command chosen, the
  // one path that leads to expectedCommands.
  EXPECT_EQ(o.err, "vestak: error: expected one of \"fit\", \"alter\", \"baste\", \"measure\", \"docket\", \"social\"\n");
}

// reject prints the same HelpText as a help request and adds one line feed, so the two outputs
// differ by exactly that. It is checked both for the program and for a command, where the missing
// <path> causes the rejection.
TEST(Run, RejectedLineWritesTheSameHelpAsAskingForIt) {
  Outcome asked = run({"--help"});
  EXPECT_EQ(asked.status, 0);
  EXPECT_EQ(asked.err, "");
  Outcome rejected = run({});
  EXPECT_EQ(rejected.out, asked.out + "\n");

  Outcome fitHelp = run({"fit", "-h"});
  Outcome fitRejected = run({"fit"});
  EXPECT_EQ(fitHelp.status, 0);
  EXPECT_EQ(fitRejected.out, fitHelp.out + "\n");
}

TEST(Run, SocialHelpListsItsOptions) {
  Outcome o = run({"social", "--help"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  // The usage line goes straight from the command to the flags because social takes no positional
  // argument.
  EXPECT_THAT(o.out, StartsWith("Usage: vestak social [flags]\n\nGenerate themed social SVG assets and update README markers.\n"));
  for (const char* flag : {"--static", "--live", "--output-dir", "--update-readme", "--assets-sha", "--dry-run"}) {
    EXPECT_THAT(o.out, HasSubstr(flag)) << flag;
  }
  for (const char* text : {"Generate static social SVGs (default when --live is not set).",
                           "Generate live social SVGs using GitHub and community APIs.",
                           "Override the SVG output directory.",
                           "Update existing vestak:social marker blocks in README.md.",
                           "Commit SHA of the live assets branch for commit-pinned URLs in README.md.",
                           "Preview planned files without writing."}) {
    EXPECT_THAT(flat(o.out), HasSubstr(text)) << text;
  }
  EXPECT_THAT(o.out, HasSubstr("--no-progress"));  // global flags are shown too
}

TEST(Run, FitHelpShowsArgumentAndDefaults) {
  Outcome o = run({"fit", "--help"});
  EXPECT_EQ(o.status, 0);
  EXPECT_THAT(o.out, StartsWith("Usage: vestak fit <path> [flags]\n"));
  EXPECT_THAT(o.out, HasSubstr("<path>"));
  EXPECT_THAT(o.out, HasSubstr("Project directory to create."));
  // The default in brackets comes from default_str, while DescriptionAbsentDiffersFromEmpty checks
  // the value really stored; together they catch a change made to only one of them.
  EXPECT_THAT(flat(o.out), HasSubstr("Licence identifier. (default: BlueOak-1.0.0)"));
  EXPECT_THAT(flat(o.out), HasSubstr("Repository description."));
}

// The expected texts are whole descriptions, split here only to fit the source lines; adjacent
// literals join into one string.
TEST(Run, AlterHelpShowsItsOptions) {
  Outcome o = run({"alter", "--help"});
  EXPECT_EQ(o.status, 0);
  for (const char* text :
       {"Overwrite existing first-fit swatches and merge missing .vestak.yml defaults (never swatches and the "
        "licence stay untouched).",
        "No longer required: alter imports an existing wiki automatically. Accepted for compatibility and has no "
        "effect.",
        "Refresh only explicitly selected existing owned files without authentication or network access.",
        "Existing owned destination to refresh (repeatable; requires --local-only).",
        "Project directory (requires --local-only)."}) {
    EXPECT_THAT(flat(o.out), HasSubstr(text)) << text;
  }
}

// One command line that the parser must refuse. The usage line shows whose help is expected: that
// of the command if one was recognised, otherwise that of the program.
struct RejectCase {
  std::vector<std::string> args;
  std::string usage;  // first line of the help printed
  std::string err;
};

// googletest finds this overload through the namespace of the type, and a failing case then prints
// its arguments instead of the raw bytes of the struct.
void PrintTo(const RejectCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.args); }

class RejectedCommandLine : public ::testing::TestWithParam<RejectCase> {};

TEST_P(RejectedCommandLine, HelpEmptyLineAndOneErrorLine) {
  const RejectCase& c = GetParam();
  Outcome o = run(c.args);
  EXPECT_EQ(o.status, 80);
  // The added line feed makes the match cover the whole first line, so a usage line with extra
  // text at its end would fail.
  EXPECT_THAT(o.out, StartsWith(c.usage + "\n"));
  EXPECT_EQ(o.out.substr(o.out.size() - 2), "\n\n");
  EXPECT_EQ(o.err, c.err);
}

// The cases cover each source of a rejection. A bad --format or --color value is found after the
// parse, so the help is already that of the command, even where the option stands before it.
// Leftovers give "unexpected argument" or "unknown flag", and "--bogus=1" loses its value in the
// message. A missing value and a value that cannot be converted come from the parser's own
// exceptions. "baste --recut" shows that an option of one command is unknown to another.
INSTANTIATE_TEST_SUITE_P(
    Cases, RejectedCommandLine,
    ::testing::Values(
        RejectCase{{"--format", "json", "measure"}, "Usage: vestak measure [flags]",
                   "vestak: error: --format must be one of \"auto\",\"plain\" but got \"json\"\n"},
        RejectCase{{"--color", "true", "docket"}, "Usage: vestak docket [flags]",
                   "vestak: error: --color must be one of \"auto\",\"always\",\"never\" but got \"true\"\n"},
        RejectCase{{"measure", "--format=Plain"}, "Usage: vestak measure [flags]",
                   "vestak: error: --format must be one of \"auto\",\"plain\" but got \"Plain\"\n"},
        RejectCase{{"fit"}, "Usage: vestak fit <path> [flags]", "vestak: error: missing positional arguments <path>\n"},
        RejectCase{{"fit", "a", "b"}, "Usage: vestak fit <path> [flags]", "vestak: error: unexpected argument b\n"},
        RejectCase{{"bogus"}, "Usage: vestak <command> [flags]", "vestak: error: unexpected argument bogus\n"},
        RejectCase{{"measure", "extra"}, "Usage: vestak measure [flags]", "vestak: error: unexpected argument extra\n"},
        RejectCase{{"measure", "alter"}, "Usage: vestak measure [flags]", "vestak: error: unexpected argument alter\n"},
        RejectCase{{"docket", "--bogus=1"}, "Usage: vestak docket [flags]", "vestak: error: unknown flag --bogus\n"},
        RejectCase{{"-x"}, "Usage: vestak <command> [flags]", "vestak: error: unknown flag -x\n"},
        RejectCase{{"baste", "--recut"}, "Usage: vestak baste [flags]", "vestak: error: unknown flag --recut\n"},
        RejectCase{{"--format"}, "Usage: vestak <command> [flags]", "vestak: error: missing value for --format\n"},
        RejectCase{{"fit", "p", "--description"}, "Usage: vestak fit <path> [flags]",
                   "vestak: error: missing value for --description\n"},
        RejectCase{{"measure", "--verbose=maybe"}, "Usage: vestak measure [flags]",
                   "vestak: error: invalid value \"maybe\" for --verbose\n"},
        RejectCase{{"measure", "--", "x"}, "Usage: vestak measure [flags]", "vestak: error: unexpected argument x\n"},
        // A raw escape sequence typed as an argument reaches the terminal escaped.
        RejectCase{{"\x1b[2J"}, "Usage: vestak <command> [flags]", "vestak: error: unexpected argument \\x1b[2J\n"}),
    [](const ::testing::TestParamInfo<RejectCase>& info) { return argsName(info.param.args, info.index); });

// A line the grammar accepts but the command itself refuses, so the error comes out of its Run
// rather than from the parser.
struct CommandErrorCase {
  std::vector<std::string> args;
  std::string err;
};

void PrintTo(const CommandErrorCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.args); }

class CommandError : public ::testing::TestWithParam<CommandErrorCase> {};

// The empty output is the point: a failed command must not print help, and a plain error without
// an exit code maps to status 1.
TEST_P(CommandError, OneErrorLineNoHelpStatusOne) {
  const CommandErrorCase& c = GetParam();
  Outcome o = run(c.args);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, c.err);
}

// The cases also fix which complaint wins when several apply. Without --local-only its absence is
// reported, even beside --recut. With it, --adopt-wiki is named before --recut, and the missing
// --path comes up when neither of them is given.
INSTANTIATE_TEST_SUITE_P(
    AlterOptionChecks, CommandError,
    ::testing::Values(
        CommandErrorCase{{"alter", "--path", "x"}, "vestak: error: --path and --directory require --local-only\n"},
        CommandErrorCase{{"alter", "--directory", "sub"}, "vestak: error: --path and --directory require --local-only\n"},
        CommandErrorCase{{"alter", "--recut", "--path", "x"},
                         "vestak: error: --path and --directory require --local-only\n"},
        CommandErrorCase{{"alter", "--local-only", "--recut", "--adopt-wiki", "--path", "x"},
                         "vestak: error: --adopt-wiki cannot be used with --local-only\n"},
        CommandErrorCase{{"alter", "--local-only", "--recut", "--path", "x"},
                         "vestak: error: local-only alteration does not support --recut\n"},
        CommandErrorCase{{"alter", "--local-only"},
                         "vestak: error: local-only alteration requires at least one --path\n"}),
    [](const ::testing::TestParamInfo<CommandErrorCase>& info) { return argsName(info.param.args, info.index); });

// "a,b" is split by the delimiter and "--path=c" is appended, giving three entries in the order
// typed.
TEST(ParseCommandLine, PathIsSplitAtCommasAndRepeatable) {
  platform::StringWriter out, err;
  ParseOutcome p = ParseCommandLine({"alter", "--local-only", "--path", "a,b", "--path=c", "--directory", "sub"}, out, err);
  // An unset status means the parse succeeded; otherwise the error text explains the failure, and
  // the fields below would prove nothing.
  ASSERT_FALSE(p.status.has_value()) << err.str();
  EXPECT_EQ(p.cli.Command, "alter");
  EXPECT_TRUE(p.cli.Alter.LocalOnly);
  EXPECT_EQ(p.cli.Alter.Path, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(p.cli.Alter.Directory, "sub");
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "");
}

// Without the option the field stays empty as an optional; with "" it holds an empty string. The
// last parse also puts the options before the path, which must not change what the path receives.
TEST(ParseCommandLine, DescriptionAbsentDiffersFromEmpty) {
  platform::StringWriter out, err;
  ParseOutcome absent = ParseCommandLine({"fit", "proj"}, out, err);
  ASSERT_FALSE(absent.status.has_value());
  EXPECT_EQ(absent.cli.Fit.Path, "proj");
  EXPECT_FALSE(absent.cli.Fit.Description.has_value());
  EXPECT_EQ(absent.cli.Fit.License, "BlueOak-1.0.0");

  ParseOutcome empty = ParseCommandLine({"fit", "proj", "--description", ""}, out, err);
  ASSERT_FALSE(empty.status.has_value());
  ASSERT_TRUE(empty.cli.Fit.Description.has_value());
  EXPECT_EQ(*empty.cli.Fit.Description, "");

  ParseOutcome given = ParseCommandLine({"fit", "--license", "MIT", "--description=A tool", "proj"}, out, err);
  ASSERT_FALSE(given.status.has_value());
  // value_or turns an absent description into "?", so the comparison fails plainly instead of
  // reading an empty optional.
  EXPECT_EQ(given.cli.Fit.Description.value_or("?"), "A tool");
  EXPECT_EQ(given.cli.Fit.License, "MIT");
}

// --verbose stands before the command and the other program options after it, where they get
// through only by fallthrough. The parser accepts --verbose and --quiet together and records both.
TEST(ParseCommandLine, GlobalOptionsStandBeforeOrAfterTheCommand) {
  platform::StringWriter out, err;
  ParseOutcome p = ParseCommandLine({"--verbose", "social", "--quiet", "--format", "plain", "--color=never",
                                     "--no-progress", "--live", "--output-dir", "o", "--assets-sha", "abc1234"},
                                    out, err);
  ASSERT_FALSE(p.status.has_value()) << err.str();
  EXPECT_EQ(p.cli.Command, "social");
  EXPECT_TRUE(p.cli.Verbose);
  EXPECT_TRUE(p.cli.Quiet);
  EXPECT_TRUE(p.cli.NoProgress);
  EXPECT_EQ(p.cli.Format, "plain");
  EXPECT_EQ(p.cli.Color, "never");
  EXPECT_TRUE(p.cli.Social.Live);
  EXPECT_FALSE(p.cli.Social.Static);
  EXPECT_EQ(p.cli.Social.OutputDir, "o");
  EXPECT_EQ(p.cli.Social.AssetsSHA, "abc1234");
}

// Without "--" the name would be read as a flag. The marker itself must not be counted as a
// leftover, or the line would be rejected.
TEST(ParseCommandLine, DoubleDashEndsTheOptions) {
  platform::StringWriter out, err;
  ParseOutcome p = ParseCommandLine({"fit", "--", "-dir"}, out, err);
  ASSERT_FALSE(p.status.has_value()) << err.str();
  EXPECT_EQ(p.cli.Fit.Path, "-dir");
}

TEST(ParseCommandLine, DefaultsWhenNothingIsGiven) {
  platform::StringWriter out, err;
  ParseOutcome p = ParseCommandLine({"measure"}, out, err);
  ASSERT_FALSE(p.status.has_value());
  EXPECT_EQ(p.cli.Format, "auto");
  EXPECT_EQ(p.cli.Color, "auto");
  EXPECT_FALSE(p.cli.Verbose || p.cli.Quiet || p.cli.NoProgress || p.cli.Version);
}

// The chosen command is docket, yet all six records must be filled. The addresses are compared,
// not the contents, because the policy has to write to the caller's own writers.
TEST(PrepareCommands, EveryRecordGetsTheWritersAndOnePolicy) {
  platform::StringWriter out, err;
  ParseOutcome p = ParseCommandLine({"--quiet", "--format", "plain", "--color", "always", "docket"}, out, err);
  ASSERT_FALSE(p.status.has_value());
  PrepareCommands(p.cli, out, err);
  const CommandRuntime* records[] = {&p.cli.Fit, &p.cli.Alter, &p.cli.Baste,
                                     &p.cli.Measure, &p.cli.Docket, &p.cli.Social};
  for (const CommandRuntime* r : records) {
    EXPECT_EQ(r->stdoutWriter, &out);
    EXPECT_EQ(r->stderrWriter, &err);
    // Asserted first because the lines below read through the optional.
    ASSERT_TRUE(r->output.has_value());
    EXPECT_TRUE(r->output->quiet());
    EXPECT_FALSE(r->output->verbose());
    EXPECT_EQ(r->output->format(), "plain");
    EXPECT_EQ(r->output->color(), "always");
    EXPECT_EQ(&r->output->Stdout(), &out);
    EXPECT_EQ(&r->output->Stderr(), &err);
  }
}

// A record that never went through PrepareCommands has no policy, so PolicyOrDefault must build
// one with "auto" settings over the writers set on the record.
TEST(CommandRuntime, AbsentPolicyIsBuiltOverTheRecordsWriters) {
  platform::StringWriter out, err;
  MeasureCmd m;
  m.stdoutWriter = &out;
  m.stderrWriter = &err;
  vestak::output::Policy p = m.PolicyOrDefault();
  EXPECT_EQ(&p.Stdout(), &out);
  EXPECT_EQ(&p.Stderr(), &err);
  EXPECT_EQ(p.format(), "auto");
  EXPECT_EQ(p.color(), "auto");
  EXPECT_FALSE(p.quiet());
}

// The indent is as wide as "vestak: error: ", 15 characters. The final line feed adds no fourth
// line.
TEST(WriteErrorLine, FurtherLinesIndentedUnderTheFirst) {
  platform::StringWriter err;
  WriteErrorLine(err, "first\nsecond\nthird\n");
  EXPECT_EQ(err.str(),
            "vestak: error: first\n"
            "               second\n"
            "               third\n");
  EXPECT_EQ(lineCount(err.str()), 3u);
}

// Two line feeds at the end check that the stripping repeats, not just that one is removed.
TEST(WriteErrorLine, TrailingLineFeedsGiveNoEmptyLine) {
  platform::StringWriter err;
  WriteErrorLine(err, "broken\n\n");
  EXPECT_EQ(err.str(), "vestak: error: broken\n");
}

TEST(WriteErrorLine, EachLineIsMadeTerminalSafe) {
  platform::StringWriter err;
  // The message holds an escape character, a bell, the bidirectional override U+202E and a tab;
  // each must come out as visible text, while the line feed still breaks the line. The literal is
  // split before "cba" because those letters are hex digits and would otherwise be read as part of
  // the escape \xae.
  WriteErrorLine(err, "key \"\x1b]0;owned\x07\"\nvalue \xe2\x80\xae" "cba\tx");
  EXPECT_EQ(err.str(),
            "vestak: error: key \"\\x1b]0;owned\\x07\"\n"
            "               value \\u202ecba\\x09x\n");
}

// The loop in WriteErrorLine runs once even for an empty text, so the prefix appears with its
// trailing blank.
TEST(WriteErrorLine, EmptyMessageStillWritesThePrefix) {
  platform::StringWriter err;
  WriteErrorLine(err, "");
  EXPECT_EQ(err.str(), "vestak: error: \n");
}

// The values 3, 128 and 255 pass unchanged, while -1, 0 and 256 fall outside the range and become
// 1. The wrapped and the joined errors show that the code is found deeper in the chain, even
// behind a first error that carries none.
TEST(StatusOf, CarriedExitCodeOnlyWithinOneTo255) {
  struct Case {
    Error err;
    int want;
  };
  Case cases[] = {
      {Error::New("plain failure"), 1},
      {Error::Make<ExitCodeError>("git exited with status 3", 3), 3},
      {Error::Wrap("running git: ", Error::Make<ExitCodeError>("exit status 128", 128)), 128},
      {Error::Make<ExitCodeError>("exit status 255", 255), 255},
      {Error::Make<ExitCodeError>("ended by a signal", -1), 1},
      {Error::Make<ExitCodeError>("exit status 0", 0), 1},
      {Error::Make<ExitCodeError>("out of range", 256), 1},
      {Join({Error::New("first"), Error::Make<ExitCodeError>("child", 7)}), 7},
  };
  // The message is added to a failure because the loop gives no other hint of which case broke.
  for (const Case& c : cases) EXPECT_EQ(StatusOf(c.err), c.want) << c.err.Message();
  EXPECT_EQ(StatusOf(Error()), 0);
}

}  // namespace
}  // namespace vestak::cmd
