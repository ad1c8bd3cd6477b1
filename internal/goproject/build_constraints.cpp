/*
 * Decides whether a Go file belongs to a build for a target, from its name and its header.
 * FromSource scans the header and turns its constraint lines into postfix expressions, through
 * ParseExpression for `//go:build` and plusBuildExpression for `// +build`. Constraint::matches
 * later runs them on a small stack in evaluate, which asks BuildTarget::matchTag about each tag.
 * matchFileName uses the same matchTag for name suffixes, and fileMatches requires both answers. A
 * parsed Constraint holds no target, so one can be tested against several.
 */
#include "internal/goproject/build_constraints.hpp"

#include <array>

#include <utf8proc.h>

#include "internal/platform/text.hpp"
#include "internal/platform/utf8.hpp"

namespace vestak::goproject {

namespace {

constexpr std::array<std::string_view, 18> kKnownOS = {
    "aix",   "android", "darwin", "dragonfly", "freebsd", "hurd",    "illumos", "ios",     "js",
    "linux", "nacl",    "netbsd", "openbsd",   "plan9",   "solaris", "wasip1",  "windows", "zos"};

// The size must equal the number of names. A surplus slot would be an empty view, and `main_.go`,
// whose last part is empty, would then count as suffixed and be excluded.
constexpr std::array<std::string_view, 24> kKnownArch = {
    "386",    "amd64",  "amd64p32", "arm",       "armbe",       "arm64", "arm64be", "loong64",
    "mips",   "mipsle", "mips64",   "mips64le",  "mips64p32",   "mips64p32le", "ppc", "ppc64",
    "ppc64le", "riscv", "riscv64",  "s390",      "s390x",       "sparc", "sparc64", "wasm"};

template <size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view s) {
  for (std::string_view e : list) {
    if (e == s) return true;
  }
  return false;
}

bool isSpaceByte(char c) { return platform::kASCIISpace.find(c) != std::string_view::npos; }

bool isTagRune(char32_t r) {
  if (r == '_' || r == '.') return true;
  if (r < 0x80) return (r >= 'a' && r <= 'z') || (r >= 'A' && r <= 'Z') || (r >= '0' && r <= '9');
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(r))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND:
      return true;
    default:
      return false;
  }
}

// The length of the tag at the start of `s` (0 when none).
size_t tagLength(std::string_view s) {
  // Counts bytes, not characters, so callers can cut `s` with the result: `linux&&arm64` gives 5.
  // A byte sequence that does not decode ends the tag too.
  size_t i = 0;
  while (i < s.size()) {
    platform::DecodedRune r = platform::DecodeRune(s.substr(i));
    if (!r.valid || !isTagRune(r.rune)) break;
    i += r.size;
  }
  return i;
}

bool validTag(std::string_view s) { return !s.empty() && tagLength(s) == s.size(); }

// "//go:build" followed by a blank or nothing: the expression after it.
bool splitGoBuild(std::string_view line, std::string_view& expr) {
  constexpr std::string_view kPrefix = "//go:build";
  if (!line.starts_with(kPrefix)) return false;
  // Blanks at the end of the line go first, so a size difference below can only come from a blank
  // right after the prefix. ` linux` shrinks from 6 to 5 and passes; `linux`, from
  // `//go:buildlinux`, stays 5 and is refused.
  std::string_view rest = platform::Trim(line).substr(kPrefix.size());
  std::string_view trimmed = platform::Trim(rest);
  if (rest.size() == trimmed.size() && !rest.empty()) return false;
  expr = trimmed;
  return true;
}

// "//" and "+build" followed by a blank or nothing: the text after it.
bool splitPlusBuild(std::string_view line, std::string_view& expr) {
  if (!line.starts_with("//")) return false;
  line = platform::Trim(line.substr(2));
  if (!line.starts_with("+build")) return false;
  std::string_view rest = line.substr(6);
  std::string_view trimmed = platform::Trim(rest);
  if (rest.size() == trimmed.size() && !rest.empty()) return false;
  expr = trimmed;
  return true;
}

using Node = Constraint::Node;

// One `// +build` line: blank-separated alternatives of comma-separated
// terms, each optionally negated; a malformed term is the tag "ignore".
std::vector<Node> plusBuildExpression(std::string_view text) {
  // `linux,arm64 darwin,!arm64` becomes linux, arm64, And, darwin, arm64, Not, And, Or: each
  // operator is written after its operands.
  std::vector<Node> out;
  bool anyClause = false;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isSpaceByte(text[i])) ++i;
    if (i >= text.size()) break;
    size_t end = i;
    while (end < text.size() && !isSpaceByte(text[end])) ++end;
    std::string_view clause = text.substr(i, end - i);
    i = end;
    bool anyTerm = false;
    size_t start = 0;
    while (true) {
      size_t comma = clause.find(',', start);
      std::string_view lit = clause.substr(start, comma == std::string_view::npos ? std::string_view::npos
                                                                                  : comma - start);
      // These become a plain `ignore` without a Not, whereas `!a-b` below becomes a negated
      // `ignore`, which holds for the release targets.
      if (lit.starts_with("!!") || lit == "!") {
        out.push_back({Node::Tag, "ignore"});
      } else {
        bool neg = lit.starts_with("!");
        if (neg) lit.remove_prefix(1);
        out.push_back({Node::Tag, validTag(lit) ? std::string(lit) : "ignore"});
        if (neg) out.push_back({Node::Not, ""});
      }
      if (anyTerm) out.push_back({Node::And, ""});
      anyTerm = true;
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
    if (anyClause) out.push_back({Node::Or, ""});
    anyClause = true;
  }
  // `// +build` with no terms still yields an expression, one that holds for none of the release
  // targets; evaluate would take an empty list as true.
  if (!anyClause) out.push_back({Node::Tag, "ignore"});
  return out;
}

// Expects well-formed postfix: Not needs one value on the stack, And and Or need two, and back()
// on an empty vector is undefined. plusBuildExpression and ParseExpression both write an operator
// only after its operands.
bool evaluate(const std::vector<Node>& expr, const BuildTarget& target) {
  std::vector<bool> stack;
  for (const Node& n : expr) {
    switch (n.kind) {
      case Node::Tag:
        stack.push_back(target.matchTag(n.tag));
        break;
      case Node::Not:
        stack.back() = !stack.back();
        break;
      case Node::And:
      case Node::Or: {
        bool b = stack.back();
        stack.pop_back();
        stack.back() = n.kind == Node::And ? (stack.back() && b) : (stack.back() || b);
        break;
      }
    }
  }
  return stack.empty() || stack.back();
}

}  // namespace

const std::vector<BuildTarget>& BuildTarget::releaseTargets() {
  static const std::vector<BuildTarget> targets = {
      {"linux", "amd64"}, {"linux", "arm64"}, {"darwin", "amd64"}, {"darwin", "arm64"}};
  return targets;
}

bool BuildTarget::matchTag(std::string_view tag) const {
  if (tag == goos || tag == goarch || tag == "gc" || tag == "unix") return true;
  if (goarch == "amd64" && tag == "amd64.v1") return true;
  if (goarch == "arm64" && tag == "arm64.v8.0") return true;
  if (tag.starts_with("go1.")) {
    std::string_view minor = tag.substr(4);
    // At most three digits keep n below 1000, far from int overflow. A leading zero is refused, so
    // `go1.0` and `go1.01` do not hold.
    if (minor.empty() || minor.size() > 3 || minor[0] == '0') return false;
    int n = 0;
    for (char c : minor) {
      if (c < '0' || c > '9') return false;
      n = n * 10 + (c - '0');
    }
    return n >= 1 && n <= kNewestGoMinor;
  }
  return false;
}

bool matchFileName(std::string_view base, const BuildTarget& target) {
  // Only parts after the first underscore count: `linux_amd64.go` is restricted to amd64, not to
  // linux, and `main_linux.pb.go` is cut to `main_linux`.
  std::string_view name = base.substr(0, base.find('.'));
  size_t underscore = name.find('_');
  if (underscore == std::string_view::npos) return true;
  std::vector<std::string_view> parts;
  for (size_t i = underscore;;) {
    size_t next = name.find('_', i + 1);
    parts.push_back(name.substr(i + 1, next == std::string_view::npos ? std::string_view::npos : next - i - 1));
    if (next == std::string_view::npos) break;
    i = next;
  }
  // `linux_test.go` has no parts left after this and so builds everywhere.
  if (!parts.empty() && parts.back() == "test") parts.pop_back();
  size_t n = parts.size();
  // A pair must be system, then architecture; `main_amd64_linux.go` is not one, so only its last
  // part decides below. The size test comes first because n - 2 would wrap around for a smaller n.
  if (n >= 2 && contains(kKnownOS, parts[n - 2]) && contains(kKnownArch, parts[n - 1])) {
    return target.matchTag(parts[n - 2]) && target.matchTag(parts[n - 1]);
  }
  if (n >= 1 && (contains(kKnownOS, parts[n - 1]) || contains(kKnownArch, parts[n - 1]))) {
    return target.matchTag(parts[n - 1]);
  }
  return true;
}

// `linux || darwin && amd64` becomes linux, darwin, amd64, And, Or: the pending `||` binds less
// tightly than `&&`, so it stays on the operator stack until the end.
Result<Constraint> Constraint::ParseExpression(std::string_view s) {
  // Operator precedence parsing into postfix order: "!" binds tightest,
  // then "&&", then "||"; parentheses group. The operator stack is a
  // vector, so nesting depth costs memory only.
  enum Op : char { kNot = '!', kAnd = '&', kOr = '|', kParen = '(' };
  auto prec = [](char op) { return op == kNot ? 3 : op == kAnd ? 2 : op == kOr ? 1 : 0; };
  std::vector<Node> out;
  std::vector<char> ops;
  auto emit = [&out](char op) {
    out.push_back({op == kNot ? Node::Not : op == kAnd ? Node::And : Node::Or, ""});
  };
  auto syntax = [](size_t pos, std::string_view what) {
    return Error::New(std::string(what) + " at offset " + std::to_string(pos));
  };
  // True where an operand must begin. A tag clears it and a binary operator sets it again; `!` and
  // `(` leave it set, and `)` leaves it clear.
  bool wantOperand = true;
  size_t pos = 0;
  while (true) {
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
    if (pos >= s.size()) break;
    size_t at = pos;
    char c = s[pos];
    std::string_view tok;
    bool isTag = false;
    if (c == '(' || c == ')' || c == '!') {
      tok = s.substr(pos++, 1);
    } else if (c == '&' || c == '|') {
      if (pos + 1 >= s.size() || s[pos + 1] != c) return syntax(at, std::string("invalid syntax at ") + c);
      tok = s.substr(pos, 2);
      pos += 2;
    } else {
      size_t n = tagLength(s.substr(pos));
      if (n == 0) {
        platform::DecodedRune r = platform::DecodeRune(s.substr(pos));
        return syntax(at, "invalid syntax at " + platform::EncodeRune(r.rune));
      }
      tok = s.substr(pos, n);
      pos += n;
      isTag = true;
    }
    if (wantOperand) {
      if (isTag) {
        out.push_back({Node::Tag, std::string(tok)});
        wantOperand = false;
      } else if (tok == "!") {
        ops.push_back(kNot);
      } else if (tok == "(") {
        ops.push_back(kParen);
      } else {
        return syntax(at, "unexpected token " + std::string(tok));
      }
      continue;
    }
    if (tok == "&&" || tok == "||") {
      char op = tok == "&&" ? kAnd : kOr;
      // `>=` groups equal operators from the left and also flushes a pending `!`: `!linux &&
      // arm64` gives linux, Not, arm64, And. An open parenthesis stops the loop, so operators
      // outside a group wait for it to close.
      while (!ops.empty() && ops.back() != kParen && prec(ops.back()) >= prec(op)) {
        emit(ops.back());
        ops.pop_back();
      }
      ops.push_back(op);
      wantOperand = true;
    } else if (tok == ")") {
      while (!ops.empty() && ops.back() != kParen) {
        emit(ops.back());
        ops.pop_back();
      }
      if (ops.empty()) return syntax(at, "unexpected token )");
      // Drops the `(` itself; a `!` before the group stays pending and is emitted after the whole
      // group.
      ops.pop_back();
    } else {
      return syntax(at, "unexpected token " + std::string(tok));
    }
  }
  if (wantOperand) return syntax(pos, "unexpected end of expression");
  while (!ops.empty()) {
    if (ops.back() == kParen) return syntax(pos, "missing )");
    emit(ops.back());
    ops.pop_back();
  }
  Constraint c;
  c.all_.push_back(std::move(out));
  return c;
}

Result<Constraint> Constraint::FromSource(std::string_view content) {
  if (content.starts_with("\xEF\xBB\xBF")) content.remove_prefix(3);
  // The header is the leading run of blank lines and comments. `// +build`
  // lines count only up to its last blank line; one `//go:build` line
  // anywhere in it wins over them.
  size_t end = 0;
  // Set by the first nonblank line that does not start with `//`. From then on `end` no longer
  // moves, so a `// +build` line after a block comment is not read, though a `//go:build` line
  // there still is.
  bool ended = false;
  bool inSlashStar = false;
  std::string_view goBuild;
  bool sawGoBuild = false;
  size_t p = 0;
  while (p < content.size()) {
    size_t nl = content.find('\n', p);
    std::string_view line = content.substr(p, nl == std::string_view::npos ? std::string_view::npos : nl - p);
    p = nl == std::string_view::npos ? content.size() : nl + 1;
    line = platform::Trim(line);
    if (line.empty() && !ended) {
      end = p;
      continue;
    }
    if (!line.starts_with("//")) ended = true;
    std::string_view expr;
    if (!inSlashStar && splitGoBuild(line, expr)) {
      if (sawGoBuild) return Error::New("multiple //go:build comments");
      sawGoBuild = true;
      goBuild = expr;
    }
    bool stop = false;
    while (!line.empty()) {
      if (inSlashStar) {
        size_t close = line.find("*/");
        if (close == std::string_view::npos) break;
        inSlashStar = false;
        line = platform::Trim(line.substr(close + 2));
        continue;
      }
      if (line.starts_with("//")) break;
      if (line.starts_with("/*")) {
        inSlashStar = true;
        line = platform::Trim(line.substr(2));
        continue;
      }
      stop = true;  // text that is not a comment
      break;
    }
    if (stop) break;
  }

  if (sawGoBuild) {
    // goBuild is a view into `content`, but the nodes copy their tags, so the result does not
    // depend on the source text staying alive.
    Result<Constraint> c = ParseExpression(goBuild);
    if (!c.ok()) return Error::Wrap("parsing //go:build line: ", c.error());
    return c;
  }
  Constraint c;
  for (std::string_view line : platform::Split(content.substr(0, end), '\n')) {
    line = platform::Trim(line);
    std::string_view expr;
    if (line.starts_with("//") && line.find("+build") != std::string_view::npos && splitPlusBuild(line, expr)) {
      // Each line is an expression of its own, and matches requires them all: `linux darwin` and
      // `amd64` on two lines admit linux/amd64 and darwin/amd64.
      c.all_.push_back(plusBuildExpression(expr));
    }
  }
  return c;
}

bool Constraint::matches(const BuildTarget& target) const {
  for (const std::vector<Node>& expr : all_) {
    if (!evaluate(expr, target)) return false;
  }
  return true;
}

bool fileMatches(std::string_view base, const Constraint& c, const BuildTarget& target) {
  return matchFileName(base, target) && c.matches(target);
}

}  // namespace vestak::goproject
