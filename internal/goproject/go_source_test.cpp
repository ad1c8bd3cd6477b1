/*
 * Checks the recogniser through parseGoSource and the string decoding through unquoteGoString. Two
 * tables drive the parser tests: one lists sources with the facts they must yield, the other lists
 * broken sources with the exact message expected. Further tests nest brackets 100,000 deep, and
 * the last one parses an installed Go source tree on several threads and collects the files that
 * fail.
 */
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/goproject/go_lexer.hpp"
#include "internal/goproject/go_source.hpp"

namespace vestak::goproject {
namespace {

using ::testing::HasSubstr;

// One accepted source with the four facts expected from it. The name becomes part of the test's
// name, so it must be unique in the table and made of letters and digits.
struct FactsCase {
  std::string name;
  std::string src;
  std::string pkg;
  int mains;
  bool cgo;
  bool invalidMain;
};

class ValidSource : public ::testing::TestWithParam<FactsCase> {};

// Success is asserted rather than expected, because the lines after it dereference the result.
TEST_P(ValidSource, GivesItsFacts) {
  const FactsCase& c = GetParam();
  Result<GoFileFacts> facts = parseGoSource(c.src);
  ASSERT_TRUE(facts.ok()) << facts.error().Message();
  EXPECT_EQ(facts->pkg, c.pkg);
  EXPECT_EQ(facts->mains, c.mains);
  EXPECT_EQ(facts->cgo, c.cgo);
  EXPECT_EQ(facts->invalidMain, c.invalidMain);
}

// The numbers and flags at the end of a row are mains, cgo and invalidMain, in that order.
// TwoMains expects 2 with invalidMain false, since a duplicate is only counted, whereas
// MainWithResult expects 1 with invalidMain true. A main without a body still counts.
INSTANTIATE_TEST_SUITE_P(
    Go, ValidSource,
    ::testing::Values(
        FactsCase{"PlainMain", "package main\n\nfunc main() {}\n", "main", 1, false, false},
        FactsCase{"NoFinalNewline", "package main\nfunc main() { println(1) }", "main", 1, false, false},
        FactsCase{"ByteOrderMarkAndComments",
                  "\xEF\xBB\xBF// Copyright\n/* block\n comment */\npackage tool // trailing\n", "tool", 0, false,
                  false},
        FactsCase{"MethodNamedMainIsNotCounted",
                  "package main\ntype T struct{}\nfunc (T) main() {}\nfunc (t *T) main2() {}\n", "main", 0, false,
                  false},
        FactsCase{"GroupedImportsWithNamesAndCgo",
                  "package main\n\n// #include <stdio.h>\nimport \"C\"\nimport (\n\tf \"fmt\"\n\t. \"os\"\n\t_ "
                  "\"embed\"\n)\nfunc main() {}\n",
                  "main", 1, true, false},
        FactsCase{"RawStringCgoImport", "package main\nimport `C`\nfunc main() {}\n", "main", 1, true, false},
        FactsCase{"ImportOfPathEndingInC", "package main\nimport \"example.com/C\"\nfunc main() {}\n", "main", 1,
                  false, false},
        FactsCase{"MainWithParameters", "package main\nfunc main(args []string) {}\n", "main", 1, false, true},
        FactsCase{"MainWithResult", "package main\nfunc main() int { return 0 }\n", "main", 1, false, true},
        FactsCase{"MainWithStructResult", "package main\nfunc main() struct{ x int } { return struct{ x int }{} }\n",
                  "main", 1, false, true},
        FactsCase{"GenericMain", "package main\nfunc main[T any]() {}\n", "main", 1, false, true},
        FactsCase{"TwoMains", "package main\nfunc main() {}\nfunc main() {}\n", "main", 2, false, false},
        FactsCase{"MainWithoutBody", "package main\nfunc main()\n", "main", 1, false, false},
        FactsCase{"Generics",
                  "package p\n\ntype Number interface {\n\t~int | ~int64 | ~float64\n}\n\nfunc Sum[K comparable, V "
                  "Number](m map[K]V) V {\n\tvar s V\n\tfor _, v := range m {\n\t\ts += v\n\t}\n\treturn s\n}\n\ntype "
                  "List[T any] struct{ next *List[T]; val T }\n\nfunc (l *List[T]) Push(v T) { l.next = "
                  "&List[T]{val: v} }\n",
                  "p", 0, false, false},
        FactsCase{"EveryLiteralForm",
                  "package p\nvar (\n\ta = 0x1F + 0X_ff + 0o17 + 0O7 + 017 + 0b1010 + 0B1 + 1_000_000\n\tb = 1.5 + "
                  ".5 + 1. + 1e10 + 1E-3 + 0x1p-2 + 0X1.8P+3 + 0x_1p0 + 1_0.2_5e1_0\n\tc = 1i + 0i + 1.5i + 0x1p2i "
                  "+ 0789i + 089.5\n\td = 'a' + '\\n' + '\\'' + '\\x41' + '\\101' + '\\u00e9' + '\\U0001F600' + "
                  "'\xC3\xA9'\n\te = \"tab\\t\\\"q\\\" \\\\ \\u00e9 \\xff \\377\" + `raw \\n\n\"multi\" line`\n)\n",
                  "p", 0, false, false},
        FactsCase{"ResultTypesBeforeTheBody",
                  "package p\nfunc a() interface{ M() } { return nil }\nfunc b() func() int { return nil }\nfunc c() "
                  "(int, error) { return 0, nil }\nfunc d() map[string]struct{} { return nil }\nfunc e() chan<- "
                  "struct{} { return nil }\nfunc f() [2]int { return [2]int{} }\n",
                  "p", 0, false, false},
        FactsCase{"BodiesWithEveryBracket",
                  "package main\nfunc main() {\n\tx := []int{1, 2,\n\t\t3}\n\tif y := f(x[0]); y > 0 {\n\t\tgo "
                  "func() {}()\n\t}\n\tvar (\n\t\tm = map[string]int{}\n\t\tn int\n\t)\n\tswitch v := "
                  "interface{}(m).(type) {\n\tcase map[string]int:\n\t\t_ = v\n\t}\n\tfor i := 0; i < 3; i++ {\n\t\tif "
                  "i == 1 {\n\t\t\tcontinue\n\t\t}\n\t}\n\t_ = n\n}\n",
                  "main", 1, false, false},
        FactsCase{"UnicodeIdentifiers", "package main\nvar π, 変数, ǅx, a١ = 1, 2, 3, 4\nfunc main() {}\n", "main", 1,
                  false, false},
        FactsCase{"CarriageReturns", "package main\r\n\r\nfunc main() {\r\n}\r\n", "main", 1, false, false}),
    [](const auto& info) { return info.param.name; });

// One refused source with its complete message, position included. A change in wording or in the
// reported column therefore fails the case.
struct ErrorCase {
  std::string name;
  std::string src;
  std::string message;
};

class InvalidSource : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(InvalidSource, FailsWithPositionAndReason) {
  const ErrorCase& c = GetParam();
  Result<GoFileFacts> facts = parseGoSource(c.src);
  ASSERT_FALSE(facts.ok());
  EXPECT_EQ(facts.error().Message(), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Go, InvalidSource,
    ::testing::Values(
        ErrorCase{"UnterminatedRawString", "package main\nvar s = `abc\n", "2:9: raw string literal not terminated"},
        ErrorCase{"UnterminatedString", "package main\nvar s = \"abc\n", "2:9: string literal not terminated"},
        ErrorCase{"UnterminatedRune", "package main\nvar r = 'a\n", "2:9: rune literal not terminated"},
        ErrorCase{"UnterminatedComment", "package main\n/* open", "2:1: comment not terminated"},
        ErrorCase{"InvalidUTF8InCode", "package main\nvar x\xff = 1\n", "2:6: illegal UTF-8 encoding"},
        ErrorCase{"InvalidUTF8InComment", "package main\n// caf\xe9\n", "2:7: illegal UTF-8 encoding"},
        ErrorCase{"InvalidUTF8InString", "package main\nvar s = \"\xc3\"\n", "2:10: illegal UTF-8 encoding"},
        ErrorCase{"NulByte", std::string("package main\nvar s = \"a\0b\"\n", 27), "2:11: illegal character NUL"},
        ErrorCase{"ByteOrderMarkInside", "package main\n\xEF\xBB\xBF", "2:1: illegal byte order mark"},
        ErrorCase{"IllegalCharacter", "package main\nvar x = 1 # 2\n", "2:11: illegal character U+0023 '#'"},
        ErrorCase{"UnknownEscape", "package main\nvar s = \"\\q\"\n", "2:11: unknown escape sequence"},
        ErrorCase{"SurrogateEscape", "package main\nvar s = \"\\uD800\"\n",
                  "2:11: escape sequence is invalid Unicode code point"},
        ErrorCase{"OctalEscapeOverflow", "package main\nvar r = '\\400'\n",
                  "2:11: escape sequence is invalid Unicode code point"},
        ErrorCase{"TwoCharacterRune", "package main\nvar r = 'ab'\n", "2:9: illegal rune literal"},
        ErrorCase{"EmptyRune", "package main\nvar r = ''\n", "2:9: illegal rune literal"},
        ErrorCase{"HexWithoutDigits", "package main\nvar x = 0x\n", "2:11: hexadecimal literal has no digits"},
        ErrorCase{"OctalDigitEight", "package main\nvar x = 0o8\n", "2:11: invalid digit '8' in octal literal"},
        ErrorCase{"LegacyOctalDigitNine", "package main\nvar x = 09\n", "2:10: invalid digit '9' in octal literal"},
        ErrorCase{"BinaryDigitTwo", "package main\nvar x = 0b102\n", "2:13: invalid digit '2' in binary literal"},
        ErrorCase{"DoubleSeparator", "package main\nvar x = 1__0\n", "2:11: '_' must separate successive digits"},
        ErrorCase{"TrailingSeparator", "package main\nvar x = 10_\n", "2:11: '_' must separate successive digits"},
        ErrorCase{"ExponentWithoutDigits", "package main\nvar x = 1e+\n", "2:12: exponent has no digits"},
        ErrorCase{"HexFloatWithoutExponent", "package main\nvar x = 0x1.8\n",
                  "2:14: hexadecimal mantissa requires a 'p' exponent"},
        ErrorCase{"BinaryRadixPoint", "package main\nvar x = 0b1.0\n", "2:12: invalid radix point in binary literal"},
        ErrorCase{"NoPackageClause", "func main() {}\n", "1:1: expected 'package', found 'func'"},
        ErrorCase{"BlankPackageName", "package _\n", "1:9: invalid package name _"},
        ErrorCase{"ImportAfterDeclaration", "package main\nfunc main() {}\nimport \"fmt\"\n",
                  "3:1: expected declaration, found 'import'"},
        ErrorCase{"InvalidImportPath", "package main\nimport \"a b\"\n", "2:8: invalid import path: \"a b\""},
        ErrorCase{"EmptyImportPath", "package main\nimport \"\"\n", "2:8: invalid import path: \"\""},
        ErrorCase{"StatementAtTopLevel", "package main\nx := 1\n", "2:1: expected declaration, found IDENT"},
        ErrorCase{"StrayClosingBrace", "package main\nfunc main() {}\n}\n", "3:1: expected declaration, found '}'"},
        ErrorCase{"UnclosedBody", "package main\nfunc main() {\n", "3:1: expected '}', found EOF"},
        ErrorCase{"MismatchedBrackets", "package main\nfunc main() { f(] }\n", "2:17: expected ')', found ']'"},
        ErrorCase{"MissingCommaBeforeNewline", "package main\nfunc main() {\n\tf(a,\n\t\tb\n\t)\n}\n",
                  "4:4: unexpected newline, expected ')'"},
        ErrorCase{"TwoDeclarationsOnOneLine", "package main\nfunc a() {} func b() {}\n",
                  "2:13: expected ';', found 'func'"},
        ErrorCase{"ImportInsideBody", "package main\nfunc main() {\n\timport \"fmt\"\n}\n",
                  "3:2: unexpected 'import'"},
        ErrorCase{"EmptyTypeParameters", "package main\nfunc f[]() {}\n", "2:8: empty type parameter list"},
        ErrorCase{"FunctionWithoutName", "package main\nfunc () {}\n", "2:9: expected 'IDENT', found '{'"},
        ErrorCase{"EmptyFile", "", "1:1: expected 'package', found EOF"}),
    [](const auto& info) { return info.param.name; });

// walkGroup keeps one stack entry per open bracket in a vector, so this input grows the heap and
// not the call stack. Recursion per bracket would need 100,000 nested calls here.
TEST(GoSource, HundredThousandNestedParenthesesParseWithoutRecursion) {
  constexpr int kDepth = 100000;
  std::string src = "package main\nvar x = ";
  src.append(kDepth, '(');
  src += "1";
  src.append(kDepth, ')');
  src += "\nfunc main() {}\n";
  Result<GoFileFacts> facts = parseGoSource(src);
  ASSERT_TRUE(facts.ok()) << facts.error().Message();
  // Finding the main after the nested expression shows that the parser left the group at the right
  // token and went on with the next declaration.
  EXPECT_EQ(facts->mains, 1);

  // The same depth left open is a clean syntax error.
  std::string open = "package main\nvar x = " + std::string(kDepth, '[');
  // The text ends with every bracket still open, so the closer named in the message comes from the
  // innermost entry.
  Result<GoFileFacts> unclosed = parseGoSource(open);
  ASSERT_FALSE(unclosed.ok());
  // Only the reason is matched; the line and column in front of it are left open.
  EXPECT_THAT(unclosed.error().Message(), HasSubstr("expected ']', found EOF"));
}

// The first brace opens the function body and the other 99,999 are blocks inside it. This takes
// the path through funcDecl, where the parentheses test above goes through genDecl.
TEST(GoSource, DeepBracesInBodiesParse) {
  constexpr int kDepth = 100000;
  std::string src = "package main\nfunc main() ";
  src.append(kDepth, '{');
  src.append(kDepth, '}');
  src += "\n";
  Result<GoFileFacts> facts = parseGoSource(src);
  ASSERT_TRUE(facts.ok()) << facts.error().Message();
}

TEST(GoString, UnquotesBothLiteralForms) {
  // The value matters only for rows with ok set; for malformed literals just the false return is
  // checked.
  struct Case {
    std::string literal;
    bool ok;
    std::string value;
  };
  for (const Case& c : std::vector<Case>{{"\"a\\tb\"", true, "a\tb"},
                                         {"\"\\u00e9\\x41\\101\"", true, "\xC3\xA9" "AA"},
                                         {"`raw\r\nline`", true, "raw\nline"},
                                         {"\"a", false, ""},
                                         {"\"\\q\"", false, ""},
                                         {"\"\\400\"", false, ""},
                                         {"\"a\"b\"", false, ""},
                                         {"\"\\uDC00\"", false, ""}}) {
    // A fresh string for each row keeps one result from leaking into the next.
    std::string out;
    EXPECT_EQ(unquoteGoString(c.literal, out), c.ok) << c.literal;
    if (c.ok) EXPECT_EQ(out, c.value) << c.literal;
  }
}

// Every Go file of Debian's Go source package outside test data, as the
// Go tree itself stands (files over the 1 MiB discovery limit aside).
TEST(GoSource, ParsesTheWholeGoSourceTree) {
  // The test depends on this directory being installed and fails, rather than skips, when it is
  // absent.
  const std::filesystem::path root = "/usr/lib/go-1.19/src";
  ASSERT_TRUE(std::filesystem::is_directory(root)) << "golang-1.19-src is not installed";
  std::vector<std::filesystem::path> files;
  // Directory symlinks are followed, so linked subtrees are walked too.
  for (auto it = std::filesystem::recursive_directory_iterator(
           root, std::filesystem::directory_options::follow_directory_symlink);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    if (it->is_directory() && it->path().filename() == "testdata") {
      // This only marks the current directory; the ++it reached through continue then steps past
      // it instead of into it.
      it.disable_recursion_pending();
      continue;
    }
    // The limit is inclusive: a file of exactly 1,048,576 bytes is still parsed.
    if (it->is_regular_file() && it->path().extension() == ".go" && it->file_size() <= (1u << 20)) {
      files.push_back(it->path());
    }
  }
  // Without a lower bound, a walk that found few files or none would let the test pass with little
  // or nothing checked.
  ASSERT_GT(files.size(), 4000u);

  // The next file index to hand out, shared by all workers. The atomic increment gives each index
  // to one worker only, and files itself is not changed while they run.
  std::atomic<size_t> next{0};
  std::mutex mu;
  std::vector<std::string> failures;
  // Captures by reference, so the locals it uses must outlive the threads; the joins below ensure
  // that.
  auto work = [&] {
    while (true) {
      size_t i = next++;
      if (i >= files.size()) return;
      // Binary mode keeps the bytes as stored, without newline translation, so the lexer sees the
      // file's real line ends.
      std::ifstream in(files[i], std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      Result<GoFileFacts> facts = parseGoSource(ss.str());
      if (!facts.ok()) {
        // The lock covers only the shared failures list; reading and parsing run in parallel
        // outside it.
        std::lock_guard<std::mutex> lock(mu);
        failures.push_back(files[i].string() + ": " + facts.error().Message());
      }
    }
  };
  std::vector<std::thread> threads;
  // hardware_concurrency may return 0 when the count is unknown, and the clamp turns that into 1
  // thread; a machine reporting 16 gets 4.
  unsigned n = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  for (unsigned t = 0; t < n; ++t) threads.emplace_back(work);
  // After the joins no worker is left, so failures can be read without the lock.
  for (std::thread& t : threads) t.join();
  // Threads finish in varying order. Sorting before the cut to 20 makes the same failures appear
  // on each run over the same tree.
  std::sort(failures.begin(), failures.end());
  if (failures.size() > 20) failures.resize(20);
  EXPECT_THAT(failures, ::testing::IsEmpty());
}

}  // namespace
}  // namespace vestak::goproject
