/*
 * Walks the lexer's tokens once and gathers the facts of one Go file, handing them back only when
 * the end of the text is reached. tok_ is the token under examination and prev_ the one before it;
 * a parsing method starts with tok_ on its first token and, on success, leaves it on the first
 * token it did not consume. Imports and function headers are read in detail, while bodies, types
 * and initialisers are checked only for matching brackets, semicolon placement and stray package
 * or import keywords. The first error ends the parse.
 */
#include "internal/goproject/go_source.hpp"

#include <vector>

#include "internal/goproject/go_lexer.hpp"
#include "internal/platform/utf8.hpp"

namespace vestak::goproject {

namespace {

constexpr std::string_view kIllegalImportChars = "!\"#$%&'()*,:;<=>?[\\]^{|}`";

// Works on the unquoted path, so escapes are already decoded. An empty path fails, and so does
// U+FFFD even when it is correctly encoded.
bool validImportPath(std::string_view path) {
  if (path.empty()) return false;
  for (size_t i = 0; i < path.size();) {
    platform::DecodedRune r = platform::DecodeRune(path.substr(i));
    if (!r.valid || r.rune == platform::kRuneError) return false;
    if (!platform::IsPrint(r.rune) || platform::IsSpace(r.rune)) return false;
    // The range test must come before the cast: U+0121 cut to one byte would be 0x21 and match
    // '!'.
    if (r.rune < 0x80 && kIllegalImportChars.find(static_cast<char>(r.rune)) != std::string_view::npos) {
      return false;
    }
    i += r.size;
  }
  return true;
}

// Whatever is not "(" or "[" yields a brace, so callers must pass an opener's text.
char closerOf(std::string_view opener) {
  if (opener == "(") return ')';
  if (opener == "[") return ']';
  return '}';
}

bool isOpener(const Token& t) { return t.op("(") || t.op("[") || t.op("{"); }
bool isCloser(const Token& t) { return t.op(")") || t.op("]") || t.op("}"); }

class Parser {
 public:
  explicit Parser(std::string_view src) : lex_(src) {}

  Result<GoFileFacts> parseFile() {
    if (Error err = next()) return err;
    if (!tok_.keyword("package")) return expected("'package'");
    if (Error err = next()) return err;
    if (tok_.kind != TokenKind::Ident) return expected("'IDENT'");
    if (tok_.text == "_") return lex_.errorAt(tok_.offset, "invalid package name _");
    facts_.pkg = std::string(tok_.text);
    if (Error err = next()) return err;
    if (Error err = expectSemi()) return err;

    // Imports are accepted only here, ahead of other declarations; a later one falls through to
    // the "expected declaration" error below.
    while (tok_.keyword("import")) {
      if (Error err = importDecl()) return err;
    }
    while (tok_.kind != TokenKind::End) {
      if (tok_.keyword("func")) {
        if (Error err = funcDecl()) return err;
      } else if (tok_.keyword("var") || tok_.keyword("const") || tok_.keyword("type")) {
        if (Error err = genDecl()) return err;
      } else {
        return expected("declaration");
      }
    }
    return facts_;
  }

 private:
  // prev_ is saved before tok_ is replaced, because walkGroup and skipResult judge a bracket by
  // the token in front of it.
  Error next() {
    prev_ = tok_;
    Result<Token> t = lex_.Next();
    if (!t.ok()) return t.error();
    tok_ = *t;
    return Error();
  }

  Error expected(std::string_view what) const {
    return lex_.errorAt(tok_.offset, "expected " + std::string(what) + ", found " + describeToken(tok_));
  }

  // A declaration ends with a semicolon, or stands before a closing
  // parenthesis or brace.
  Error expectSemi() {
    // The closer is left unconsumed for the caller: in import ("fmt") it is what ends importDecl's
    // loop.
    if (tok_.op(")") || tok_.op("}")) return Error();
    if (tok_.kind == TokenKind::Semicolon) return next();
    return expected("';'");
  }

  Error importSpec() {
    if (tok_.kind == TokenKind::Ident || tok_.op(".")) {
      if (Error err = next()) return err;
    }
    if (tok_.kind != TokenKind::String) return expected("'STRING'");
    std::string path;
    if (!unquoteGoString(tok_.text, path) || !validImportPath(path)) {
      return lex_.errorAt(tok_.offset, "invalid import path: " + std::string(tok_.text));
    }
    // Comparing the decoded path makes "C" and `C` equal, while "example.com/C" does not count.
    if (path == "C") facts_.cgo = true;
    if (Error err = next()) return err;
    return expectSemi();
  }

  Error importDecl() {
    if (Error err = next()) return err;  // import
    if (tok_.op("(")) {
      if (Error err = next()) return err;
      while (!tok_.op(")") && tok_.kind != TokenKind::End) {
        if (Error err = importSpec()) return err;
      }
      if (!tok_.op(")")) return expected("')'");
      if (Error err = next()) return err;
      return expectSemi();
    }
    return importSpec();
  }

  struct Open {
    char closer;
    bool semicolons;
  };

  // Consumes the group that the current opener begins, to its closer.
  Error skipGroup() { return walkGroup({}); }

  // Consumes tokens to the closer of the innermost entry of `stack`, the
  // groups already entered. A semicolon may stand only in braces and in the
  // parentheses of a declaration group; "package" and "import" never inside.
  Error walkGroup(std::vector<Open> stack) {
    // Only an opener may be met with an empty stack, since the other branches read stack.back().
    // skipGroup's callers therefore stand on an opener, and funcDecl passes an entry for the one
    // it has consumed.
    while (true) {
      if (isOpener(tok_)) {
        bool group = prev_.keyword("var") || prev_.keyword("const") || prev_.keyword("type") ||
                     prev_.keyword("import");
        // The permission belongs to the innermost group, so f(func() { a; b }) passes although the
        // parentheses around the braces allow no semicolon.
        stack.push_back({closerOf(tok_.text), tok_.op("{") || (tok_.op("(") && group)});
      } else if (isCloser(tok_)) {
        if (stack.empty() || tok_.text[0] != stack.back().closer) {
          return expected(std::string("'") + (stack.empty() ? '}' : stack.back().closer) + "'");
        }
        stack.pop_back();
        // Closing the outermost group returns at once, with tok_ just past the closer.
        if (stack.empty()) return next();
      } else if (tok_.kind == TokenKind::End) {
        return expected(std::string("'") + stack.back().closer + "'");
      } else if (tok_.kind == TokenKind::Semicolon && !stack.back().semicolons) {
        return lex_.errorAt(tok_.offset, "unexpected " + describeToken(tok_) + ", expected '" +
                                             std::string(1, stack.back().closer) + "'");
      } else if (tok_.keyword("package") || tok_.keyword("import")) {
        return lex_.errorAt(tok_.offset, "unexpected " + describeToken(tok_));
      }
      if (Error err = next()) return err;
    }
  }

  // var, const and type declarations: everything up to the semicolon
  // that ends them.
  Error genDecl() {
    if (Error err = next()) return err;  // keyword
    bool any = false;
    while (tok_.kind != TokenKind::Semicolon && tok_.kind != TokenKind::End) {
      if (isCloser(tok_)) return lex_.errorAt(tok_.offset, "unexpected " + describeToken(tok_));
      // func is refused only as the first token after the keyword; in type F func() the name has
      // already set any.
      if (tok_.keyword("package") || tok_.keyword("import") || (tok_.keyword("func") && !any)) {
        return expected("declaration");
      }
      any = true;
      if (isOpener(tok_)) {
        if (Error err = skipGroup()) return err;
      } else if (Error err = next()) {
        return err;
      }
    }
    if (!any) return expected("declaration");
    return expectSemi();
  }

  Error funcDecl() {
    if (Error err = next()) return err;  // func
    bool receiver = false;
    // Parentheses directly after func are a receiver, so func (T) main() is not counted as a main.
    if (tok_.op("(")) {
      receiver = true;
      if (Error err = skipGroup()) return err;
    }
    if (tok_.kind != TokenKind::Ident) return expected("'IDENT'");
    bool isMain = !receiver && tok_.text == "main";
    if (Error err = next()) return err;
    // Set for whichever function has type parameters, parameters or results, but recorded only
    // when the function is a main.
    bool invalid = false;
    if (tok_.op("[")) {
      invalid = true;
      if (Error err = next()) return err;
      if (tok_.op("]")) return lex_.errorAt(tok_.offset, "empty type parameter list");
      if (Error err = walkGroup({{']', false}})) return err;
    }
    if (!tok_.op("(")) return expected("'('");
    if (Error err = next()) return err;
    if (tok_.op(")")) {
      if (Error err = next()) return err;
    } else {
      invalid = true;  // parameters
      if (Error err = walkGroup({{')', false}})) return err;
    }
    if (!tok_.op("{") && tok_.kind != TokenKind::Semicolon) {
      invalid = true;  // results
      if (Error err = skipResult()) return err;
    }
    if (tok_.op("{")) {
      if (Error err = skipGroup()) return err;
    }
    if (isMain) {
      ++facts_.mains;
      if (invalid) facts_.invalidMain = true;
    }
    return expectSemi();
  }

  // A result type: up to the body's brace (a brace right after "struct"
  // or "interface" belongs to the type) or the semicolon.
  Error skipResult() {
    while (tok_.kind != TokenKind::Semicolon && tok_.kind != TokenKind::End) {
      // For struct{ x int } { the first brace follows struct and is skipped as a group; prev_ is
      // then "}", so the second brace is taken as the body.
      if (tok_.op("{") && !prev_.keyword("struct") && !prev_.keyword("interface")) return Error();
      if (isCloser(tok_)) return lex_.errorAt(tok_.offset, "unexpected " + describeToken(tok_));
      if (isOpener(tok_)) {
        if (Error err = skipGroup()) return err;
      } else if (Error err = next()) {
        return err;
      }
    }
    return Error();
  }

  Lexer lex_;
  Token tok_;
  Token prev_;
  GoFileFacts facts_;
};

}  // namespace

// The facts own their package name, so they stay usable after src is gone.
Result<GoFileFacts> parseGoSource(std::string_view src) { return Parser(src).parseFile(); }

}  // namespace vestak::goproject
