/*
 * Works out the colours of a social card from built-in defaults, the project's stylesheet and the
 * settings, each later source overriding the earlier ones. The stylesheet is split into one token
 * store per scheme, and each palette role looks up its property there and evaluates the value as a
 * colour expression. Evaluation is recursive: the resolver picks a handler by function name, and
 * the handlers for variables, mixes and light-dark pairs call the resolver again. They share a set
 * of variable names being resolved and a depth count, which together end cycles and deep nesting.
 * An expression that cannot be read yields no colour, whereas a bad setting is an error.
 */
#include "internal/social/theme.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "internal/platform/quote.hpp"
#include "internal/platform/text.hpp"
#include "internal/social/root_files.hpp"
#include "internal/social/stylesheet_scanner.hpp"
#include "internal/social/text_util.hpp"

namespace vestak::social {

namespace {

// Each var, color-mix or light-dark level adds one to the depth. Depth 32 is still evaluated and
// 33 gives no colour, which bounds the recursion.
constexpr int kMaxColorDepth = 32;

int parseHexNibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A decimal number the whole text is; NaN and infinities are refused.
std::optional<double> parseNumber(std::string_view s) {
  // from_chars does not accept a leading plus sign, so "+5" has to lose it first.
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The end check refuses trailing text such as "12px", and the finite check is needed because
  // from_chars reads "inf" and "nan" as numbers.
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// A number, or a percentage of `max` (the number times `max`, divided by
// 100), clamped to 0..max.
std::optional<double> parseScaled(std::string_view text, double max) {
  std::string t = std::string(platform::TrimUnicodeSpace(text));
  std::optional<double> v;
  if (!t.empty() && t.back() == '%') {
    v = parseNumber(platform::TrimUnicodeSpace(std::string_view(t).substr(0, t.size() - 1)));
    // For a channel, "50%" gives 50 * 255 / 100 = 127.5; nothing is rounded here.
    if (v) *v = *v * max / 100;
  } else {
    v = parseNumber(t);
  }
  if (!v) return std::nullopt;
  return std::clamp(*v, 0.0, max);
}

std::optional<double> parseRGBChannel(std::string_view s) { return parseScaled(s, 255); }
std::optional<double> parseAlpha(std::string_view s) { return parseScaled(s, 1); }

std::optional<double> parsePercentage(std::string_view text) {
  std::string t = std::string(platform::TrimUnicodeSpace(text));
  if (t.empty() || t.back() != '%') return std::nullopt;
  auto v = parseNumber(platform::TrimUnicodeSpace(std::string_view(t).substr(0, t.size() - 1)));
  // Unlike channels, a mix percentage outside 0 to 100 is refused, not clamped.
  if (!v || *v < 0 || *v > 100) return std::nullopt;
  return v;
}

std::optional<rgbColor> parseRGBFunc(std::string_view args) {
  std::vector<std::string> channels;
  std::optional<std::string> alpha;
  // A comma anywhere selects the older syntax. Without one, "255 0 0 / 50%" is split at the slash
  // into three channels and an alpha of 0.5.
  if (args.find(',') == std::string_view::npos) {
    std::string_view head = args;
    size_t slash = args.find('/');
    if (slash != std::string_view::npos) {
      head = args.substr(0, slash);
      std::string a = std::string(platform::TrimUnicodeSpace(args.substr(slash + 1)));
      if (a.empty()) return std::nullopt;
      alpha = a;
    }
    for (std::string_view field : platform::SplitUnicodeFields(head)) channels.emplace_back(field);
    if (channels.size() != 3) return std::nullopt;
  } else {
    std::vector<std::string> parts = splitTopLevel(args, ',');
    if (parts.size() != 3 && parts.size() != 4) return std::nullopt;
    // An empty fourth part counts as no alpha given. The value is copied out before the resize
    // below drops it.
    if (parts.size() == 4 && !parts[3].empty()) alpha = parts[3];
    parts.resize(3);
    channels = parts;
  }
  rgbColor c;
  double* out[3] = {&c.r, &c.g, &c.b};
  for (int i = 0; i < 3; ++i) {
    auto v = parseRGBChannel(channels[i]);
    if (!v) return std::nullopt;
    *out[i] = *v;
  }
  if (alpha) {
    auto a = parseAlpha(*alpha);
    if (!a) return std::nullopt;
    c.a = *a;
  }
  return c;
}

struct funcCall {
  std::string name;
  std::string args;
};

std::optional<funcCall> parseFuncCall(std::string_view text) {
  size_t open = text.find('(');
  if (open == std::string_view::npos || text.empty() || text.back() != ')') return std::nullopt;
  std::string name = std::string(platform::TrimUnicodeSpace(text.substr(0, open)));
  if (name.empty()) return std::nullopt;
  // The first parenthesis must close at the very end. In "var(--a) var(--b)" it closes at index 7,
  // so the text is not taken for a single call.
  if (findMatchingParen(text, open + 1) != text.size() - 1) return std::nullopt;
  return funcCall{platform::LowerASCII(name), std::string(text.substr(open + 1, text.size() - open - 2))};
}

using nameSet = std::set<std::string, std::less<>>;

// Looks the variable up and evaluates its value, falling back to the text after the first
// top-level comma when the name is unknown, already being resolved, or has a value that gives no
// colour. That comma split keeps a fallback such as rgb(1, 2, 3) whole.
std::optional<rgbColor> resolveVarFunc(std::string_view args, const tokenStore& store, int scheme, nameSet& inProgress,
                                       int depth) {
  commaSplit split = splitFirstTopLevelComma(args);
  std::string name = std::string(platform::TrimUnicodeSpace(split.before));
  if (!name.starts_with("--")) return std::nullopt;
  if (!inProgress.count(name)) {
    if (const tokenEntry* entry = store.find(name)) {
      inProgress.insert(name);
      auto c = resolveColorExpr(entry->value, store, scheme, inProgress, depth);
      // The set holds only the names on the current chain. Leaving this one in would make a second
      // use beside it, as in a mix of var(--a) with var(--a), look like a cycle.
      inProgress.erase(name);
      if (c) return c;
    }
  }
  if (split.found) return resolveColorExpr(split.after, store, scheme, inProgress, depth);
  return std::nullopt;
}

std::optional<rgbColor> resolveLightDarkFunc(std::string_view args, const tokenStore& store, int scheme,
                                             nameSet& inProgress, int depth) {
  std::vector<std::string> parts = splitTopLevel(args, ',');
  if (parts.size() != 2) return std::nullopt;
  // Only the chosen side is evaluated, so the other one may be unreadable without harm to the
  // result.
  return resolveColorExpr(scheme == kSchemeLight ? parts[0] : parts[1], store, scheme, inProgress, depth);
}

struct mixComponent {
  std::string color;
  std::optional<double> percent;
};

// The percentage may stand on either side of the colour: "white 30%" and "30% white" give the same
// component.
std::optional<mixComponent> parseColorMixComponent(std::string_view text) {
  std::vector<std::string> tokens = splitTopLevelWhitespace(text);
  if (tokens.size() == 1) return mixComponent{tokens[0], std::nullopt};
  if (tokens.size() != 2) return std::nullopt;
  if (auto p = parsePercentage(tokens[1])) return mixComponent{tokens[0], p};
  if (auto p = parsePercentage(tokens[0])) return mixComponent{tokens[1], p};
  return std::nullopt;
}

std::optional<rgbColor> resolveColorMixFunc(std::string_view args, const tokenStore& store, int scheme,
                                            nameSet& inProgress, int depth) {
  std::vector<std::string> parts = splitTopLevel(args, ',');
  if (parts.size() != 3) return std::nullopt;
  std::string space;
  std::string lowered = platform::LowerASCII(parts[0]);
  // Joins the words with single spaces, so case and extra blanks in "In   sRGB" do not matter.
  for (std::string_view w : platform::SplitUnicodeFields(lowered)) space += (space.empty() ? "" : " ") + std::string(w);
  if (space != "in srgb") return std::nullopt;
  auto c1 = parseColorMixComponent(parts[1]);
  auto c2 = parseColorMixComponent(parts[2]);
  if (!c1 || !c2) return std::nullopt;
  double p1, p2;
  // With no percentages the shares are 50 and 50; with one, the other colour gets the rest up to
  // 100.
  if (!c1->percent && !c2->percent) {
    p1 = p2 = 50;
  } else if (!c2->percent) {
    p1 = *c1->percent;
    p2 = 100 - p1;
  } else if (!c1->percent) {
    p2 = *c2->percent;
    p1 = 100 - p2;
  } else {
    p1 = *c1->percent;
    p2 = *c2->percent;
  }
  double s = p1 + p2;
  // Two shares of 0% leave nothing to divide by.
  if (s <= 0) return std::nullopt;
  auto a = resolveColorExpr(c1->color, store, scheme, inProgress, depth);
  if (!a) return std::nullopt;
  auto b = resolveColorExpr(c2->color, store, scheme, inProgress, depth);
  if (!b) return std::nullopt;
  // Each share is weighted by its colour's alpha, so a transparent colour adds no tint. Opaque
  // white mixed evenly with fully transparent black has weights 0.5 and 0, which keeps the
  // channels at 255 and gives alpha 0.5.
  double w1 = a->a * p1 / s, w2 = b->a * p2 / s, W = w1 + w2;
  // Both colours are fully transparent, and the divisions below would be by zero.
  if (W <= 0) return rgbColor{0, 0, 0, 0};
  rgbColor out;
  out.r = std::clamp((a->r * w1 + b->r * w2) / W, 0.0, 255.0);
  out.g = std::clamp((a->g * w1 + b->g * w2) / W, 0.0, 255.0);
  out.b = std::clamp((a->b * w1 + b->b * w2) / W, 0.0, 255.0);
  // Shares that add up to less than 100 also thin the result: 20% and 30% mix as 0.4 to 0.6, and
  // the alpha is then halved. Sums above 100 are only scaled down.
  out.a = std::clamp(W * (s < 100 ? s / 100 : 1.0), 0.0, 1.0);
  return out;
}

// An override colour: absent or blank is none; anything but a hex colour
// is an error naming the key.
Result<std::optional<std::string>> overrideColor(const std::optional<std::string>& value, std::string_view key) {
  // A successful result without a value means no override, which callers must tell apart from an
  // error.
  if (!value || platform::TrimUnicodeSpace(*value).empty()) return std::optional<std::string>();
  auto c = parseHexColor(platform::TrimUnicodeSpace(*value));
  if (!c) return Error::New("invalid " + std::string(key) + " colour " + platform::Quote(*value));
  return std::optional<std::string>(c->hex());
}

}  // namespace

std::optional<rgbColor> parseHexColor(std::string_view text) {
  if (text.empty() || text[0] != '#') return std::nullopt;
  std::string_view d = text.substr(1);
  // All digits are checked first, so the -1 for a bad digit never enters the sums below.
  for (char c : d) {
    if (parseHexNibble(c) < 0) return std::nullopt;
  }
  rgbColor c;
  if (d.size() == 3 || d.size() == 4) {
    // Multiplying by 17 doubles the digit: f is 15 * 17 = 255 and 8 is 136, the same as 88 in the
    // long form.
    c.r = parseHexNibble(d[0]) * 17;
    c.g = parseHexNibble(d[1]) * 17;
    c.b = parseHexNibble(d[2]) * 17;
    if (d.size() == 4) c.a = parseHexNibble(d[3]) * 17 / 255.0;
    return c;
  }
  if (d.size() == 6 || d.size() == 8) {
    auto pair = [&](size_t i) { return parseHexNibble(d[i]) * 16 + parseHexNibble(d[i + 1]); };
    c.r = pair(0);
    c.g = pair(2);
    c.b = pair(4);
    if (d.size() == 8) c.a = pair(6) / 255.0;
    return c;
  }
  return std::nullopt;
}

// Evaluates one expression, choosing by its first character, its name or its function. Callers
// start with an empty name set and depth 0, and the handlers pass both on.
std::optional<rgbColor> resolveColorExpr(std::string_view expr, const tokenStore& store, int scheme,
                                         nameSet& inProgress, int depth) {
  if (depth > kMaxColorDepth) return std::nullopt;
  std::string t = std::string(platform::TrimUnicodeSpace(expr));
  if (t.empty()) return std::nullopt;
  if (t[0] == '#') return parseHexColor(t);
  if (platform::EqualFoldASCII(t, "black")) return rgbColor{0, 0, 0, 1};
  if (platform::EqualFoldASCII(t, "white")) return rgbColor{255, 255, 255, 1};
  auto call = parseFuncCall(t);
  if (!call) return std::nullopt;
  if (call->name == "rgb" || call->name == "rgba") return parseRGBFunc(call->args);
  if (call->name == "var") return resolveVarFunc(call->args, store, scheme, inProgress, depth + 1);
  if (call->name == "color-mix") return resolveColorMixFunc(call->args, store, scheme, inProgress, depth + 1);
  if (call->name == "light-dark") return resolveLightDarkFunc(call->args, store, scheme, inProgress, depth + 1);
  return std::nullopt;
}

Palette buildPalette(const tokenStore& store, int scheme, const Palette& defaults) {
  Palette out;
  std::string primary, text;
  bool primarySet = false, textSet = false;
  // The order of the roles matters: the primary colour must come before its background and the
  // text before the heading, or the fallbacks below are not yet known.
  for (const paletteRole& role : paletteRoles()) {
    std::string fallback = defaults.*role.field;
    if (role.field == &Palette::PrimaryBackground && primarySet) fallback = primary;
    if (role.field == &Palette::Heading && textSet) fallback = text;
    std::string value = fallback;
    bool set = false;
    const tokenEntry* entry = store.find(role.property);
    // An entry of priority 0 counts only if its value refers to a variable; a plain "#123456" at
    // that priority leaves the fallback in place.
    if (entry && (entry->priority > 0 || platform::LowerASCII(entry->value).find("var(") != std::string::npos)) {
      nameSet inProgress;
      if (auto c = resolveColorExpr(entry->value, store, scheme, inProgress, 0)) {
        value = c->hex();
        // Only a colour from an entry above priority 0 is handed on to the dependent role.
        set = entry->priority > 0;
      }
    }
    out.*role.field = value;
    if (role.field == &Palette::Primary) {
      primary = value;
      primarySet = set;
    }
    if (role.field == &Palette::Text) {
      text = value;
      textSet = set;
    }
  }
  return out;
}

Result<Theme> ExtractTheme(const platform::RootFS* root, std::string_view pagesDir,
                           const model::SocialSettings* social) {
  Theme theme = DefaultTheme();
  // Any other theme name is ignored and the default scheme stays.
  if (social && social->Theme && (*social->Theme == "dark" || *social->Theme == "light")) theme.Scheme = *social->Theme;
  auto dir = cleanRelativeDir(pagesDir);
  if (!dir.ok()) return dir.error();
  // Without a root, or without a stylesheet in it, both palettes keep their defaults.
  if (root) {
    auto css = readRootRegularFile(*root, joinSlash(*dir, "style.css"), kStylesheetCap);
    if (!css.ok()) return css.error();
    if (css->exists) {
      stylesheetTokens tokens = parseStylesheetTokens(css->bytes);
      theme.Dark = buildPalette(tokens.dark, kSchemeDark, defaultDarkPalette());
      theme.Light = buildPalette(tokens.light, kSchemeLight, defaultLightPalette());
    }
  }
  // Applied last so that settings win over the stylesheet. The accent changes both schemes, the
  // background only the chosen one.
  if (social) {
    auto accent = overrideColor(social->Accent, "social.accent");
    if (!accent.ok()) return accent.error();
    if (*accent) {
      theme.Dark.Primary = theme.Dark.PrimaryBackground = **accent;
      theme.Light.Primary = theme.Light.PrimaryBackground = **accent;
    }
    auto background = overrideColor(social->Background, "social.background");
    if (!background.ok()) return background.error();
    if (*background) (theme.Scheme == "light" ? theme.Light : theme.Dark).Background = **background;
  }
  return theme;
}

}  // namespace vestak::social
