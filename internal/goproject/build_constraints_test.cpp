/*
 * Checks file-name suffixes, expression parsing, header reading and their combination on small
 * inline inputs. `admitted` turns a predicate into one digit per release target, so a table row
 * states its whole result as a string, such as 1010 for the two amd64 targets. Parse failures are
 * compared by their exact message, offset included, so rewording an error in ParseExpression or
 * FromSource breaks these tests.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/goproject/build_constraints.hpp"

namespace vestak::goproject {
namespace {

using ::testing::HasSubstr;

// Which of linux/amd64, linux/arm64, darwin/amd64, darwin/arm64 admit.
std::string admitted(const std::function<bool(const BuildTarget&)>& f) {
  std::string out;
  // The digits follow the order of releaseTargets(): `main_arm64.go` fits the second and fourth
  // targets and gives 0101. Reordering or extending that list invalidates the expected strings.
  for (const BuildTarget& t : BuildTarget::releaseTargets()) out += f(t) ? '1' : '0';
  return out;
}

TEST(FileName, SuffixesSelectTargets) {
  struct Case {
    std::string name;
    std::string want;
  };
  // `main_windows_amd64.go` gives 0000 because both halves of a pair must hold; amd64 alone would
  // admit two targets.
  for (const Case& c : std::vector<Case>{
           {"main.go", "1111"},
           {"main_linux.go", "1100"},
           {"main_darwin.go", "0011"},
           {"main_arm64.go", "0101"},
           {"main_linux_amd64.go", "1000"},
           {"main_darwin_arm64_test.go", "0001"},
           {"main_windows.go", "0000"},
           {"main_windows_amd64.go", "0000"},
           {"linux.go", "1111"},              // no underscore: no suffix
           {"main_unix.go", "1111"},          // "unix" is no file-name suffix
           {"main_linux_foo.go", "1111"},     // the last element decides
           {"main_amd64_linux.go", "1100"},   // only the last element is an OS
           {"main_linux.pb.go", "1100"},      // cut at the first dot
           {"main_ios.go", "0000"},
       }) {
    // The lambda may capture the row by reference because `admitted` calls it before returning.
    // The streamed name tells which row failed.
    EXPECT_EQ(admitted([&](const BuildTarget& t) { return matchFileName(c.name, t); }), c.want) << c.name;
  }
}

TEST(Expression, EvaluatesForTheReleaseTargets) {
  struct Case {
    std::string expr;
    std::string want;
  };
  // The two rows with `linux`, `darwin` and `amd64` differ only in parentheses. A parser that gave
  // both operators equal precedence would group from the left and return 1010 for each, so the
  // 1110 row pins the precedence.
  for (const Case& c : std::vector<Case>{
           {"linux", "1100"},
           {"!linux", "0011"},
           {"linux && arm64", "0100"},
           {"darwin || arm64", "0111"},
           {"linux || darwin && amd64", "1110"},    // && binds tighter
           {"(linux || darwin) && amd64", "1010"},
           {"!!linux", "1100"},
           {"!(linux && amd64)", "0111"},
           {"unix && gc", "1111"},
           {"cgo", "0000"},
           {"!cgo", "1111"},
           {"amd64.v1", "1010"},
           {"amd64.v2", "0000"},
           {"arm64.v8.0", "0101"},
           {"go1.1 && go1.19 && go1.25", "1111"},
           {"go1.26", "0000"},
           {"go1.0", "0000"},
           {"ignore", "0000"},
           {"goexperiment.boringcrypto", "0000"},
           {"windows || plan9", "0000"},
           {"linux\t&&\tamd64", "1000"},
           {"ünïcode_tag.x", "0000"},
       }) {
    Result<Constraint> parsed = Constraint::ParseExpression(c.expr);
    // A fatal check, because the next line dereferences the result and would have no constraint to
    // use after a failed parse.
    ASSERT_TRUE(parsed.ok()) << c.expr << ": " << parsed.error().Message();
    EXPECT_EQ(admitted([&](const BuildTarget& t) { return parsed->matches(t); }), c.want) << c.expr;
  }
}

TEST(Expression, MalformedExpressionsAreErrors) {
  struct Case {
    std::string expr;
    std::string message;
  };
  // Offsets count bytes from 0 and point at the start of the offending token. When something is
  // missing at the end, the offset is the length of the text: 6 for `(linux`, 8 for `linux &&`.
  for (const Case& c : std::vector<Case>{
           {"", "unexpected end of expression at offset 0"},
           {"linux &&", "unexpected end of expression at offset 8"},
           {"linux & amd64", "invalid syntax at & at offset 6"},
           {"linux | amd64", "invalid syntax at | at offset 6"},
           {"(linux", "missing ) at offset 6"},
           {"linux)", "unexpected token ) at offset 5"},
           {"linux amd64", "unexpected token amd64 at offset 6"},
           {"()", "unexpected token ) at offset 1"},
           {"&& linux", "unexpected token && at offset 0"},
           {"linux, amd64", "invalid syntax at , at offset 5"},
           {"linux !", "unexpected token ! at offset 6"},
       }) {
    Result<Constraint> parsed = Constraint::ParseExpression(c.expr);
    ASSERT_FALSE(parsed.ok()) << c.expr;
    EXPECT_EQ(parsed.error().Message(), c.message) << c.expr;
  }
}

TEST(Expression, DeepNestingCostsNoStack) {
  constexpr int kDepth = 200000;
  // The parentheses leave no nodes behind, so this parses to a single tag, while the negated form
  // keeps 200000 Not nodes after its tag. A recursive parser or evaluator would use a call frame
  // per level; here vectors grow instead.
  std::string expr = std::string(kDepth, '(') + "linux" + std::string(kDepth, ')');
  std::string negated = std::string(kDepth, '!') + "linux";  // an even count
  Result<Constraint> parsed = Constraint::ParseExpression(expr);
  ASSERT_TRUE(parsed.ok()) << parsed.error().Message();
  EXPECT_EQ(admitted([&](const BuildTarget& t) { return parsed->matches(t); }), "1100");
  Result<Constraint> notted = Constraint::ParseExpression(negated);
  ASSERT_TRUE(notted.ok());
  // Negations cancel in pairs, so the result is that of `linux`; an odd depth would give 0011.
  EXPECT_EQ(admitted([&](const BuildTarget& t) { return notted->matches(t); }), "1100");
}

TEST(Header, ReadsTheConstraintLinesBeforeThePackageClause) {
  struct Case {
    std::string name;
    std::string src;
    std::string want;
  };
  // In the plusBuildCommaIsAnd row, linux with arm64 admits the second target and darwin without
  // arm64 the third, hence 0110. The rows without a blank line after the constraint show the
  // difference in style: `//go:build` still counts there, `// +build` does not.
  for (const Case& c : std::vector<Case>{
           {"none", "package main\n", "1111"},
           {"goBuild", "//go:build linux\n\npackage main\n", "1100"},
           {"goBuildRightBeforeThePackage", "// Copyright\n//go:build darwin\npackage main\n", "0011"},
           {"goBuildAfterBlockComment", "/* licence\n text */\n\n//go:build arm64\n\npackage main\n", "0101"},
           {"goBuildWinsOverPlusBuild", "// +build linux\n//go:build darwin\n\npackage main\n", "0011"},
           {"plusBuildLinesAreAnded", "// +build linux darwin\n// +build amd64\n\npackage main\n", "1010"},
           {"plusBuildCommaIsAnd", "// +build linux,arm64 darwin,!arm64\n\npackage main\n", "0110"},
           {"plusBuildWithoutBlankLineIsIgnored", "// +build linux\npackage main\n", "1111"},
           {"plusBuildMalformedTermIsIgnoreTag", "// +build !!linux\n\npackage main\n", "0000"},
           {"plusBuildTextIsNotAConstraint", "// +buildx linux\n\npackage main\n", "1111"},
           {"goBuildAfterPackageClauseIgnored", "package main\n//go:build linux\n", "1111"},
           {"goBuildInBlockCommentIgnored", "/*\n//go:build linux\n*/\npackage main\n", "1111"},
           {"goBuildWithoutBlankIsOther", "//go:buildlinux\npackage main\n", "1111"},
           {"byteOrderMark", "\xEF\xBB\xBF//go:build linux\n\npackage main\n", "1100"},
           {"ignore", "//go:build ignore\n\npackage main\n", "0000"},
       }) {
    Result<Constraint> parsed = Constraint::FromSource(c.src);
    ASSERT_TRUE(parsed.ok()) << c.name << ": " << parsed.error().Message();
    EXPECT_EQ(admitted([&](const BuildTarget& t) { return parsed->matches(t); }), c.want) << c.name;
  }
}

TEST(Header, TwoGoBuildLinesOrABadOneAreErrors) {
  Result<Constraint> twice = Constraint::FromSource("//go:build linux\n//go:build darwin\n\npackage main\n");
  ASSERT_FALSE(twice.ok());
  EXPECT_EQ(twice.error().Message(), "multiple //go:build comments");

  // The offset counts from the start of the expression, not of the line: `linux &&` is 8 bytes
  // long. The text before it is the prefix FromSource adds to the parser's own message.
  Result<Constraint> bad = Constraint::FromSource("//go:build linux &&\n\npackage main\n");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().Message(), "parsing //go:build line: unexpected end of expression at offset 8");

  // A malformed // +build line is no error: it is not a constraint.
  EXPECT_TRUE(Constraint::FromSource("// +build linux,&\n\npackage main\n").ok());
}

TEST(FileMatches, NeedsBothTheNameAndTheHeader) {
  Result<Constraint> c = Constraint::FromSource("//go:build amd64\n\npackage main\n");
  ASSERT_TRUE(c.ok());
  // The header alone gives 1010 and the name alone 1100; only linux/amd64 is in both.
  EXPECT_EQ(admitted([&](const BuildTarget& t) { return fileMatches("main_linux.go", *c, t); }), "1000");
}

}  // namespace
}  // namespace vestak::goproject
