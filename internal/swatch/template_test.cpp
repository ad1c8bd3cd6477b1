/*
 * Checks a text template in three tables: inputs that render, inputs refused while parsing, and
 * inputs that parse but fail when filled. The rendering and execution tables go through one helper
 * that parses and executes in a single call, while the parse table calls the parser directly, so
 * its messages can only come from that stage. Messages are compared whole, so their wording and
 * line number are part of what is tested.
 */
#include <gtest/gtest.h>

#include "internal/swatch/template.hpp"

namespace vestak::swatch {
namespace {

// The angle brackets make the call visible in the output: "p" becomes "<p>". The argument count is
// checked before args[0] is read, and its message reappears in ExecutionErrors behind the "error
// calling quote: " prefix.
TemplateFuncs quoteFuncs() {
  TemplateFuncs f;
  f["quote"] = [](const std::vector<std::string>& args) -> Result<std::string> {
    if (args.size() != 1) return Error::New("want 1 argument");
    return "<" + args[0] + ">";
  };
  return f;
}

// Errors of both stages come back through the same Result, so a caller can tell them apart only by
// the message.
Result<std::string> fill(std::string_view text, const TemplateFields& fields = {{"Path", "p"}, {"Branch", "b"}}) {
  auto t = Template::Parse("t", text, quoteFuncs());
  if (!t.ok()) return t.error();
  return t->Execute(fields);
}

TEST(Template, FillsActionsAndCopiesEverythingElse) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case& c : std::vector<Case>{
           {"plain text\n", "plain text\n"},
           {"", ""},
           {"[[.Path]]", "p"},
           {"a [[ .Branch ]] z", "a b z"},
           {"[[quote .Path]]", "<p>"},
           {"[[quote (printf \"%s/public\" .Path)]]", "<p/public>"},
           {"[[printf \"%s-%s %%\" .Path .Branch]]", "p-b %"},
           {"[[quote \"lit ]] eral\"]]", "<lit ]] eral>"},
           {"[[quote `raw \\n`]]", "<raw \\n>"},
           {"[[(quote .Path)]]", "<p>"},
           {"${{ github.ref }} {{SCHEDULE}} [ x ] ] ]", "${{ github.ref }} {{SCHEDULE}} [ x ] ] ]"},
           {"if [[quote\n  .Path]] then", "if <p> then"},
       }) {
    auto r = fill(c.in);
    // The streamed operands are evaluated only on failure, so error() is not asked of a successful
    // result. The assertion must also precede the dereference below.
    ASSERT_TRUE(r.ok()) << c.in << ": " << r.error().Message();
    EXPECT_EQ(*r, c.out) << c.in;
  }
}

// Lines count from 1: one line feed stands before the unknown call in the first case, hence "t:2".
TEST(Template, ParseErrors) {
  struct Case {
    const char* in;
    const char* msg;
  };
  for (const Case& c : std::vector<Case>{
           {"x\n[[unknown .Path]]", "t:2: function \"unknown\" not defined"},
           {"[[.Path", "t:1: unclosed action"},
           {"[[]]", "t:1: missing value for action"},
           {"[[quote \"open]]", "t:1: unterminated quoted string"},
           {"[[quote (]]", "t:1: unexpected \"]\" in action"},
           {"[[quote ()]]", "t:1: empty parenthesised command"},
           {"[[quote .Path)]]", "t:1: unexpected right paren"},
           {"[[ | ]]", "t:1: unexpected \"|\" in action"},
           {"[[.]]", "t:1: bad field reference in action"},
       }) {
    auto t = Template::Parse("t", c.in, quoteFuncs());
    ASSERT_FALSE(t.ok()) << c.in;
    EXPECT_EQ(t.error().Message(), c.msg) << c.in;
  }
}

TEST(Template, ExecutionErrors) {
  struct Case {
    const char* in;
    const char* msg;
  };
  for (const Case& c : std::vector<Case>{
           {"[[.Missing]]", "t:1: can't evaluate field Missing"},
           {"[[.Path .Branch]]", "t:1: can't give argument to non-function"},
           {"[[quote .Path .Branch]]", "t:1: error calling quote: want 1 argument"},
           {"[[printf \"%s/%s\" .Path]]", "t:1: error calling printf: printf: format \"%s/%s\" needs more arguments"},
           {"[[printf \"%d\" .Path]]", "t:1: error calling printf: printf: unsupported verb %d"},
           {"[[printf \"x\" .Path]]", "t:1: error calling printf: printf: format \"x\" has too many arguments"},
       }) {
    auto r = fill(c.in);
    ASSERT_FALSE(r.ok()) << c.in;
    EXPECT_EQ(r.error().Message(), c.msg) << c.in;
  }
}

}  // namespace
}  // namespace vestak::swatch
