/*
 * Reads an icon into a small node tree with expat and writes a new svg element from that tree, so
 * markup reaches the output only through the writing rules. SanitizeInlineSVG drives it: it checks
 * the input, lets parseInlineSVGTree build the tree and collect the declared ids, derives a prefix
 * from the bytes and hands all three to writeSanitizedNode. The same prefix goes on ids, fragment
 * links, url() references and style selectors, which keeps a declaration and its uses in step.
 * Errors raised inside the expat callbacks wait in treeBuilder until the parser has returned.
 */
#include "internal/social/svg_sanitizer.hpp"

#include <charconv>
#include <cmath>
#include <optional>

#include <expat.h>
#include <fmt/format.h>
#include <openssl/sha.h>

#include "internal/platform/text.hpp"
#include "internal/social/card_drawing.hpp"
#include "internal/social/stylesheet_scanner.hpp"
#include "internal/social/tables.hpp"

namespace vestak::social {

namespace {

// Bounds the recursion of sanitizeStyleSheet. The outermost sheet is depth 0, so a block at depth
// 33 comes back empty, and the at-rule around it is then dropped as empty too.
constexpr int kMaxStyleNesting = 32;

// Expects a lower-case name, hence "foreignobject". A match costs the element its whole subtree,
// not just its tags.
bool isRemovedElement(const std::string& lower) {
  for (const char* n : {"audio", "embed", "video", "iframe", "object", "script", "foreignobject"}) {
    if (lower == n) return true;
  }
  return false;
}

// An animation element that sets an event handler attribute (`onload`,
// `xlink:onclick`, ...): it would bring back what the attribute rules drop.
bool animatesEventHandler(const std::string& lower, const std::vector<svgAttr>& attrs) {
  if (lower != "set" && lower != "animate" && lower != "animatetransform" && lower != "animatemotion" &&
      lower != "animatecolor") {
    return false;
  }
  for (const svgAttr& a : attrs) {
    if (platform::LowerASCII(a.local) != "attributename") continue;
    std::string target = platform::LowerASCII(platform::TrimUnicodeSpace(a.value));
    // Cuts any prefix: " xlink:OnClick " has become "xlink:onclick" by now and leaves "onclick". A
    // name without a colon stays whole.
    target = target.substr(target.rfind(':') == std::string::npos ? 0 : target.rfind(':') + 1);
    if (target.starts_with("on")) return true;
  }
  return false;
}

bool isXMLBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool onlyBlank(std::string_view s) {
  for (char c : s) {
    if (!isXMLBlank(c)) return false;
  }
  return true;
}

// Cuts at the first colon, so "svg:rect" becomes "rect" whatever namespace the prefix is bound to.
std::string localPart(std::string_view qname) {
  size_t colon = qname.find(':');
  return std::string(colon == std::string_view::npos ? qname : qname.substr(colon + 1));
}

// The tree builder behind the expat callbacks.
struct treeBuilder {
  // Borrowed: parseInlineSVGTree creates the parser and frees it.
  XML_Parser parser = nullptr;
  std::optional<svgNode> root;
  // The open kept elements, root first. The pointers lead into root and into children vectors;
  // they stay valid because nodes are added only to the innermost open element, so no vector
  // holding an open element grows. The builder must not be moved while parsing, since the first
  // pointer refers to its own root.
  std::vector<svgNode*> stack;
  // The prefix declarations of each open element, with an entry even for removed elements and
  // links, because end() pops one for every closing tag.
  std::vector<std::vector<std::pair<std::string, std::string>>> scopes;
  // The trimmed ids of kept elements, without the prefix; namespaceCSSSelectorIDs renames just
  // these.
  svgIDSet ids;
  // Number of open elements inside a removed subtree, its top included; 0 means elements are being
  // kept.
  size_t removal = 0;
  size_t anchors = 0;
  // Text collected so far. Expat may deliver one run in several calls, so a node is made only at
  // the next tag or CDATA edge.
  std::string pending;
  Error failure;

  void fail(Error err) {
    // The first failure wins, since expat may still deliver a closing callback after the stop.
    // XML_FALSE makes the stop final.
    if (!failure) failure = std::move(err);
    XML_StopParser(parser, XML_FALSE);
  }

  std::string resolvePrefix(const std::string& prefix) const {
    if (prefix == "xmlns") return "xmlns";
    if (prefix == "xml") return "http://www.w3.org/XML/1998/namespace";
    // Searches from the innermost element outwards, so a redeclared prefix hides the outer one.
    for (auto scope = scopes.rbegin(); scope != scopes.rend(); ++scope) {
      for (const auto& [p, uri] : *scope) {
        if (p == prefix) return uri;
      }
    }
    // An unbound prefix stands for itself: an undeclared "xlink" yields "xlink", which
    // sanitizeElementAttrs still accepts for href.
    return prefix;
  }

  void flushText() {
    if (pending.empty()) return;
    std::string text = std::move(pending);
    // A moved-from string has no defined content, so it is emptied explicitly before more text is
    // appended.
    pending.clear();
    // Text in a removed subtree, outside the root or made of blanks alone makes no node; an
    // element holding just a space is later written as an empty tag.
    if (removal > 0 || stack.empty() || onlyBlank(text)) return;
    svgNode node;
    node.text = std::move(text);
    stack.back()->children.push_back(std::move(node));
  }

  void start(const XML_Char* name, const XML_Char** atts) {
    // Must come first: text before this tag belongs to the parent, ahead of the new element.
    flushText();
    std::vector<std::pair<std::string, std::string>> scope;
    for (size_t i = 0; atts[i]; i += 2) {
      std::string_view an = atts[i];
      if (an.starts_with("xmlns:")) scope.emplace_back(std::string(an.substr(6)), atts[i + 1]);
    }
    // Pushed before any of the early returns below, to match the unconditional pop in end().
    scopes.push_back(std::move(scope));
    std::string local = localPart(name);
    std::string lower = platform::LowerASCII(local);
    if (removal > 0) {
      ++removal;
      return;
    }
    // A second top-level element can turn up when a link wraps the icon: in a link holding two svg
    // elements, the first becomes the root and the other is removed.
    if (isRemovedElement(lower) || (root && stack.empty())) {
      removal = 1;
      return;
    }
    // The stack counts the root as 1, so an element at level 129 fails. This also bounds the
    // recursion of writeSanitizedNode.
    if (stack.size() >= kMaxInlineSVGDepth) {
      fail(Error::New(fmt::format("inline SVG nests elements deeper than {} levels", kMaxInlineSVGDepth)));
      return;
    }
    // A link gets no node and no place on the stack, so its children join the element around it,
    // or supply the root when the link is outermost.
    if (lower == "a") {
      ++anchors;
      return;
    }
    svgNode node;
    node.name = local;
    for (size_t i = 0; atts[i]; i += 2) {
      std::string qn = atts[i];
      svgAttr a;
      size_t colon = qn.find(':');
      if (colon != std::string::npos) {
        a.ns = resolvePrefix(qn.substr(0, colon));
        a.local = qn.substr(colon + 1);
      } else {
        a.local = qn;
      }
      a.value = atts[i + 1];
      // Trimmed just as sanitizeAttrValue trims the written id; otherwise a selector lookup would
      // miss it.
      if (platform::EqualFoldASCII(a.local, "id")) {
        std::string id = std::string(platform::TrimUnicodeSpace(a.value));
        if (!id.empty()) ids.insert(id);
      }
      node.attrs.push_back(std::move(a));
    }
    if (!root) {
      if (lower != "svg") {
        fail(Error::New("inline SVG root element must be <" + std::string("svg") + ">, got <" + local + ">"));
        return;
      }
      root = std::move(node);
      // The address is taken after the move into root; the local node is gone when this call
      // returns.
      stack.push_back(&*root);
      return;
    }
    stack.back()->children.push_back(std::move(node));
    stack.push_back(&stack.back()->children.back());
  }

  void end(const XML_Char* name) {
    // Runs while the closing element is still on the stack, so its last text lands inside it.
    flushText();
    if (!scopes.empty()) scopes.pop_back();
    // Tested before the link case, because a link inside a removed subtree was counted in removal
    // and not in anchors.
    if (removal > 0) {
      --removal;
      return;
    }
    if (platform::LowerASCII(localPart(name)) == "a" && anchors > 0) {
      --anchors;
      return;
    }
    if (!stack.empty()) stack.pop_back();
  }
};

void XMLCALL onStart(void* ud, const XML_Char* name, const XML_Char** atts) {
  static_cast<treeBuilder*>(ud)->start(name, atts);
}
void XMLCALL onEnd(void* ud, const XML_Char* name) { static_cast<treeBuilder*>(ud)->end(name); }
void XMLCALL onText(void* ud, const XML_Char* s, int len) {
  static_cast<treeBuilder*>(ud)->pending.append(s, static_cast<size_t>(len));
}
// Set for both edges of a CDATA section, so its text and the text around it become separate nodes.
void XMLCALL onCdataEdge(void* ud) { static_cast<treeBuilder*>(ud)->flushText(); }
void XMLCALL onXMLDecl(void* ud, const XML_Char*, const XML_Char* encoding, int) {
  // The parser is created with a fixed UTF-8 encoding that overrides the declaration, so a
  // document naming another one would be misread. A declaration without an encoding passes as
  // null.
  if (encoding && !platform::EqualFoldASCII(encoding, "utf-8")) {
    auto* b = static_cast<treeBuilder*>(ud);
    b->fail(Error::New(fmt::format("parsing inline SVG: unsupported encoding {}", encoding)));
  }
}
void XMLCALL onEntityDecl(void* ud, const XML_Char* name, int, const XML_Char*, int, const XML_Char*,
                          const XML_Char*, const XML_Char*, const XML_Char*) {
  auto* b = static_cast<treeBuilder*>(ud);
  // Stops at the declaration itself, so entities defined through one another are never expanded.
  b->fail(Error::New(fmt::format("parsing inline SVG: entity declaration {} is not allowed", name)));
}
// Expat can skip an unknown entity instead of failing; stopping here keeps the text from losing a
// piece unnoticed.
void XMLCALL onSkippedEntity(void* ud, const XML_Char* name, int) {
  auto* b = static_cast<treeBuilder*>(ud);
  b->fail(Error::New(fmt::format("parsing inline SVG: undefined entity {}", name)));
}

bool matches(const RE2& re, std::string_view s) { return RE2::PartialMatch(s, re); }

// Every url() reference made local and prefixed; none when any of them
// points elsewhere.
std::optional<std::string> rewriteURLFragments(std::string_view value, std::string_view prefix) {
  const RE2& re = patterns().cssURL;
  std::string out;
  size_t pos = 0;
  re2::StringPiece groups[4];
  while (pos <= value.size() &&
         re.Match(re2::StringPiece(value.data(), value.size()), pos, value.size(), RE2::UNANCHORED, groups, 4)) {
    // The groups point into the value's own buffer, so the pointer difference is the offset of the
    // match.
    size_t at = static_cast<size_t>(groups[0].data() - value.data());
    out.append(value.substr(pos, at - pos));
    std::string ref;
    // Takes the first of the three groups that is not empty as the reference.
    for (int g = 1; g <= 3; ++g) {
      if (!groups[g].empty()) {
        ref = std::string(platform::TrimUnicodeSpace(std::string_view(groups[g].data(), groups[g].size())));
        break;
      }
    }
    // A lone "#" or a target outside the document refuses the whole value, and the caller drops
    // the attribute or declaration.
    if (ref.size() < 2 || ref[0] != '#') return std::nullopt;
    // With the prefix "i01ab00ff-", url('#g') becomes url(#i01ab00ff-g); the quotes are not
    // carried over.
    out += "url(#" + std::string(prefix) + ref.substr(1) + ")";
    size_t next = at + groups[0].size();
    if (groups[0].empty()) {
      if (next < value.size()) out.push_back(value[next]);
      ++next;
    }
    pos = next;
  }
  if (pos < value.size()) out.append(value.substr(pos));
  return out;
}

// One hit refuses the whole text handed in; nothing is cut out of it. Style text comes here one
// declaration at a time.
bool refusedText(std::string_view s) {
  const socialPatterns& p = patterns();
  return matches(p.outside, s) || matches(p.hover, s) || matches(p.expression, s);
}

std::optional<std::string> sanitizeAttrValue(std::string_view attr, std::string_view value, std::string_view prefix) {
  std::string v = std::string(platform::TrimUnicodeSpace(value));
  // No result means that the caller leaves the attribute out, so an attribute with a blank value
  // disappears.
  if (v.empty()) return std::nullopt;
  std::string name = platform::LowerASCII(attr);
  if (name == "id") return std::string(prefix) + v;
  if (name == "style") {
    std::string s = sanitizeInlineStyleAttr(v, prefix);
    if (s.empty()) return std::nullopt;
    return s;
  }
  if (name == "aria-labelledby" || name == "aria-describedby") {
    std::string out;
    // These attributes hold a list of ids, and each one needs the prefix: "a b" becomes two
    // prefixed names with one space between.
    for (std::string_view piece : platform::SplitUnicodeFields(v)) {
      out += (out.empty() ? "" : " ") + std::string(prefix) + std::string(piece);
    }
    return out;
  }
  if (refusedText(v)) return std::nullopt;
  return rewriteURLFragments(v, prefix);
}

std::optional<std::string> sanitizeHrefAttr(const std::string& element, std::string_view value,
                                            std::string_view prefix) {
  std::string v = std::string(platform::TrimUnicodeSpace(value));
  if (v.empty()) return std::nullopt;
  if (v[0] == '#') {
    std::string rest = std::string(platform::TrimUnicodeSpace(std::string_view(v).substr(1)));
    if (rest.empty()) return std::nullopt;
    return "#" + std::string(prefix) + rest;
  }
  // Embedded data must match the raster pattern from end to end, and on an image; the same value
  // on a use element is dropped. The element name is expected in lower case.
  if (element == "image" && RE2::FullMatch(v, patterns().rasterData)) return v;
  return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> sanitizeElementAttrs(const std::string& element,
                                                                      const std::vector<svgAttr>& attrs,
                                                                      std::string_view prefix) {
  std::vector<std::pair<std::string, std::string>> out;
  // Both href and xlink:href are written as href, and a repeated attribute would not be
  // well-formed XML. The first accepted link wins; a refused one leaves room for a later one.
  bool haveHref = false;
  for (const svgAttr& a : attrs) {
    std::string n = platform::LowerASCII(a.local);
    if (n == "xmlns" || platform::EqualFoldASCII(a.ns, "xmlns")) continue;
    if (n.starts_with("on")) continue;
    // Of the prefixed attributes only an xlink href goes on. The substring test fits both the full
    // namespace name and an undeclared bare prefix.
    if (!a.ns.empty() && !(n == "href" && platform::LowerASCII(a.ns).find("xlink") != std::string::npos)) continue;
    if (n == "href") {
      if (haveHref) continue;
      if (auto v = sanitizeHrefAttr(element, a.value, prefix)) {
        out.emplace_back("href", *v);
        haveHref = true;
      }
      continue;
    }
    if (auto v = sanitizeAttrValue(a.local, a.value, prefix)) out.emplace_back(a.local, *v);
  }
  return out;
}

void writeAttrs(std::string& out, const std::vector<std::pair<std::string, std::string>>& attrs) {
  // Parsing has already decoded references such as &quot;, so values need escaping again.
  for (const auto& [name, value] : attrs) out += " " + name + "=\"" + platform::EscapeXML(value) + "\"";
}

void writeSanitizedNode(std::string& out, const svgNode& node, std::string_view prefix, const svgIDSet& ids) {
  if (node.name.empty()) {
    out += platform::EscapeXML(node.text);
    return;
  }
  std::string lower = platform::LowerASCII(node.name);
  if (lower == "style") {
    std::string sheet;
    // Plain text and CDATA arrive as separate nodes and are joined into one sheet; child elements
    // and the attributes of the style element are not written.
    for (const svgNode& c : node.children) {
      if (c.name.empty()) sheet += c.text;
    }
    std::string rebuilt = sanitizeInlineSVGStyle(sheet, prefix, ids);
    if (!rebuilt.empty()) out += "<style>" + platform::EscapeXML(rebuilt) + "</style>";
    return;
  }
  if (animatesEventHandler(lower, node.attrs)) return;
  auto attrs = sanitizeElementAttrs(lower, node.attrs, prefix);
  if (lower == "image") {
    bool href = false;
    // An image whose link was refused goes entirely, along with children such as a title.
    for (const auto& a : attrs) href = href || platform::EqualFoldASCII(a.first, "href");
    if (!href) return;
  }
  // Written with the original spelling, because SVG names such as linearGradient are
  // case-sensitive; the lower-case copy serves comparisons alone.
  out += "<" + node.name;
  writeAttrs(out, attrs);
  if (node.children.empty()) {
    out += "/>";
    return;
  }
  out += ">";
  for (const svgNode& c : node.children) writeSanitizedNode(out, c, prefix, ids);
  out += "</" + node.name + ">";
}

std::optional<double> parseFloat(std::string_view s) {
  // std::from_chars takes no leading plus, although SVG numbers may have one.
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The number must use up the text: "2em" stops after the 2 and gives no value.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

bool isValidViewBox(std::string_view text) {
  if (text.empty()) return false;
  std::vector<std::string> pieces;
  std::string cur;
  for (char c : text) {
    // Any run of blanks and commas separates, so "0,0,10,20" gives four pieces as well.
    if (isXMLBlank(c) || c == ',' || c == '\f' || c == '\v') {
      if (!cur.empty()) pieces.push_back(std::move(cur));
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) pieces.push_back(cur);
  if (pieces.size() != 4) return false;
  double v[4];
  for (int i = 0; i < 4; ++i) {
    auto f = parseFloat(pieces[i]);
    if (!f) return false;
    v[i] = *f;
  }
  // The origin may be negative, but a box without width or height is refused.
  return v[2] > 0 && v[3] > 0;
}

std::optional<double> parseSVGLength(std::string_view text) {
  std::string t = std::string(platform::TrimUnicodeSpace(text));
  // "48px" and "48 px" both give 48, while "100%" keeps its sign and fails in parseFloat.
  if (t.ends_with("px")) t = std::string(platform::TrimUnicodeSpace(std::string_view(t).substr(0, t.size() - 2)));
  if (t.empty()) return std::nullopt;
  return parseFloat(t);
}

std::string sanitizeStyleSheet(std::string_view sheet, std::string_view prefix, const svgIDSet& ids, int depth) {
  if (depth > kMaxStyleNesting) return "";
  std::string text = stripCSSComments(sheet);
  std::string out;
  size_t pos = 0;
  const socialPatterns& p = patterns();
  while (pos < text.size()) {
    while (pos < text.size() && (isXMLBlank(text[pos]) || text[pos] == '\f')) ++pos;
    if (pos >= text.size()) break;
    // A stray closing brace is stepped over, so the rules after it are still read.
    if (text[pos] == '}') {
      ++pos;
      continue;
    }
    auto stop = scanToBraceOrSemicolon(text, pos);
    if (!stop) break;
    std::string prelude = std::string(platform::TrimUnicodeSpace(std::string_view(text).substr(pos, stop->first - pos)));
    // A statement without a block, such as an @import or @charset line, is dropped.
    if (stop->second == ';') {
      pos = stop->first + 1;
      continue;
    }
    size_t bodyStart = stop->first + 1;
    size_t close = findMatchingBrace(text, bodyStart);
    std::string body = text.substr(bodyStart, close - bodyStart);
    // An unclosed block runs to the end of the text, where findMatchingBrace returns the length;
    // there is then no brace to step over.
    pos = close < text.size() ? close + 1 : text.size();
    std::string lower = platform::LowerASCII(prelude);
    if (lower.starts_with("@font-face") || lower.starts_with("@import")) continue;
    if (!prelude.empty() && prelude[0] == '@') {
      // The block is read as a sheet of its own, so @media keeps its surviving rules, while an
      // at-rule holding bare declarations comes back empty and is dropped.
      std::string inner = sanitizeStyleSheet(body, prefix, ids, depth + 1);
      if (!inner.empty() && !matches(p.outside, prelude) && !matches(p.hover, prelude)) {
        out += prelude + " { " + inner + " } ";
      }
      continue;
    }
    if (matches(p.hover, prelude) || matches(p.outside, prelude)) continue;
    std::string decls = sanitizeInlineStyleAttr(body, prefix);
    // The body goes through the rules for style attributes, and a rule left without declarations
    // is not written.
    if (!decls.empty()) out += namespaceCSSSelectorIDs(prelude, prefix, ids) + " { " + decls + " } ";
  }
  return std::string(platform::TrimUnicodeSpace(out));
}

}  // namespace

Result<parsedSVG> parseInlineSVGTree(std::string_view bytes) {
  treeBuilder b;
  XML_Parser parser = XML_ParserCreate("UTF-8");
  if (!parser) return Error::New("parsing inline SVG: out of memory");
  b.parser = parser;
  XML_SetUserData(parser, &b);
  XML_SetElementHandler(parser, onStart, onEnd);
  XML_SetCharacterDataHandler(parser, onText);
  XML_SetCdataSectionHandler(parser, onCdataEdge, onCdataEdge);
  XML_SetXmlDeclHandler(parser, onXMLDecl);
  XML_SetEntityDeclHandler(parser, onEntityDecl);
  XML_SetSkippedEntityHandler(parser, onSkippedEntity);
  XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
  // All input goes in as one final chunk. The cast needs a size that fits an int, which the byte
  // limit in SanitizeInlineSVG ensures for its calls.
  XML_Status status = XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE);
  Error err;
  // Looked at first, because a stop from fail() also gives an error status, with a less telling
  // message from expat.
  if (b.failure) {
    err = b.failure;
  } else if (status != XML_STATUS_OK) {
    err = Error::New(fmt::format("parsing inline SVG: line {}: {}", XML_GetCurrentLineNumber(parser),
                                 XML_ErrorString(XML_GetErrorCode(parser))));
  }
  // Freed only now, since the line number and error code above are read from the parser.
  XML_ParserFree(parser);
  if (err) return err;
  if (!b.root) return Error::New("inline SVG contains no <svg> root element");
  return parsedSVG{std::move(*b.root), std::move(b.ids)};
}

std::string formatSVGNum(double v) {
  char buf[512];
  // Fixed notation avoids exponents and uses the fewest digits that read back the same: 4.5 gives
  // "4.5" and 48.0 gives "48". The buffer has room for the largest double, which takes 309 digits.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  if (ec != std::errc()) return "0";
  return std::string(buf, end);
}

std::string resolveSVGViewBox(const std::vector<svgAttr>& rootAttrs) {
  std::string width, height;
  for (const svgAttr& a : rootAttrs) {
    std::string n = platform::LowerASCII(a.local);
    if (n == "width") width = a.value;
    if (n == "height") height = a.value;
    if (n == "viewbox") {
      std::string v = std::string(platform::TrimUnicodeSpace(a.value));
      // A valid box wins at once and keeps its own separators; an invalid one falls through to
      // width and height.
      if (isValidViewBox(v)) return v;
    }
  }
  auto w = parseSVGLength(width), h = parseSVGLength(height);
  // Both lengths must be usable: 48px by 32 gives "0 0 48 32", but 2em by 32 ends at the default
  // box.
  if (w && h && *w > 0 && *h > 0) return "0 0 " + formatSVGNum(*w) + " " + formatSVGNum(*h);
  return "0 0 24 24";
}

std::string sanitizeInlineStyleAttr(std::string_view declarations, std::string_view prefix) {
  std::string out;
  // Splits at top-level semicolons alone, so one inside quotes or parentheses does not cut a
  // declaration. One refused declaration does not take its neighbours along.
  for (const std::string& d : splitTopLevel(stripCSSComments(declarations), ';')) {
    std::string decl = std::string(platform::TrimUnicodeSpace(d));
    if (decl.empty() || refusedText(decl)) continue;
    auto rewritten = rewriteURLFragments(decl, prefix);
    if (!rewritten) continue;
    out += (out.empty() ? "" : "; ") + *rewritten;
  }
  return out;
}

std::string sanitizeInlineSVGStyle(std::string_view sheet, std::string_view prefix, const svgIDSet& ids) {
  return sanitizeStyleSheet(sheet, prefix, ids, 0);
}

std::string namespaceCSSSelectorIDs(std::string_view selector, std::string_view prefix, const svgIDSet& ids) {
  if (ids.empty()) return std::string(selector);
  const RE2& re = patterns().selectorID;
  std::string out;
  size_t pos = 0;
  re2::StringPiece groups[2];
  while (pos < selector.size() &&
         re.Match(re2::StringPiece(selector.data(), selector.size()), pos, selector.size(), RE2::UNANCHORED, groups,
                  2)) {
    size_t at = static_cast<size_t>(groups[0].data() - selector.data());
    out.append(selector.substr(pos, at - pos));
    std::string id(groups[1].data(), groups[1].size());
    // A name that is not a declared id keeps its text, so #undeclared stays as it was.
    out += ids.count(id) ? "#" + std::string(prefix) + id : std::string(groups[0].data(), groups[0].size());
    pos = at + groups[0].size();
  }
  out.append(selector.substr(std::min(pos, selector.size())));
  return out;
}

Result<std::string> SanitizeInlineSVG(std::string_view bytes, int size) {
  if (size <= 0) return Error::New(fmt::format("inline SVG size must be positive, got {}", size));
  if (platform::TrimUnicodeSpace(bytes).empty()) return Error::New("inline SVG input is empty");
  // Checked before the parser and the hash see the input.
  if (bytes.size() > kMaxInlineSVGBytes) {
    return Error::New(fmt::format("inline SVG input exceeds {} bytes", kMaxInlineSVGBytes));
  }
  auto tree = parseInlineSVGTree(bytes);
  if (!tree.ok()) return tree.error();
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  // Bytes 01 ab 00 ff give "i01ab00ff-"; the leading letter keeps the name valid when the digest
  // starts with a digit. The size is not hashed, so one icon drawn at two sizes uses the same ids.
  std::string prefix = fmt::format("i{:02x}{:02x}{:02x}{:02x}-", digest[0], digest[1], digest[2], digest[3]);
  std::string out = fmt::format(R"~(<svg width="{}" height="{}" viewBox="{}" preserveAspectRatio="xMidYMid meet")~",
                                size, size, platform::EscapeXML(resolveSVGViewBox(tree->root.attrs)));
  // The root is rebuilt from this list instead of by removal: its own size, id, class, style and
  // handlers are not copied.
  static const std::set<std::string, std::less<>> kRootAttrs = {
      "fill", "fill-rule", "clip-rule", "stroke", "stroke-width", "stroke-linecap", "stroke-linejoin", "color",
      "role", "aria-labelledby"};
  for (const svgAttr& a : tree->root.attrs) {
    if (!a.ns.empty() || !kRootAttrs.count(platform::LowerASCII(a.local))) continue;
    if (auto v = sanitizeAttrValue(a.local, a.value, prefix)) out += " " + a.local + "=\"" + platform::EscapeXML(*v) + "\"";
  }
  out += ">";
  for (const svgNode& c : tree->root.children) writeSanitizedNode(out, c, prefix, tree->ids);
  out += "</svg>";
  return out;
}

}  // namespace vestak::social
