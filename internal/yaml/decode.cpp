/*
 * Turns parsed YAML nodes into plain C++ values, or into an error that carries the node's
 * position. The typed decoders first follow an alias, then test kind or tag, and hand a wrong
 * shape to MismatchError with the path the caller gave. Mappings go through Pairs, and where a
 * repeated key must fail through MappingPairs, before their values are read. ValueDecoder walks a
 * whole tree by tag under one shared budget. Results of Pairs and MapByKey point into the
 * document's nodes, which must outlive them.
 */
#include "internal/yaml/decode.hpp"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>

#include "internal/platform/quote.hpp"

namespace vestak::yaml {

namespace {

// Decoding a generic value follows aliases; this bounds what a document
// full of aliases to aliases can expand to.
constexpr size_t kMaxExpandedNodes = 1'000'000;

std::string positionText(const Node& node) {
  return "line " + std::to_string(node.Line()) + ", column " + std::to_string(node.Column());
}

// Reads decimal, 0o and 0x integers and leaves out untouched on failure. A sign is looked for only
// where no prefix was found, so -0x1F fails at its x.
bool parseCoreInt(std::string_view text, int64_t& out) {
  bool negative = false;
  int base = 10;
  std::string_view digits = text;
  if (digits.size() > 2 && digits[0] == '0' && digits[1] == 'o') {
    base = 8;
    digits.remove_prefix(2);
  } else if (digits.size() > 2 && digits[0] == '0' && digits[1] == 'x') {
    base = 16;
    digits.remove_prefix(2);
  } else if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return false;
  // Accumulate as a negative number so that the minimum fits.
  const int64_t min = std::numeric_limits<int64_t>::min();
  int64_t value = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      return false;
    }
    if (d >= base) return false;
    // Tests before multiplying, so nothing overflows. Division rounds toward zero, which makes the
    // bound exact: with value -922337203685477580 in base 10, digit 8 gives the bound
    // -922337203685477580 and passes, while digit 9 gives -922337203685477579 and is refused.
    if (value < (min + d) / base) return false;
    value = value * base - d;
  }
  if (!negative) {
    // The minimum has no positive counterpart, so 9223372036854775808 without a minus fails here.
    if (value == min) return false;
    value = -value;
  }
  out = value;
  return true;
}

// Must accept the same words as isCoreBool in node.cpp, or a plain scalar resolved as !!bool would
// find no value here.
std::optional<bool> coreBool(std::string_view t) {
  if (t == "true" || t == "True" || t == "TRUE") return true;
  if (t == "false" || t == "False" || t == "FALSE") return false;
  return std::nullopt;
}

struct ValueDecoder {
  // Shared by the whole walk, not per branch: a node reached through ten aliases is paid for ten
  // times.
  size_t budget = kMaxExpandedNodes;

  Result<Value> decode(const Node& node) {
    if (budget == 0) return ErrorAt(node, "document expands to too many values through aliases");
    --budget;
    const Node& n = node.Resolved();
    switch (n.Kind()) {
      case Kind::kScalar: {
        const std::string& tag = n.Tag();
        if (tag == kNullTag) return Value();
        if (tag == kBoolTag) {
          // A plain untagged scalar gets !!bool only for the core words, so the two fallbacks
          // serve explicit tags: !!bool yes becomes true and !!bool maybe stays text.
          if (auto b = coreBool(n.Text())) return Value(*b);
          if (auto b = FlagWord(n.Text())) return Value(*b);
          return Value(n.Text());
        }
        if (tag == kIntTag) {
          int64_t i = 0;
          // An integer beyond 64 bits is kept as its text here, where DecodeInt reports an error.
          if (parseCoreInt(n.Text(), i)) return Value(i);
          return Value(n.Text());
        }
        if (tag == kFloatTag) {
          std::string t = n.Text();
          std::string_view u = t;
          bool neg = false;
          if (!u.empty() && (u[0] == '-' || u[0] == '+')) {
            neg = u[0] == '-';
            u.remove_prefix(1);
          }
          // strtod does not know the YAML spellings with a leading dot, so infinity and NaN are
          // matched by hand first.
          if (u == ".inf" || u == ".Inf" || u == ".INF") {
            return Value(neg ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity());
          }
          if (u == ".nan" || u == ".NaN" || u == ".NAN") return Value(std::numeric_limits<double>::quiet_NaN());
          errno = 0;
          char* endp = nullptr;
          double d = std::strtod(t.c_str(), &endp);
          // The number counts only if strtod stopped at the end of the text; an explicit !!float
          // tag on 1.5x stops at the x, and the text is kept.
          if (endp && *endp == '\0') return Value(d);
          return Value(n.Text());
        }
        return Value(n.Text());
      }
      case Kind::kSequence: {
        Value::Sequence seq;
        seq.reserve(n.Children().size());
        for (const Node* child : n.Children()) {
          auto v = decode(*child);
          if (!v.ok()) return v.error();
          seq.push_back(std::move(*v));
        }
        return Value(std::move(seq));
      }
      case Kind::kMapping: {
        auto pairs = MappingPairs(n);
        if (!pairs.ok()) return pairs.error();
        Value::Mapping map;
        map.reserve(pairs->size());
        for (const Pair& p : *pairs) {
          auto v = decode(*p.Value);
          if (!v.ok()) return v.error();
          map.emplace_back(KeyText(*p.Key), std::move(*v));
        }
        return Value(std::move(map));
      }
      case Kind::kAlias:
        break;
    }
    // Reached only by an alias without a target, because Resolved then hands back the alias node
    // itself.
    return ErrorAt(node, "alias without a target");
  }
};

}  // namespace

Error MismatchError(const Node& node, std::string_view what, std::string_view type) {
  const Node& r = node.Resolved();
  std::string got = r.Tag();
  if (r.IsScalar()) got += " " + platform::Quote(r.Text());
  if (what.empty()) return ErrorAt(node, "cannot decode " + got + " as " + std::string(type));
  return ErrorAt(node, "cannot decode " + got + " into " + std::string(what) + " (" + std::string(type) + ")");
}

Result<std::vector<Pair>> Pairs(const Node& node) {
  const Node& n = node.Resolved();
  if (!n.IsMapping()) return ErrorAt(node, "expected a mapping, got " + n.Tag());
  std::vector<Pair> pairs;
  const auto& c = n.Children();
  pairs.reserve(c.size() / 2);
  // Children alternate key and value, so {a: 1, b: 2} has four children and gives two pairs.
  for (size_t i = 0; i + 1 < c.size(); i += 2) pairs.push_back(Pair{c[i], c[i + 1]});
  return pairs;
}

// Keys are compared by text alone, so 1 and "1" collide; keys that are not scalars are passed
// over. For {a: 1, b: 2, a: 3} the result is the second a, as the node written there and not what
// an alias key stands for.
const Node* FirstDuplicateKey(const Node& mapping) {
  const Node& n = mapping.Resolved();
  if (!n.IsMapping()) return nullptr;
  std::map<std::string, const Node*> seen;
  const auto& c = n.Children();
  for (size_t i = 0; i + 1 < c.size(); i += 2) {
    const Node& key = c[i]->Resolved();
    if (!key.IsScalar()) continue;
    if (!seen.emplace(key.Text(), c[i]).second) return c[i];
  }
  return nullptr;
}

Result<std::vector<Pair>> MappingPairs(const Node& node) {
  auto pairs = Pairs(node);
  if (!pairs.ok()) return pairs;
  std::map<std::string, const Node*> seen;
  for (const Pair& p : *pairs) {
    const Node& key = p.Key->Resolved();
    if (!key.IsScalar()) continue;
    // emplace keeps the first entry, so the error stands at the repeated key and names the earlier
    // one's position.
    auto [it, fresh] = seen.emplace(key.Text(), p.Key);
    if (!fresh) {
      return ErrorAt(*p.Key, "mapping key " + platform::Quote(key.Text()) + " already defined at " +
                                 positionText(*it->second));
    }
  }
  return pairs;
}

std::string KeyText(const Node& key) {
  const Node& k = key.Resolved();
  if (k.IsScalar()) return k.Text();
  return k.Tag();
}

Result<std::map<std::string, const Node*>> MapByKey(const Node& node) {
  std::map<std::string, const Node*> out;
  // Tested first, because MappingPairs would refuse a null node as not being a mapping.
  if (node.IsNull()) return out;
  auto pairs = MappingPairs(node);
  if (!pairs.ok()) return pairs.error();
  for (const Pair& p : *pairs) out.emplace(KeyText(*p.Key), p.Value);
  return out;
}

Result<std::string> DecodeText(const Node& node, std::string_view what) {
  const Node& n = node.Resolved();
  if (n.IsNull()) return std::string();
  if (!n.IsScalar()) return MismatchError(node, what, "text");
  return n.Text();
}

std::optional<bool> FlagWord(std::string_view t) {
  if (t == "y" || t == "Y" || t == "yes" || t == "Yes" || t == "YES" || t == "on" || t == "On" || t == "ON") {
    return true;
  }
  if (t == "n" || t == "N" || t == "no" || t == "No" || t == "NO" || t == "off" || t == "Off" || t == "OFF") {
    return false;
  }
  return std::nullopt;
}

Result<bool> DecodeFlag(const Node& node, std::string_view what) {
  const Node& n = node.Resolved();
  if (n.IsScalar()) {
    if (n.Tag() == kBoolTag) {
      if (auto b = coreBool(n.Text())) return *b;
    }
    // The flag word is matched whatever the tag, which lets "yes" in quotes through. true and
    // false are not flag words, so a quoted "true", whose tag is !!str, falls to the error.
    if (auto b = FlagWord(n.Text())) return *b;
  }
  return MismatchError(node, what, "flag");
}

Result<bool> DecodeBool(const Node& node, std::string_view what) {
  const Node& n = node.Resolved();
  if (n.IsScalar() && n.Tag() == kBoolTag) {
    if (auto b = coreBool(n.Text())) return *b;
  }
  return MismatchError(node, what, "bool");
}

Result<int64_t> DecodeInt(const Node& node, std::string_view what) {
  const Node& n = node.Resolved();
  if (!n.IsScalar() || n.Tag() != kIntTag) return MismatchError(node, what, "integer");
  int64_t value = 0;
  if (!parseCoreInt(n.Text(), value)) {
    std::string subject = what.empty() ? std::string() : " for " + std::string(what);
    return ErrorAt(node, "integer " + platform::Quote(n.Text()) + subject + " does not fit in 64 bits");
  }
  return value;
}

Result<std::vector<std::string>> DecodeTextList(const Node& node, std::string_view what) {
  std::vector<std::string> out;
  const Node& n = node.Resolved();
  if (n.IsNull()) return out;
  if (!n.IsSequence()) return MismatchError(node, what, "list of texts");
  out.reserve(n.Children().size());
  for (size_t i = 0; i < n.Children().size(); ++i) {
    const Node& item = *n.Children()[i];
    if (!item.Resolved().IsScalar()) {
      // The index goes into the path: for topics and [a, [b]] the error names topics[1].
      return MismatchError(item, what.empty() ? std::string() : std::string(what) + "[" + std::to_string(i) + "]",
                           "text");
    }
    out.push_back(item.IsNull() ? std::string() : item.Resolved().Text());
  }
  return out;
}

Result<std::map<std::string, std::string>> DecodeTextMap(const Node& node, std::string_view what) {
  std::map<std::string, std::string> out;
  const Node& n = node.Resolved();
  if (n.IsNull()) return out;
  if (!n.IsMapping()) return MismatchError(node, what, "mapping of texts");
  auto pairs = MappingPairs(n);
  if (!pairs.ok()) return pairs.error();
  for (const Pair& p : *pairs) {
    // MappingPairs lets keys that are not scalars through, so they are refused here rather than
    // read as their tag.
    if (!p.Key->Resolved().IsScalar()) return MismatchError(*p.Key, what, "text key");
    std::string key = KeyText(*p.Key);
    const Node& v = p.Value->Resolved();
    if (!v.IsScalar()) {
      return MismatchError(*p.Value, what.empty() ? std::string() : std::string(what) + "." + key, "text");
    }
    out[key] = v.IsNull() ? std::string() : v.Text();
  }
  return out;
}

Result<Value> DecodeValue(const Node& node) {
  // A new decoder for each call gives each call the full budget.
  ValueDecoder decoder;
  return decoder.decode(node);
}

}  // namespace vestak::yaml
