// The built program, run as a user runs it: exit status and the bytes on
// its two standard streams.

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "test/support/process_helpers.hpp"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using vestak::testsupport::RunOutput;

// Runs the program with the arguments, stdin from /dev/null.
RunOutput runVestak(const std::vector<std::string>& args) { return vestak::testsupport::RunBinary(args); }

TEST(CommandLine, VersionPrintsTheVersion) {
  RunOutput r = runVestak({"--version"});
  EXPECT_EQ(r.status, 0);
  // The whole output is compared, so this text has to change together with the program's version.
  EXPECT_EQ(r.out, "0.8.2\n");
  EXPECT_EQ(r.err, "");
}

TEST(CommandLine, NoCommandPrintsHelpAndOneErrorLine) {
  RunOutput help = runVestak({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.out, StartsWith("Usage: vestak "));
  RunOutput r = runVestak({});
  EXPECT_EQ(r.status, 80);
  // The expected text comes from the --help run above, so a change to the help needs no edit here.
  EXPECT_EQ(r.out, help.out + "\n") << "the full program help, then one empty line";
  EXPECT_EQ(r.err, "vestak: error: expected one of \"fit\", \"alter\", \"baste\", \"measure\", \"docket\", \"social\"\n");
}

TEST(CommandLine, SocialHelp) {
  RunOutput r = runVestak({"social", "--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, StartsWith("Usage: vestak social"));
  EXPECT_THAT(r.out, HasSubstr("--dry-run"));
  EXPECT_EQ(r.err, "");
}

TEST(CommandLine, RejectedCommandLinesEndWithStatus80) {
  // Two option values that are not accepted, a command without its required argument, and a
  // command that does not exist.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--format", "json", "measure"}, {"--color", "true", "docket"}, {"fit"}, {"unknown-command"}}) {
    RunOutput r = runVestak(args);
    EXPECT_EQ(r.status, 80) << args.front();
    EXPECT_THAT(r.out, StartsWith("Usage: vestak")) << args.front();
    EXPECT_THAT(r.err, StartsWith("vestak: error: ")) << args.front();
    // The first newline must also be the last character, which means exactly one line. An empty
    // stderr would pass this check too, as npos equals 0 - 1 in unsigned arithmetic, but the
    // StartsWith check above rules that out.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
}

TEST(CommandLine, AlterPathWithoutLocalOnlyIsACommandError) {
  RunOutput r = runVestak({"alter", "--path", "x"});
  // Status 1 and no usage text, unlike the 80 of a rejected command line: the arguments parse, and
  // the command itself then refuses the combination.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "vestak: error: --path and --directory require --local-only\n");
}

TEST(CommandLine, EscapeSequenceInAnArgumentNeverReachesTheTerminalRaw) {
  RunOutput r = runVestak({"measure", "\x1b]0;pwned\x07"});
  EXPECT_EQ(r.status, 80);
  // The ESC and BEL bytes each come out as four printable characters, so a terminal shows the
  // title-setting sequence instead of obeying it.
  EXPECT_EQ(r.err, "vestak: error: unexpected argument \\x1b]0;pwned\\x07\n");
}

}  // namespace
