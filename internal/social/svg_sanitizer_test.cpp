/*
 * Runs icons through SanitizeInlineSVG and compares the text that comes out. The helper icon()
 * wraps a body in a root with both namespaces declared, sanitize() expects success, and prefixOf()
 * works out the id prefix that the expected strings need. Failures are matched by the start of
 * their message. The corpus of hostile icons is checked twice over, for refused words in the text
 * and for rendering inside a wrapper document.
 */
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include "internal/social/card_checks_test_support.hpp"
#include "internal/social/svg_sanitizer.hpp"

namespace vestak::social {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Repeats the prefix rule of SanitizeInlineSVG, so the two must change together. It needs the
// exact bytes handed to the sanitizer, since one more blank gives another prefix.
std::string prefixOf(const std::string& bytes) {
  unsigned char d[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), d);
  return fmt::format("i{:02x}{:02x}{:02x}{:02x}-", d[0], d[1], d[2], d[3]);
}

std::string sanitize(const std::string& bytes, int size = 72) {
  auto r = SanitizeInlineSVG(bytes, size);
  EXPECT_TRUE(r.ok()) << r.error().Message() << "\n" << bytes;
  // The expectation above does not stop the test, so a failure yields an empty string that the
  // caller's checks then reject.
  return r.ok() ? *r : std::string();
}

// With xlink declared, xlink:href resolves to the full namespace name and not to the bare prefix.
constexpr const char* kNS = R"~(xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink")~";

std::string icon(const std::string& attrs, const std::string& body) {
  return std::string("<svg ") + kNS + " " + attrs + ">" + body + "</svg>";
}

TEST(SvgSanitizerTest, RootGetsTheAskedSizeAndItsViewBox) {
  std::string in = icon(R"~(viewBox="0 0 16 16" width="100%")~", R"~(<path d="M0 0h16v16z"/>)~");
  // The asked size replaces the 100% width, and the namespace declarations are not copied.
  EXPECT_EQ(sanitize(in), R"~(<svg width="72" height="72" viewBox="0 0 16 16" preserveAspectRatio="xMidYMid meet">)~"
                          R"~(<path d="M0 0h16v16z"/></svg>)~");
  struct Case {
    const char* attrs;
    const char* viewBox;
  };
  // The cases fall back step by step: a usable viewBox is kept as written, one with zero width
  // gives way to width and height, and 24 by 24 is left when either length is unusable.
  const Case cases[] = {
      {R"~(width="48px" height="32")~", "0 0 48 32"},
      {R"~(width="2em" height="32")~", "0 0 24 24"},
      {R"~(viewBox="0,0,10,20")~", "0,0,10,20"},
      {R"~(viewBox="0 0 0 16" width="8" height="4.5")~", "0 0 8 4.5"},
      {R"~(viewBox="0 0 a 16")~", "0 0 24 24"},
      {"", "0 0 24 24"},
  };
  for (const Case& c : cases) {
    EXPECT_THAT(sanitize(icon(c.attrs, "")), HasSubstr(std::string("viewBox=\"") + c.viewBox + "\"")) << c.attrs;
  }
  std::string kept = sanitize(icon(R"~(fill="none" stroke="#fff" id="root" class="c" style="x:y" onload="a()")~", ""));
  // The closing bracket right after stroke shows that none of the later attributes, id, class,
  // style or onload, was written.
  EXPECT_THAT(kept, HasSubstr(R"~( fill="none" stroke="#fff">)~"));
  EXPECT_THAT(kept, Not(HasSubstr("root")));
}

TEST(SvgSanitizerTest, IdentifiersAndLocalReferencesGetThePrefix) {
  // One icon holds declarations, uses and a sheet together, because the point is that all of them
  // receive the same prefix.
  std::string in = icon("", R"~(<defs><linearGradient id="g"/></defs><circle id="c" fill="url(#g)" style="fill:url('#g'); stroke:red"/>)~"
                            R"~(<use xlink:href="#c"/><use href="other.svg#c"/><rect aria-labelledby="a b" fill="url(#nope)"/>)~"
                            R"~(<style>#c { fill: red } #undeclared { fill: blue } a:hover { fill: red } @import url(x.css);)~"
                            R"~(@font-face { font-family: x } @media (min-width: 1px) { .k { fill: green } }</style>)~");
  std::string p = prefixOf(in);
  std::string out = sanitize(in);
  EXPECT_THAT(out, HasSubstr("<linearGradient id=\"" + p + "g\"/>"));
  EXPECT_THAT(out, HasSubstr("fill=\"url(#" + p + "g)\""));
  // The quotes inside url() disappear in the rewriting, and the other declaration is joined on
  // with "; ".
  EXPECT_THAT(out, HasSubstr("style=\"fill:url(#" + p + "g); stroke:red\""));
  // A refused link costs the second use element its attribute but not its place.
  EXPECT_THAT(out, HasSubstr("<use href=\"#" + p + "c\"/><use/>"));
  EXPECT_THAT(out, HasSubstr("aria-labelledby=\"" + p + "a " + p + "b\""));
  // References are prefixed without a look at the declared ids, unlike selectors, where
  // #undeclared below stays bare.
  EXPECT_THAT(out, HasSubstr("fill=\"url(#" + p + "nope)\""));
  // Matching the whole sheet as one string also shows that the dropped hover, import and font-face
  // rules leave nothing between the others.
  EXPECT_THAT(out, HasSubstr("<style>#" + p + "c { fill: red } #undeclared { fill: blue } "
                             "@media (min-width: 1px) { .k { fill: green } }</style>"));
  EXPECT_THAT(out, Not(HasSubstr("hover")));
  EXPECT_THAT(out, Not(HasSubstr("import")));
  EXPECT_THAT(out, Not(HasSubstr("font-face")));

  // With no id declared anywhere, selectors are returned untouched.
  std::string noIDs = icon("", "<style>#x { fill: red }</style>");
  EXPECT_THAT(sanitize(noIDs), HasSubstr("<style>#x { fill: red }</style>"));
  // Deterministic, and the prefix follows the bytes.
  EXPECT_EQ(sanitize(in), out);
  // The blank after the root changes nothing in the document, only the hashed bytes.
  std::string changed = in + " ";
  EXPECT_THAT(sanitize(changed), HasSubstr(prefixOf(changed)));
  EXPECT_NE(prefixOf(changed), p);
}

TEST(SvgSanitizerTest, LinksAreUnwrappedAndImagesKeepOnlyRasterData) {
  std::string out = sanitize(icon("", R"~(<a href="https://x" onclick="y"><circle r="2"/></a>)~"
                                      R"~(<image href="https://evil/x.png"><title>t</title></image>)~"
                                      R"~(<image xlink:href="data:image/png;base64,iVBORw0K GgoA=" width="2"/>)~"
                                      R"~(<image href="data:image/svg+xml;base64,PHN2Zz4="/>)~"));
  EXPECT_THAT(out, HasSubstr(R"~(<circle r="2"/>)~"));
  // The link tags go while the circle inside them stays.
  EXPECT_THAT(out, Not(HasSubstr("<a")));
  // The whole image has to go here, as it has no accepted link.
  EXPECT_THAT(out, Not(HasSubstr("evil")));
  // The blank inside the base64 data is accepted and kept, and xlink:href comes out as plain href.
  EXPECT_THAT(out, HasSubstr(R"~(<image href="data:image/png;base64,iVBORw0K GgoA=" width="2"/>)~"));
  // SVG data is not raster data, so this image loses its link and is dropped.
  EXPECT_THAT(out, Not(HasSubstr("svg+xml")));
  // An anchor may wrap the whole icon.
  EXPECT_THAT(sanitize(std::string("<a xmlns=\"http://www.w3.org/2000/svg\"><svg><g/></svg></a>")), HasSubstr("<g/>"));
}

// An icon whose deepest element, a circle in nested groups, sits `levels`
// levels down (the root is the first).
std::string nested(size_t levels) {
  std::string body;
  // Starts at 2 because the root is level 1 and the circle takes the last level: nested(4) is svg,
  // g, g, circle. The helper needs at least 2 levels.
  for (size_t i = 2; i < levels; ++i) body += "<g>";
  body += "<circle r=\"1\"/>";
  for (size_t i = 2; i < levels; ++i) body += "</g>";
  return icon("", body);
}

TEST(SvgSanitizerTest, FailuresNameTheirCause) {
  struct Case {
    std::string in;
    int size;
    std::string err;
  };
  // Where expat words the message, only the part in front of it is expected. The oversized input
  // is blanks followed by an element, so it gets past the check for empty input and reaches the
  // byte limit.
  const Case cases[] = {
      {icon("", ""), 0, "inline SVG size must be positive, got 0"},
      {"", 72, "inline SVG input is empty"},
      {" \n\t", 72, "inline SVG input is empty"},
      {"<p>hello</p>", 72, "inline SVG root element must be <svg>, got <p>"},
      {"<script/>", 72, "inline SVG contains no <svg> root element"},
      {icon("", "&nbsp;"), 72, "parsing inline SVG: "},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + icon("", ""), 72, "parsing inline SVG: "},
      {icon("", "<g>"), 72, "parsing inline SVG: "},
      {std::string(kMaxInlineSVGBytes + 1, ' ') + "<svg/>", 72, "inline SVG input exceeds 2097152 bytes"},
      {nested(kMaxInlineSVGDepth + 1), 72, "inline SVG nests elements deeper than 128 levels"},
      {nested(10000), 72, "inline SVG nests elements deeper than 128 levels"},
  };
  for (const Case& c : cases) {
    auto r = SanitizeInlineSVG(c.in, c.size);
    // An assertion, since error() is read next; the cut to 80 characters keeps the two-megabyte
    // case out of the log.
    ASSERT_FALSE(r.ok()) << c.in.substr(0, 80);
    EXPECT_THAT(r.error().Message(), StartsWith(c.err));
  }
}

// Hostile icons: each result is well-formed, renders, and holds none of
// the refused constructs.
TEST(SvgSanitizerTest, HostileIconsComeOutHarmless) {
  // As deep as an icon may be; deeper ones are refused (above).
  std::string deep = nested(kMaxInlineSVGDepth);
  // The names also become file names for the rendered results. All but "entities" must succeed,
  // and most carry a harmless shape next to the refused part.
  const std::pair<const char*, std::string> corpus[] = {
      {"script", icon("", R"~(<SCRIPT>alert(1)</SCRIPT><script type="text/javascript"><![CDATA[alert(2)]]></script><circle r="3"/>)~")},
      {"onload", icon(R"~(onload="alert(1)" ONMOUSEOVER="x()")~", R"~(<rect onclick="alert(1)" width="4" height="4"/>)~")},
      {"xlink-http", icon("", R"~(<use xlink:href="http://evil.example/x.svg#a"/><image xlink:href="https://evil.example/p.png"/>)~")},
      {"javascript", icon("", R"~(<a xlink:href="javascript:alert(1)"><rect width="5" height="5" fill="javascript:x"/></a>)~")},
      {"use-outside", icon("", R"~(<use href="file:///etc/passwd#x"/><use href="//evil.example/x#y"/><circle r="2"/>)~")},
      {"entities", std::string(R"~(<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;">]>)~") + icon("", "<text>&b;</text>")},
      {"deep", deep},
      {"css-url", icon("", R"~(<rect style="fill:url(https://evil.example/x);stroke:blue;background:url(//e.example)" width="5" height="5"/>)~"
                           R"~(<rect style="behavior:expression(alert(1))" width="3" height="3"/><style>rect{fill:url("http://e")} .a{fill:red}</style>)~")},
      {"foreign", icon("", R"~(<foreignObject><div xmlns="http://www.w3.org/1999/xhtml"><script>x</script>hi</div></foreignObject>)~"
                           R"~(<iframe src="x"/><audio/><video/><embed/><object/><circle r="1"/>)~")},
      {"animate-href", icon("", R"~(<a><animate attributeName="href" values="javascript:alert(1)"/></a><set attributeName="xlink:href" to="https://e"/><circle r="1"/>)~")},
      {"animate-onload", icon("", R"~(<set attributeName="onload" to="alert(1)"/><rect width="4" height="4"><animate attributeName=" OnClick " values="alert(1)"/>)~"
                                  R"~(<animateTransform attributeName="xlink:onmouseover" to="alert(1)"/><animateMotion attributeName="onend" values="alert(1)"/></rect>)~")},
  };
  for (const auto& [name, in] : corpus) {
    SCOPED_TRACE(name);
    auto r = SanitizeInlineSVG(in, 72);
    // The sanitizer refuses any entity declaration, so this icon fails while parsing and there is
    // no output to inspect.
    if (std::string(name) == "entities") {
      ASSERT_FALSE(r.ok());
      EXPECT_THAT(r.error().Message(), StartsWith("parsing inline SVG: "));
      continue;
    }
    ASSERT_TRUE(r.ok()) << r.error().Message();
    std::string lower = *r;
    // The cast matters: std::tolower is undefined for negative values, which a plain char can hold
    // for bytes above 127.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Compared in lower case, so a survivor in mixed case is found too. Most payloads contain
    // "alert", and "//e" catches links that name a host without a scheme.
    for (const char* refused : {"<script", "alert", "javascript:", "http:", "https:", "//e", "onload", "onclick",
                                "onmouseover", "foreignobject", "iframe", "<audio", "<video", "<embed", "<object",
                                "expression(", "file:"}) {
      EXPECT_THAT(lower, Not(HasSubstr(refused)));
    }
    // The sanitized element carries no namespace declaration, so the wrapper supplies one for a
    // standalone file. It also adds a level around the deepest icon.
    std::string doc = R"~(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)~" + *r + "</svg>";
    testing::expectRenders(testing::writeArtefact("sanitizer", std::string(name) + ".svg", doc));
  }
}

TEST(SvgSanitizerTest, AnimationsOfOtherAttributesStay) {
  // The animation rule looks for a target starting with "on"; "opacity" shares just the first
  // letter and must pass.
  std::string out = sanitize(icon("", R"~(<rect width="4" height="4"><animate attributeName="opacity" values="0;1" dur="1s"/>)~"
                                      R"~(<set attributeName="fill" to="red"/></rect>)~"));
  // The semicolon in values survives, because only style text is split into declarations.
  EXPECT_THAT(out, HasSubstr(R"~(<animate attributeName="opacity" values="0;1" dur="1s"/>)~"));
  EXPECT_THAT(out, HasSubstr(R"~(<set attributeName="fill" to="red"/>)~"));
}

}  // namespace
}  // namespace vestak::social
