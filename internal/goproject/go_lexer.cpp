/*
 * Splits Go source text into tokens, one for each call of Lexer::Next, and checks the form of
 * literals on the way. The scanning methods share a cursor: pos_ is the offset of the current
 * character, ch_ its code point and width_ its length in bytes, and advance moves all three
 * together. Next skips space and comments, picks a scanner by the first character and uses
 * insertSemi_ to remember whether a following newline ends the statement. Problems come back as an
 * Error that starts with line and column. unquoteGoString stands apart and turns the text of a
 * string literal into its value.
 */
#include "internal/goproject/go_lexer.hpp"

#include <array>
#include <cstdio>

#include <utf8proc.h>

#include "internal/platform/utf8.hpp"

namespace vestak::goproject {

namespace {

// Negative, so it cannot equal a decoded character; range tests such as isDecimal and isHex reject
// it without a special case.
constexpr int32_t kEnd = -1;
// Accepted as the very first character of the source, where Next skips it; advance refuses it at
// any later offset.
constexpr int32_t kBOM = 0xFEFF;

constexpr std::array<std::string_view, 25> kKeywords = {
    "break",  "case",   "chan",   "const", "continue", "default", "defer",     "else",  "fallthrough",
    "for",    "func",   "go",     "goto",  "if",       "import",  "interface", "map",   "package",
    "range",  "return", "select", "struct", "switch",  "type",    "var"};

// Operators and delimiters, longest first within each leading character.
constexpr std::array<std::string_view, 48> kOperators = {
    "<<=", ">>=", "&^=", "...", "&&", "||", "<-", "++", "--", "==", "!=", "<=", ">=", ":=", "+=", "-=",
    "*=",  "/=",  "%=",  "&=",  "|=", "^=", "<<", ">>", "&^", "+",  "-",  "*",  "/",  "%",  "&",  "|",
    "^",   "<",   ">",   "=",   "!",  "(",  ")",  "[",  "]",  "{",  "}",  ",",  ";",  ".",  ":",  "~"};

// Compares whole words, so an identifier such as "format" is not mistaken for "for".
bool isKeyword(std::string_view s) {
  for (std::string_view k : kKeywords) {
    if (k == s) return true;
  }
  return false;
}

// Decides what may start an identifier: ASCII letters, the underscore and the Unicode letter
// categories. The first test keeps kEnd away from the category lookup, and the later one settles
// the remaining ASCII characters without it.
bool isLetter(int32_t c) {
  if (c < 0) return false;
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') return true;
  if (c < 0x80) return false;
  switch (utf8proc_category(c)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
      return true;
    default:
      return false;
  }
}

bool isDecimal(int32_t c) { return c >= '0' && c <= '9'; }

// Wider than isDecimal: decimal digits of other scripts may continue an identifier, but they
// cannot start or extend a number.
bool isDigit(int32_t c) {
  if (isDecimal(c)) return true;
  return c >= 0x80 && utf8proc_category(c) == UTF8PROC_CATEGORY_ND;
}

bool isHex(int32_t c) { return isDecimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Meant for comparing the result with a lowercase letter. Setting bit 0x20 turns 'X' (0x58) into
// 'x' (0x78), and kEnd stays -1. Other characters may change into something unrelated, but not
// into an ASCII letter.
int32_t lower(int32_t c) { return c | 0x20; }

// The 16 for anything that is not a hex digit is at least as large as each base in use, so the
// callers' single test `d >= base` covers wrong characters too.
int digitValue(int32_t c) {
  if (isDecimal(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 16;
}

// The prefix '0' stands for an octal number written with a bare leading zero, and 0 for no prefix
// at all.
std::string litName(char prefix) {
  switch (prefix) {
    case 'x':
      return "hexadecimal literal";
    case 'o':
    case '0':
      return "octal literal";
    case 'b':
      return "binary literal";
    default:
      return "decimal literal";
  }
}

// The offset of the first "_" that does not separate two digits (a base
// prefix counts as a digit), or npos.
size_t invalidSeparator(std::string_view x) {
  // `d` holds the class of the latest character: '0' for a digit, '_' for a separator, '.' for
  // anything else; `p` holds the class before it. In "1__0" the second underscore follows '_'
  // instead of a digit, so 2 is returned. In "0x_1" the prefix has set `d` to '0', so the
  // underscore at 2 is fine.
  char x1 = ' ';
  char d = '.';
  size_t i = 0;
  if (x.size() >= 2 && x[0] == '0') {
    x1 = static_cast<char>(lower(static_cast<unsigned char>(x[1])));
    if (x1 == 'x' || x1 == 'o' || x1 == 'b') {
      d = '0';
      i = 2;
    }
  }
  for (; i < x.size(); ++i) {
    char p = d;
    d = x[i];
    if (d == '_') {
      if (p != '0') return i;
    } else if (isDecimal(static_cast<unsigned char>(d)) || (x1 == 'x' && isHex(static_cast<unsigned char>(d)))) {
      d = '0';
    } else {
      // A separator right before a character that is not a digit is at fault itself, hence the
      // step back: "1_.5" gives 1.
      if (p == '_') return i - 1;
      d = '.';
    }
  }
  // The loop reports an underscore when it sees the next character, so one at the very end is left
  // for this test.
  if (d == '_') return x.size() - 1;
  return std::string_view::npos;
}

std::string hexRune(int32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

}  // namespace

std::string describeToken(const Token& t) {
  switch (t.kind) {
    case TokenKind::End:
      return "EOF";
    case TokenKind::Ident:
      return "IDENT";
    case TokenKind::Int:
      return "INT";
    case TokenKind::Float:
      return "FLOAT";
    case TokenKind::Imag:
      return "IMAG";
    case TokenKind::Char:
      return "CHAR";
    case TokenKind::String:
      return "STRING";
    case TokenKind::Semicolon:
      // Next marks an inserted semicolon by its text, "\n" for a newline and empty for the end of
      // the source. Messages can therefore say "unexpected newline" about a token the author never
      // typed.
      if (t.text == "\n") return "newline";
      if (t.text.empty()) return "EOF";
      return "';'";
    case TokenKind::Keyword:
    case TokenKind::Operator:
      break;
  }
  return "'" + std::string(t.text) + "'";
}

// No character is loaded here. Loading can fail, and the first call of Next can return that error
// where a constructor cannot.
Lexer::Lexer(std::string_view src) : src_(src) {}

std::string Lexer::position(size_t offset) const {
  size_t line = 1;
  size_t lineStart = 0;
  for (size_t i = 0; i < offset && i < src_.size(); ++i) {
    if (src_[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  return std::to_string(line) + ":" + std::to_string(offset - lineStart + 1);
}

Error Lexer::errorAt(size_t offset, std::string_view message) const {
  return Error::New(position(offset) + ": " + std::string(message));
}

// Steps over the current character and decodes the next. Since code, comments and literals are all
// read through here, a NUL, broken UTF-8 or a misplaced byte order mark is refused wherever it
// stands.
Error Lexer::advance() {
  pos_ += width_;
  if (pos_ >= src_.size()) {
    // Clamping the offset and setting the width to 0 makes further calls at the end harmless: they
    // stay there and report kEnd again.
    pos_ = src_.size();
    width_ = 0;
    ch_ = kEnd;
    return Error();
  }
  unsigned char b = static_cast<unsigned char>(src_[pos_]);
  if (b < 0x80) {
    width_ = 1;
    ch_ = b;
    if (b == 0) return errorAt(pos_, "illegal character NUL");
    return Error();
  }
  platform::DecodedRune r = platform::DecodeRune(src_.substr(pos_));
  // Stored before the validity test, so the cursor describes the character that the error is
  // about.
  width_ = r.size;
  ch_ = static_cast<int32_t>(r.rune);
  if (!r.valid) return errorAt(pos_, "illegal UTF-8 encoding");
  if (ch_ == kBOM && pos_ > 0) return errorAt(pos_, "illegal byte order mark");
  return Error();
}

Token Lexer::make(TokenKind kind, size_t start) {
  // The text is the raw slice from `start` up to, but not including, the current character, so
  // scanners must have advanced past the token's last character.
  return Token{kind, src_.substr(start, pos_ - start), start};
}

// Leaves the cursor on the first character that belongs to a token, or at the end. `sawNewline`
// tells Next whether a line ended on the way, which decides about an inserted semicolon.
Error Lexer::skipSpaceAndComments(bool& sawNewline) {
  sawNewline = false;
  while (true) {
    if (ch_ == ' ' || ch_ == '\t' || ch_ == '\r') {
      if (Error err = advance()) return err;
      continue;
    }
    if (ch_ == '\n') {
      sawNewline = true;
      if (Error err = advance()) return err;
      continue;
    }
    if (ch_ == '/' && pos_ + 1 < src_.size() && src_[pos_ + 1] == '/') {
      // Stops in front of the newline instead of consuming it, so the next round of the outer loop
      // sees it and sets `sawNewline`.
      while (ch_ != '\n' && ch_ != kEnd) {
        if (Error err = advance()) return err;
      }
      continue;
    }
    if (ch_ == '/' && pos_ + 1 < src_.size() && src_[pos_ + 1] == '*') {
      size_t start = pos_;
      if (Error err = advance()) return err;
      if (Error err = advance()) return err;
      while (true) {
        if (ch_ == kEnd) return errorAt(start, "comment not terminated");
        if (ch_ == '\n') sawNewline = true;
        int32_t c = ch_;
        if (Error err = advance()) return err;
        if (c == '*' && ch_ == '/') {
          if (Error err = advance()) return err;
          break;
        }
      }
      continue;
    }
    return Error();
  }
}

Result<Token> Lexer::Next() {
  if (!started_) {
    // First call: load the first character; a leading byte order mark is
    // skipped.
    started_ = true;
    if (Error err = advance()) return err;
    if (ch_ == kBOM) {
      if (Error err = advance()) return err;
    }
  }
  bool sawNewline = false;
  // Remembered before skipping, so an inserted semicolon is placed directly behind the previous
  // token rather than after trailing blanks or comments.
  size_t before = pos_;
  if (Error err = skipSpaceAndComments(sawNewline)) return err;
  // Clearing the flag makes the insertion happen once. The skipped text is already consumed, so
  // the next call goes straight to the following token, or to End, which is then returned by each
  // later call as well.
  if (insertSemi_ && (sawNewline || ch_ == kEnd)) {
    insertSemi_ = false;
    return Token{TokenKind::Semicolon, ch_ == kEnd && !sawNewline ? std::string_view() : std::string_view("\n"),
                 before};
  }
  size_t start = pos_;
  if (ch_ == kEnd) return Token{TokenKind::End, {}, start};

  if (isLetter(ch_)) {
    while (isLetter(ch_) || isDigit(ch_)) {
      if (Error err = advance()) return err;
    }
    Token t = make(TokenKind::Ident, start);
    if (isKeyword(t.text)) {
      t.kind = TokenKind::Keyword;
      // Of the keywords, these four can end a statement, so a newline after them inserts a
      // semicolon.
      insertSemi_ = t.text == "break" || t.text == "continue" || t.text == "fallthrough" || t.text == "return";
    } else {
      insertSemi_ = true;
    }
    return t;
  }
  // A dot starts a number only when a decimal digit follows: ".5" is a literal, while "x.y" and
  // "..." go on to the operators.
  if (isDecimal(ch_) || (ch_ == '.' && pos_ + 1 < src_.size() && isDecimal(static_cast<unsigned char>(src_[pos_ + 1])))) {
    Result<Token> t = scanNumber();
    if (t.ok()) insertSemi_ = true;
    return t;
  }
  if (ch_ == '\'') {
    Result<Token> t = scanRune();
    if (t.ok()) insertSemi_ = true;
    return t;
  }
  if (ch_ == '"') {
    Result<Token> t = scanString();
    if (t.ok()) insertSemi_ = true;
    return t;
  }
  if (ch_ == '`') {
    Result<Token> t = scanRawString();
    if (t.ok()) insertSemi_ = true;
    return t;
  }
  if (ch_ < 0x80) {
    std::string_view rest = src_.substr(pos_);
    // The first match wins, so the table must keep longer operators ahead of their own beginnings:
    // "&^=" before "&^" before "&". With "&" first, "&^=" would fall apart into three tokens.
    for (std::string_view op : kOperators) {
      if (rest.substr(0, op.size()) != op) continue;
      for (size_t i = 0; i < op.size(); ++i) {
        if (Error err = advance()) return err;
      }
      if (op == ";") {
        insertSemi_ = false;
        return make(TokenKind::Semicolon, start);
      }
      // Closing brackets and the two postfix operators can end a statement; after any other
      // operator a newline is plain space.
      insertSemi_ = op == ")" || op == "]" || op == "}" || op == "++" || op == "--";
      return make(TokenKind::Operator, start);
    }
  }
  std::string what = hexRune(ch_);
  // Printable ASCII is shown next to its code, as in "U+0023 '#'"; other characters appear by code
  // alone.
  if (ch_ >= 0x20 && ch_ < 0x7f) what += std::string(" '") + static_cast<char>(ch_) + "'";
  return errorAt(start, "illegal character " + what);
}

// Reads a run of digits and underscores. `digsep` gathers what was seen, bit 1 for a digit and bit
// 2 for an underscore, and adds to what the caller passed in. `invalid` keeps the offset of the
// first digit too large for the base.
Error Lexer::scanDigits(int base, size_t& invalid, int& digsep) {
  if (base <= 10) {
    int32_t max = '0' + base;
    while (isDecimal(ch_) || ch_ == '_') {
      int ds = 1;
      if (ch_ == '_') {
        ds = 2;
      } else if (ch_ >= max && invalid == std::string_view::npos) {
        // Noted instead of refused, because the meaning is not settled yet: "089" is a bad octal
        // number, but "089.5" and "089i" are valid decimal ones.
        invalid = pos_;
      }
      digsep |= ds;
      if (Error err = advance()) return err;
    }
  } else {
    while (isHex(ch_) || ch_ == '_') {
      digsep |= ch_ == '_' ? 2 : 1;
      if (Error err = advance()) return err;
    }
  }
  return Error();
}

// Works through integer part, fraction, exponent and the suffix "i", then applies the checks that
// need the whole literal. For "0x1_Fp-2" the prefix sets base 16, the digits "1_F" leave digsep at
// 3, and "p-2" makes it a Float; the separator check then finds the underscore between two digits.
Result<Token> Lexer::scanNumber() {
  size_t start = pos_;
  TokenKind kind = TokenKind::Int;
  int base = 10;
  char prefix = 0;
  int digsep = 0;
  size_t invalid = std::string_view::npos;

  if (ch_ != '.') {
    if (ch_ == '0') {
      if (Error err = advance()) return err;
      switch (lower(ch_)) {
        case 'x':
          if (Error err = advance()) return err;
          base = 16;
          prefix = 'x';
          break;
        case 'o':
          if (Error err = advance()) return err;
          base = 8;
          prefix = 'o';
          break;
        case 'b':
          if (Error err = advance()) return err;
          base = 2;
          prefix = 'b';
          break;
        default:
          base = 8;
          prefix = '0';
          digsep = 1;  // the leading 0
      }
    }
    if (Error err = scanDigits(base, invalid, digsep)) return err;
  }
  if (ch_ == '.') {
    kind = TokenKind::Float;
    if (prefix == 'o' || prefix == 'b') return errorAt(pos_, "invalid radix point in " + litName(prefix));
    if (Error err = advance()) return err;
    if (Error err = scanDigits(base, invalid, digsep)) return err;
  }
  // Catches "0x" and "0b_", where nothing but a prefix or separators was read.
  if ((digsep & 1) == 0) return errorAt(pos_, litName(prefix) + " has no digits");

  int32_t e = lower(ch_);
  if (ch_ >= 0 && (e == 'e' || e == 'p')) {
    // Concerns "0b1e5" and "0o1e5". In "0x1e5" the 'e' has already been read as a hex digit, so
    // that text is an integer.
    if (e == 'e' && prefix != 0 && prefix != '0') {
      return errorAt(pos_, std::string("'") + static_cast<char>(ch_) + "' exponent requires decimal mantissa");
    }
    if (e == 'p' && prefix != 'x') {
      return errorAt(pos_, std::string("'") + static_cast<char>(ch_) + "' exponent requires hexadecimal mantissa");
    }
    if (Error err = advance()) return err;
    kind = TokenKind::Float;
    if (ch_ == '+' || ch_ == '-') {
      if (Error err = advance()) return err;
    }
    // A fresh count, since the digits of the mantissa must not satisfy the test for an exponent
    // without digits, as in "1e+".
    int ds = 0;
    size_t unused = std::string_view::npos;
    if (Error err = scanDigits(10, unused, ds)) return err;
    digsep |= ds;
    if ((ds & 1) == 0) return errorAt(pos_, "exponent has no digits");
  } else if (prefix == 'x' && kind == TokenKind::Float) {
    return errorAt(pos_, "hexadecimal mantissa requires a 'p' exponent");
  }
  if (ch_ == 'i') {
    kind = TokenKind::Imag;
    if (Error err = advance()) return err;
  }
  Token t = make(kind, start);
  // Runs last, once the kind is known: "08" is still an Int and is refused at offset 1, whereas a
  // fraction, an exponent or "i" has changed the kind and lifted the octal reading.
  if (kind == TokenKind::Int && invalid != std::string_view::npos) {
    return errorAt(invalid, std::string("invalid digit '") + src_[invalid] + "' in " + litName(prefix));
  }
  if (digsep & 2) {
    size_t i = invalidSeparator(t.text);
    if (i != std::string_view::npos) return errorAt(start + i, "'_' must separate successive digits");
  }
  return t;
}

// Expects the cursor on the character after the backslash and leaves it behind the escape. `quote`
// is the literal's own delimiter, the one quote that may be escaped: \" in a string, \' in a rune.
Error Lexer::scanEscape(char quote, bool& valid) {
  size_t start = pos_;
  int n = 0;
  int base = 0;
  uint32_t max = 0;
  switch (ch_) {
    case 'a':
    case 'b':
    case 'f':
    case 'n':
    case 'r':
    case 't':
    case 'v':
    case '\\':
      return advance();
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
      n = 3;
      base = 8;
      max = 255;
      break;
    case 'x':
      if (Error err = advance()) return err;
      n = 2;
      base = 16;
      max = 255;
      break;
    case 'u':
      if (Error err = advance()) return err;
      n = 4;
      base = 16;
      max = 0x10FFFF;
      break;
    case 'U':
      if (Error err = advance()) return err;
      n = 8;
      base = 16;
      max = 0x10FFFF;
      break;
    default:
      if (ch_ == quote) return advance();
      valid = false;
      if (ch_ == kEnd) return errorAt(start, "escape sequence not terminated");
      return errorAt(start, "unknown escape sequence");
  }
  uint32_t x = 0;
  for (; n > 0; --n) {
    int d = digitValue(ch_);
    if (ch_ < 0 || d >= base) {
      valid = false;
      if (ch_ == kEnd) return errorAt(pos_, "escape sequence not terminated");
      return errorAt(pos_, "illegal character in escape sequence");
    }
    x = x * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
    if (Error err = advance()) return err;
  }
  if (x > max || (x >= 0xD800 && x < 0xE000)) {
    valid = false;
    return errorAt(start, "escape sequence is invalid Unicode code point");
  }
  return Error();
}

Result<Token> Lexer::scanRune() {
  size_t start = pos_;
  if (Error err = advance()) return err;  // opening quote
  int n = 0;
  bool valid = true;
  while (true) {
    if (ch_ == '\n' || ch_ == kEnd) return errorAt(start, "rune literal not terminated");
    int32_t c = ch_;
    if (Error err = advance()) return err;
    if (c == '\'') break;
    // An escape counts as one character, because scanEscape consumes the rest of it. The count is
    // judged after the closing quote, so '' (0) and 'ab' (2) are both reported at the opening
    // quote.
    ++n;
    if (c == '\\') {
      if (Error err = scanEscape('\'', valid)) return err;
    }
  }
  if (n != 1) return errorAt(start, "illegal rune literal");
  return make(TokenKind::Char, start);
}

// Validates the literal but does not decode it: the token keeps its quotes and escapes, the form
// unquoteGoString takes.
Result<Token> Lexer::scanString() {
  size_t start = pos_;
  if (Error err = advance()) return err;  // opening quote
  bool valid = true;
  while (true) {
    if (ch_ == '\n' || ch_ == kEnd) return errorAt(start, "string literal not terminated");
    int32_t c = ch_;
    if (Error err = advance()) return err;
    if (c == '"') break;
    if (c == '\\') {
      if (Error err = scanEscape('"', valid)) return err;
    }
  }
  return make(TokenKind::String, start);
}

// Neither a backslash nor a newline is special here, so a missing closing quote runs to the end of
// the source. The error therefore points to the opening quote.
Result<Token> Lexer::scanRawString() {
  size_t start = pos_;
  if (Error err = advance()) return err;  // opening quote
  while (true) {
    if (ch_ == kEnd) return errorAt(start, "raw string literal not terminated");
    int32_t c = ch_;
    if (Error err = advance()) return err;
    if (c == '`') break;
  }
  return make(TokenKind::String, start);
}

// On false, `out` may hold the part decoded so far and must not be used. `literal` must not view
// the contents of `out`, which is cleared first.
bool unquoteGoString(std::string_view literal, std::string& out) {
  out.clear();
  // A lone quote would pass as both first and last character, so the length is tested before the
  // quotes are compared.
  if (literal.size() < 2) return false;
  char q = literal.front();
  if (literal.back() != q || (q != '"' && q != '`')) return false;
  std::string_view body = literal.substr(1, literal.size() - 2);
  if (q == '`') {
    if (body.find('`') != std::string_view::npos || !platform::ValidUTF8(body)) return false;
    for (char c : body) {
      // Go drops carriage returns from raw strings, so a file with CRLF line ends yields the same
      // value as one with plain newlines.
      if (c != '\r') out += c;
    }
    return true;
  }
  for (size_t i = 0; i < body.size();) {
    unsigned char c = static_cast<unsigned char>(body[i]);
    // A bare quote inside the body means the literal ended earlier, as in "a"b" taken as one
    // literal.
    if (c == '"' || c == '\n') return false;
    if (c != '\\') {
      platform::DecodedRune r = platform::DecodeRune(body.substr(i));
      if (!r.valid) return false;
      out.append(body.substr(i, r.size));
      i += r.size;
      continue;
    }
    // A body that ends in a backslash has escaped its own closing quote, so the literal is
    // incomplete.
    if (++i >= body.size()) return false;
    char e = body[i++];
    switch (e) {
      case 'a': out += '\a'; continue;
      case 'b': out += '\b'; continue;
      case 'f': out += '\f'; continue;
      case 'n': out += '\n'; continue;
      case 'r': out += '\r'; continue;
      case 't': out += '\t'; continue;
      case 'v': out += '\v'; continue;
      case '\\': out += '\\'; continue;
      case '"': out += '"'; continue;
      default: break;
    }
    int n = 0;
    int base = 16;
    if (e >= '0' && e <= '7') {
      // The first octal digit is already in `e` and seeds `x`, so two remain: "\101" goes from 1
      // to 8 to 65, the letter A.
      n = 2;
      base = 8;
    } else if (e == 'x') {
      n = 2;
    } else if (e == 'u') {
      n = 4;
    } else if (e == 'U') {
      n = 8;
    } else {
      return false;
    }
    uint32_t x = base == 8 ? static_cast<uint32_t>(e - '0') : 0;
    for (; n > 0; --n, ++i) {
      if (i >= body.size()) return false;
      int d = digitValue(static_cast<unsigned char>(body[i]));
      if (d >= base) return false;
      x = x * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
    }
    if (e == 'x' || base == 8) {
      if (x > 255) return false;
      out += static_cast<char>(x);
    } else {
      if (x > 0x10FFFF || (x >= 0xD800 && x < 0xE000)) return false;
      platform::AppendRune(out, x);
    }
  }
  return true;
}

}  // namespace vestak::goproject
