/*
 * Judges from the text of a Nix file whether four pieces of setup are present, missing or in need
 * of a manual look, without evaluating any Nix. The text becomes a flat token list, from which the
 * `outputs` body, then one scope, then its attributes are cut out and compared with fixed
 * expressions. The helpers accept a narrow set of forms and give an empty optional or a failed
 * result for others, which ends as NeedsVerification instead of a guess. Comparisons use tokens
 * joined by single spaces, so layout and comments in the source make no difference.
 */
#include "internal/managed/nix_inspection.hpp"

#include <cstring>

namespace vestak::managed {

namespace {

// String literals become markers that begin with a NUL byte, so their content cannot pass for a
// keyword or an operator. This constant must come first, as the next two are built from it. The
// system name keeps a marker of its own because a condition below is compared with it.
const std::string kNul(1, '\0');
const std::string kInterpolated = kNul + "${}";
const std::string kX86Linux = kNul + "x86_64-linux";

constexpr std::string_view kDefaultCause = "Nix composition is outside the supported literal forms";
// Written as joined tokens, with a space on both sides of each operator: `pkgs;` in a source file
// appears here as `pkgs ;`. An edit that drops such a space would stop the match.
constexpr std::string_view kLoader = "import ./nix/loader.nix { inherit pkgs ; }";
constexpr std::string_view kHook = "import ./nix/hooks.nix { inherit pkgs ; }";
constexpr std::string_view kAndroid = "import ./nix/shells/go-ebitengine-android.nix { inherit pkgs ; }";
constexpr std::string_view kBlender = "( import ./nix/lib/blender.nix { inherit pkgs ; } ) .extension";

bool isSpaceByte(unsigned char c) { return (c >= 9 && c <= 13) || c == ' ' || c == 0x85 || c == 0xA0; }
// `strchr` also finds the terminating NUL of its list, so a NUL byte has to be excluded
// separately.
bool isOperator(char c) { return std::strchr("{}[]();=:+", c) != nullptr && c != '\0'; }
bool isOpener(const std::string& t) { return t == "{" || t == "[" || t == "("; }
bool isCloser(const std::string& t) { return t == "}" || t == "]" || t == ")"; }
std::string closerOf(const std::string& t) { return t == "{" ? "}" : t == "[" ? "]" : ")"; }

// Takes the half-open range from `from` to `to`, cut at the end of the list; an empty or reversed
// range gives an empty list.
nixTokens slice(const nixTokens& t, size_t from, size_t to) {
  if (from >= to || from >= t.size()) return {};
  return nixTokens(t.begin() + from, t.begin() + std::min(to, t.size()));
}

// Refuses string markers, interpolated names and operators, so malformed input cannot be taken for
// an attribute. Dots are allowed just where a path such as `packages.x86_64-linux` may stand on
// the left.
bool validName(const std::string& name, bool allowDots) {
  if (name.empty() || name.find('$') != std::string::npos || name.find('\0') != std::string::npos) return false;
  if (!allowDots && name.find('.') != std::string::npos) return false;
  return !(name.size() == 1 && isOperator(name[0])) && name != "++";
}

managedSetupInspection state(managedSetupState s, std::string cause = "") { return {s, std::move(cause)}; }

}  // namespace

std::string joinNixTokens(const nixTokens& tokens) {
  std::string out;
  for (size_t i = 0; i < tokens.size(); ++i) out += (i ? " " : "") + tokens[i];
  return out;
}

// Finds the position just after the string that opens at `pos`, stepping over escapes and calling
// itself for strings inside `${...}`. For `"a${x}"` at position 0 the interpolation runs from 2 to
// 5, the closing quote is at 6, and the result is 7 with `interpolated` set. Unclosed text and
// nesting deeper than 64 leave `ok` unset.
nixStringEnd managedNixStringEnd(std::string_view text, size_t pos, int depth) {
  nixStringEnd out;
  if (depth > 64) return out;
  const bool indented = text.compare(pos, 2, "''") == 0;
  size_t i = pos + (indented ? 2 : 1);
  while (true) {
    // Must come before the comparisons: a backslash as the last byte moves `i` beyond the end,
    // where `compare` would throw.
    if (i >= text.size()) return out;
    if (!indented && text[i] == '\\') {
      i += 2;
      continue;
    }
    // These escapes begin with the same two quotes that close the string, so they have to be tried
    // before the closing test. Skipping three bytes of `''${` lands on the brace, which is then
    // ordinary text and opens no interpolation.
    if (indented && (text.compare(i, 4, "''${") == 0 || text.compare(i, 3, "'''") == 0 ||
                     text.compare(i, 3, "''\\") == 0)) {
      i += 3;
      continue;
    }
    if (indented ? text.compare(i, 2, "''") == 0 : text[i] == '"') {
      out.end = i + (indented ? 2 : 1);
      out.ok = true;
      return out;
    }
    if (text.compare(i, 2, "${") == 0) {
      int braces = 1;
      i += 2;
      while (braces > 0) {
        if (i >= text.size()) return out;
        // A nested string is skipped whole, so braces inside it do not disturb the count.
        if (text[i] == '"' || text.compare(i, 2, "''") == 0) {
          nixStringEnd nested = managedNixStringEnd(text, i, depth + 1);
          if (!nested.ok) return out;
          i = nested.end;
          continue;
        }
        if (text[i] == '#' || text.compare(i, 2, "/*") == 0) return out;
        if (text[i] == '{') ++braces;
        if (text[i] == '}') --braces;
        ++i;
      }
      out.interpolated = true;
      continue;
    }
    ++i;
  }
}

// Gives the index of the token that closes the group at `open`, or -1 when there is no opener
// there, the kinds do not match, or the group stays open. For `{ [ ] }` from 0, the inner pair is
// pushed and popped and the answer is 3.
long managedNixEnd(const nixTokens& tokens, size_t open) {
  if (open >= tokens.size() || !isOpener(tokens[open])) return -1;
  std::vector<std::string> stack = {closerOf(tokens[open])};
  for (size_t i = open + 1; i < tokens.size(); ++i) {
    if (isOpener(tokens[i])) {
      stack.push_back(closerOf(tokens[i]));
    } else if (isCloser(tokens[i])) {
      if (tokens[i] != stack.back()) return -1;
      stack.pop_back();
      if (stack.empty()) return static_cast<long>(i);
    }
  }
  return -1;
}

// Splits the text into tokens, dropping blanks and comments, and gives no result for an unclosed
// string or comment or for unbalanced brackets.
std::optional<nixTokens> managedNixTokens(std::string_view text) {
  nixTokens tokens;
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (isSpaceByte(c)) {
      ++i;
    } else if (c == '#') {
      size_t nl = text.find('\n', i);
      i = nl == std::string_view::npos ? text.size() : nl;
    } else if (text.compare(i, 2, "/*") == 0) {
      size_t close = text.find("*/", i + 2);
      if (close == std::string_view::npos) return std::nullopt;
      i = close + 2;
    } else if (c == '"' || text.compare(i, 2, "''") == 0) {
      nixStringEnd end = managedNixStringEnd(text, i, 0);
      if (!end.ok) return std::nullopt;
      // Only this exact double-quoted spelling keeps its meaning; the same text between pairs of
      // single quotes becomes a plain marker.
      if (text.substr(i, end.end - i) == "\"x86_64-linux\"") {
        tokens.push_back(kX86Linux);
      } else {
        tokens.push_back(end.interpolated ? kInterpolated : kNul);
      }
      i = end.end;
    } else if (text.compare(i, 2, "${") == 0) {
      // Outside a string, `${` is stored as a plain brace so that it balances with its closer.
      // `${package.pname}` therefore becomes `{ package.pname }`, the form expected in
      // managedNixOutputAttrs.
      tokens.push_back("{");
      i += 2;
    } else if (text.compare(i, 2, "++") == 0) {
      tokens.push_back("++");
      i += 2;
    } else if (isOperator(static_cast<char>(c))) {
      tokens.push_back(std::string(1, static_cast<char>(c)));
      ++i;
    } else {
      // The branches above have dealt with each byte that stops this loop, so at least one byte is
      // taken and the scan moves on. Characters outside the operator list stay in words, which
      // keeps `//` and `&&` whole, while `==` turns into two `=` tokens.
      size_t start = i;
      while (i < text.size()) {
        unsigned char d = static_cast<unsigned char>(text[i]);
        if (isSpaceByte(d) || isOperator(static_cast<char>(d)) || d == '"' || d == '#' ||
            text.compare(i, 2, "${") == 0) {
          break;
        }
        ++i;
      }
      tokens.push_back(std::string(text.substr(start, i - start)));
    }
  }
  // A closer met at this level has no opener. After a matched group the index jumps to its end,
  // since managedNixEnd has already checked the inside.
  for (size_t k = 0; k < tokens.size(); ++k) {
    if (isCloser(tokens[k])) return std::nullopt;
    if (isOpener(tokens[k])) {
      long end = managedNixEnd(tokens, k);
      if (end < 0) return std::nullopt;
      k = static_cast<size_t>(end);
    }
  }
  return tokens;
}

// Collects one value up to the semicolon that ends it, skipping bracketed groups whole so that
// semicolons inside them do not count. In `with pkgs ; [ a ] ;` the semicolon at 2 belongs to
// `with`, the list runs from 3 to 5, and the value ends at 6.
nixValue managedNixValue(const nixTokens& tokens, size_t start) {
  nixValue out;
  size_t j = start;
  while (j < tokens.size()) {
    const std::string& t = tokens[j];
    if (isOpener(t)) {
      long end = managedNixEnd(tokens, j);
      if (end < 0) return out;
      j = static_cast<size_t>(end) + 1;
      continue;
    }
    if (t == ";" && !(j == start + 2 && tokens[start] == "with")) {
      out.tokens = slice(tokens, start, j);
      out.semicolon = j;
      out.ok = true;
      return out;
    }
    // A bare `let` has semicolons of its own, so the end of the value could not be told; inside
    // brackets it does no harm.
    if (t == "let" || t == "inherit") return out;
    ++j;
  }
  return out;
}

// Accepts only a run of `name = value ;` with undotted, distinct names. One `inherit`, dotted path
// or repeated name rejects the set as a whole, while an empty list gives an empty map.
std::optional<nixAttrs> managedNixAttrs(const nixTokens& tokens) {
  nixAttrs out;
  size_t i = 0;
  while (i < tokens.size()) {
    const std::string& name = tokens[i];
    if (i + 1 >= tokens.size() || tokens[i + 1] != "=" || !validName(name, false) || out.count(name)) {
      return std::nullopt;
    }
    nixValue v = managedNixValue(tokens, i + 2);
    if (!v.ok) return std::nullopt;
    out.emplace(name, std::move(v.tokens));
    i = v.semicolon + 1;
  }
  return out;
}

// Returns what follows the matching `in`, or the tokens unchanged when they do not start with
// `let`. The bindings are dropped without being examined.
std::optional<nixTokens> managedNixLetBody(const nixTokens& tokens) {
  if (tokens.empty() || tokens[0] != "let") return tokens;
  for (size_t i = 1; i < tokens.size(); ++i) {
    if (isOpener(tokens[i])) {
      long end = managedNixEnd(tokens, i);
      if (end < 0) return std::nullopt;
      i = static_cast<size_t>(end);
      continue;
    }
    if (tokens[i] == "in") return slice(tokens, i + 1, tokens.size());
    // A second `let` at this level would bring its own `in`, which could be taken for the outer
    // one.
    if (tokens[i] == "let") return std::nullopt;
  }
  return std::nullopt;
}

// Expects the file to be a single attribute set and returns the inside of the set that its
// `outputs` function yields. Other attributes must still parse, because their ends are needed to
// find the next one.
std::optional<nixTokens> managedNixOutputs(const nixTokens& tokens) {
  if (tokens.empty() || tokens[0] != "{" || managedNixEnd(tokens, 0) != static_cast<long>(tokens.size()) - 1) {
    return std::nullopt;
  }
  const nixTokens inner = slice(tokens, 1, tokens.size() - 1);
  std::optional<nixTokens> outputs;
  size_t i = 0;
  while (i < inner.size()) {
    const std::string& name = inner[i];
    if (!validName(name, true) || inner.size() - i < 3 || inner[i + 1] != "=") return std::nullopt;
    if (name != "outputs") {
      nixValue v = managedNixValue(inner, i + 2);
      if (!v.ok) return std::nullopt;
      i = v.semicolon + 1;
      continue;
    }
    if (outputs || inner[i + 2] != "{") return std::nullopt;
    long pattern = managedNixEnd(inner, i + 2);
    if (pattern < 0 || static_cast<size_t>(pattern) + 1 >= inner.size() || inner[pattern + 1] != ":") {
      return std::nullopt;
    }
    // The body still runs to the end of the file's set, later attributes included; managedNixValue
    // then finds where it stops.
    std::optional<nixTokens> body = managedNixLetBody(slice(inner, pattern + 2, inner.size()));
    if (!body) return std::nullopt;
    nixValue v = managedNixValue(*body, 0);
    if (!v.ok || v.tokens.empty() || v.tokens[0] != "{" ||
        managedNixEnd(v.tokens, 0) != static_cast<long>(v.tokens.size()) - 1) {
      return std::nullopt;
    }
    outputs = slice(v.tokens, 1, v.tokens.size() - 1);
    // The body is a tail of `inner`, so its positions are shifted by the difference in length.
    // With 40 inner tokens, a body of 25 and its semicolon at 20, scanning resumes at 15 + 20 + 1
    // = 36.
    i = inner.size() - body->size() + v.semicolon + 1;
  }
  return outputs;
}

// Finds a scope written as `scope.x86_64-linux = value` or as `scope = forAllSystems ( system :
// body )`. An absent scope, a second match or any other function gives no result. The direct form
// is returned as it stands, while the function form first loses its leading `let`.
std::optional<nixTokens> managedNixScope(const nixTokens& outputs, std::string_view scope) {
  std::optional<nixTokens> found;
  const std::string perSystem = std::string(scope) + ".x86_64-linux";
  size_t i = 0;
  while (i < outputs.size()) {
    const std::string& name = outputs[i];
    if (!validName(name, true) || outputs.size() - i < 3 || outputs[i + 1] != "=") return std::nullopt;
    nixValue v = managedNixValue(outputs, i + 2);
    if (!v.ok || v.tokens.empty()) return std::nullopt;
    i = v.semicolon + 1;
    if (name != scope && name != perSystem) continue;
    if (found) return std::nullopt;
    if (name == perSystem) {
      found = v.tokens;
      continue;
    }
    const nixTokens& t = v.tokens;
    if (t.size() < 5 || t[0] != "forAllSystems" || t[1] != "(" || t[2] != "system" || t[3] != ":" ||
        managedNixEnd(t, 1) != static_cast<long>(t.size()) - 1) {
      return std::nullopt;
    }
    std::optional<nixTokens> body = managedNixLetBody(slice(t, 4, t.size() - 1));
    if (!body) return std::nullopt;
    found = *body;
  }
  return found;
}

// Answers 2 to keep the guarded attributes, 1 to leave them out and 0 when the condition is not
// understood. Whether a file exists cannot be told from tokens, so such a condition is accepted
// only if its set holds exactly the one expected declaration.
int managedNixOptionalAttrs(const nixTokens& condition, const nixAttrs& attrs) {
  const std::string cond = joinNixTokens(condition);
  if (cond == "true") return 2;
  if (cond == "false") return 1;
  auto only = [&](const char* name, std::string_view expected) {
    return attrs.size() == 1 && attrs.begin()->first == name && joinNixTokens(attrs.begin()->second) == expected ? 2
                                                                                                                : 0;
  };
  if (cond == "builtins.pathExists ./nix/lib/blender.nix") return only("blender-agent-bridge-extension", kBlender);
  // Compared token by token because the system name is a NUL-led marker; `==` appears as the two
  // tokens it was split into.
  const nixTokens android = {"system", "=", "=", kX86Linux, "&&", "builtins.pathExists",
                             "./nix/shells/go-ebitengine-android.nix"};
  if (condition == android) return only("android", kAndroid);
  return 0;
}

// Reads attribute sets joined by `//`, each optionally guarded by `pkgs.lib.optionalAttrs (
// condition )`, and merges them into one map. Any other operand or a trailing `//` gives no
// result.
std::optional<nixAttrs> managedNixOutputAttrs(const nixTokens& value) {
  if (value.empty()) return std::nullopt;
  nixAttrs out;
  size_t i = 0;
  while (true) {
    std::optional<nixTokens> condition;
    if (i < value.size() && value[i] == "pkgs.lib.optionalAttrs") {
      if (i + 1 >= value.size() || value[i + 1] != "(") return std::nullopt;
      long close = managedNixEnd(value, i + 1);
      if (close < 0) return std::nullopt;
      condition = slice(value, i + 2, close);
      if (condition->empty()) return std::nullopt;
      i = static_cast<size_t>(close) + 1;
    }
    if (i >= value.size() || value[i] != "{") return std::nullopt;
    long end = managedNixEnd(value, i);
    if (end < 0) return std::nullopt;
    const nixTokens set = slice(value, i, end + 1);
    const std::string cond = condition ? joinNixTokens(*condition) : "";
    bool packageGuard =
        cond == "builtins.pathExists ./nix/package.nix && pkgs.lib.meta.availableOn pkgs.stdenv.hostPlatform package" ||
        cond == "builtins.pathExists ./nix/package.nix";
    // This known package set is stepped over and adds nothing to the map. Its computed name would
    // make managedNixAttrs reject it, and the whole scope with it.
    if (!(packageGuard && joinNixTokens(set) == "{ { package.pname } = package ; default = package ; }")) {
      std::optional<nixAttrs> attrs = managedNixAttrs(slice(value, i + 1, end));
      if (!attrs) return std::nullopt;
      int keep = condition ? managedNixOptionalAttrs(*condition, *attrs) : 2;
      if (keep == 0) return std::nullopt;
      if (keep == 2) {
        for (auto& [name, v] : *attrs) {
          // In Nix the right-hand set would win for a repeated name; here the repetition makes the
          // result undecided.
          if (!out.emplace(name, v).second) return std::nullopt;
        }
      }
    }
    i = static_cast<size_t>(end) + 1;
    if (i == value.size()) return out;
    if (value[i] != "//" || i + 1 >= value.size()) return std::nullopt;
    ++i;
  }
}

// A plain list counts as Missing, and the loader expression alone or at the end of a `++` chain as
// Present. A leading `with pkgs ;` is ignored.
managedSetupInspection inspectManagedNixPackages(const nixTokens& value) {
  if (value.empty()) return state(managedSetupState::Missing, "no packages attribute");
  nixTokens v = value;
  if (v.size() > 2 && v[0] == "with" && v[1] == "pkgs" && v[2] == ";") v.erase(v.begin(), v.begin() + 3);
  if (joinNixTokens(v) == kLoader) return state(managedSetupState::Present);
  if (!v.empty() && v[0] == "[") {
    long end = managedNixEnd(v, 0);
    if (end >= 0) {
      if (end == static_cast<long>(v.size()) - 1) return state(managedSetupState::Missing);
      size_t j = static_cast<size_t>(end) + 1;
      // Tests whether all that remains is the loader, and otherwise skips one bracketed group. In
      // `[ a ] ++ ( x ) ++ import ./nix/loader.nix { inherit pkgs; }` the first remainder starts
      // with `( x )` and fails, and the second matches. A loader followed by more operands falls
      // through to manual inspection.
      while (j < v.size() && v[j] == "++") {
        std::string rest = joinNixTokens(slice(v, j + 1, v.size()));
        if (rest == kLoader || rest == "( " + std::string(kLoader) + " )") return state(managedSetupState::Present);
        if (j + 1 >= v.size() || (v[j + 1] != "(" && v[j + 1] != "[")) break;
        long group = managedNixEnd(v, j + 1);
        if (group < 0) break;
        j = static_cast<size_t>(group) + 1;
      }
    }
  }
  return state(managedSetupState::NeedsVerification,
               "the package expression or its pkgs/Go overrides need manual inspection");
}

managedSetupInspection inspectManagedNixHook(const nixTokens& value) {
  if (value.empty()) return state(managedSetupState::Missing);
  // A lone string without interpolation cannot import the hook, so it is Missing. An interpolated
  // one might, and goes on to the checks below.
  if (value.size() == 1 && !value[0].empty() && value[0][0] == '\0' && value[0] != kInterpolated) {
    return state(managedSetupState::Missing, "literal custom hook");
  }
  const std::string joined = joinNixTokens(value);
  const std::string wrapped = "( " + std::string(kHook) + " )";
  if (joined == kHook || joined == wrapped) return state(managedSetupState::Present);
  // The hook must come first; whatever is added after it is accepted unread. Custom text placed in
  // front ends in manual inspection.
  if (joined.starts_with(wrapped + " + ")) return state(managedSetupState::Present);
  return state(managedSetupState::NeedsVerification,
               "shellHook composition or its pkgs/Go overrides need manual inspection, with custom hooks last");
}

managedSetupInspection inspectManagedNixOutput(const nixTokens& outputs, std::string_view scope,
                                               std::string_view name, std::string_view expected) {
  std::optional<nixTokens> value = managedNixScope(outputs, scope);
  std::optional<nixAttrs> attrs = value ? managedNixOutputAttrs(*value) : std::nullopt;
  // An unreadable scope and an absent one look alike here, so both ask for verification. Missing
  // is reported only when the scope was read in full and lacks the name.
  if (!attrs) {
    return state(managedSetupState::NeedsVerification, "the per-system " + std::string(scope) +
                                                           " composition needs manual inspection for " +
                                                           std::string(name));
  }
  auto it = attrs->find(std::string(name));
  if (it == attrs->end()) return state(managedSetupState::Missing);
  if (joinNixTokens(it->second) == expected) return state(managedSetupState::Present);
  return state(managedSetupState::NeedsVerification,
               "the existing " + std::string(name) + " declaration needs manual verification, not another attribute");
}

managedNixInspection inspectManagedNix(std::string_view content) {
  // All four answers start undecided, so each early return below leaves a valid result.
  const managedSetupInspection fallback = state(managedSetupState::NeedsVerification, std::string(kDefaultCause));
  managedNixInspection out{fallback, fallback, fallback, fallback};
  std::optional<nixTokens> tokens = managedNixTokens(content);
  if (!tokens) return out;
  std::optional<nixTokens> outputs = managedNixOutputs(*tokens);
  if (!outputs) return out;
  std::optional<nixTokens> shells = managedNixScope(*outputs, "devShells");
  std::optional<nixAttrs> attrs = shells ? managedNixOutputAttrs(*shells) : std::nullopt;
  if (attrs && attrs->count("default")) {
    const nixTokens& v = attrs->at("default");
    // Only a direct `pkgs.mkShell { ... }` with nothing after the set is opened; for any other
    // default shell, packages and hook keep the fallback.
    if (v.size() > 2 && v[0] == "pkgs.mkShell" && v[1] == "{" &&
        managedNixEnd(v, 1) == static_cast<long>(v.size()) - 1) {
      std::optional<nixAttrs> shell = managedNixAttrs(slice(v, 2, v.size() - 1));
      if (shell) {
        // An absent attribute is passed on as an empty list, which both inspectors read as
        // Missing.
        out.packages = inspectManagedNixPackages(shell->count("packages") ? shell->at("packages") : nixTokens{});
        out.hook = inspectManagedNixHook(shell->count("shellHook") ? shell->at("shellHook") : nixTokens{});
      }
    }
  }
  // These two need just the outputs, so they are answered even when the default shell could not be
  // read.
  out.android = inspectManagedNixOutput(*outputs, "devShells", "android", kAndroid);
  out.blender = inspectManagedNixOutput(*outputs, "packages", "blender-agent-bridge-extension", kBlender);
  return out;
}

}  // namespace vestak::managed
