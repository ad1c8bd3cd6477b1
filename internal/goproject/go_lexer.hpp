#pragma once
// The tokens of Go source text: identifiers, keywords, every literal form
// (numbers with their prefixes, separators, exponents and imaginary suffix;
// runes and interpreted strings with their escapes; raw strings), operators
// and the semicolons the language inserts at line ends. It rejects what the
// language's own scanner rejects: invalid UTF-8, NUL, a misplaced byte
// order mark, unterminated literals and comments, bad escapes and digits.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "internal/platform/error.hpp"

namespace vestak::goproject {

enum class TokenKind : uint8_t {
  End,        // end of the text
  Ident,      // an identifier that is not a keyword
  Keyword,    // one of the 25 keywords
  Int,        // integer literal
  Float,      // floating-point literal
  Imag,       // imaginary literal
  Char,       // rune literal
  String,     // interpreted or raw string literal
  Operator,   // operator or delimiter (text tells which)
  Semicolon,  // ";" written or inserted at a line end / the end
};

struct Token {
  TokenKind kind = TokenKind::End;
  /// The token's bytes; for an inserted semicolon "\n" (or "" at the end).
  std::string_view text;
  size_t offset = 0;

  bool is(TokenKind k, std::string_view t) const { return kind == k && text == t; }
  bool op(std::string_view t) const { return is(TokenKind::Operator, t); }
  bool keyword(std::string_view t) const { return is(TokenKind::Keyword, t); }
};

/// How a token is named in a syntax message ("'}'", "newline", "EOF",
/// "IDENT", "STRING" ...).
std::string describeToken(const Token& t);

class Lexer {
 public:
  explicit Lexer(std::string_view src);

  /// The next token, or the first lexical error ("3:7: message").
  Result<Token> Next();

  /// "LINE:COLUMN" of a byte offset (columns count bytes from 1).
  std::string position(size_t offset) const;
  /// An error at `offset`: "LINE:COLUMN: message".
  Error errorAt(size_t offset, std::string_view message) const;

 private:
  // Decodes the character at pos_ into ch_ (and its size); -1 at the end.
  Error advance();
  Error skipSpaceAndComments(bool& sawNewline);
  Result<Token> scanNumber();
  Error scanDigits(int base, size_t& invalid, int& digsep);
  Error scanEscape(char quote, bool& valid);
  Result<Token> scanRune();
  Result<Token> scanString();
  Result<Token> scanRawString();
  Token make(TokenKind kind, size_t start);

  std::string_view src_;
  size_t pos_ = 0;     // offset of ch_
  size_t width_ = 0;   // bytes of ch_
  int32_t ch_ = -1;    // current character, -1 at the end
  bool insertSemi_ = false;
  bool started_ = false;
};

/// The value of a Go string literal (interpreted or raw), as the language's
/// unquoting gives it; false for a malformed literal.
bool unquoteGoString(std::string_view literal, std::string& out);

}  // namespace vestak::goproject
