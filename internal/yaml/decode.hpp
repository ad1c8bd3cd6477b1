#pragma once
// Decoding YAML nodes into plain values: texts, flags, integers, lists,
// maps, and a generic value for keys a record does not declare. Every
// helper follows aliases. Failures read "line L, column C: message".

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "internal/platform/error.hpp"
#include "internal/yaml/node.hpp"
#include "internal/yaml/value.hpp"

namespace vestak::yaml {

/// One key and its value in a mapping.
struct Pair {
  const Node* Key;
  const Node* Value;
};

/// The key/value pairs of a mapping node (following an alias), in file
/// order, duplicates kept. Not a mapping: "line L, column C: expected a
/// mapping, got !!seq".
Result<std::vector<Pair>> Pairs(const Node& node);

/// Pairs, refusing a key written twice: "line L, column C: mapping key
/// "k" already defined at line L2, column C2".
Result<std::vector<Pair>> MappingPairs(const Node& node);

/// The first key of a mapping that repeats an earlier one, or nullptr.
const Node* FirstDuplicateKey(const Node& mapping);

/// The text of a key node (a scalar's text; for other kinds their tag).
std::string KeyText(const Node& key);

/// A mapping read as key text -> value node; refuses a non-mapping and
/// duplicate keys. A null node (an empty document) reads as empty.
Result<std::map<std::string, const Node*>> MapByKey(const Node& node);

// Every decoder below names `what` (a dotted key path, may be empty) in its
// failure: "line L, column C: cannot decode !!seq into <what> (<type>)".

/// "line L, column C: cannot decode <tag> into <what> (<type>)", or without
/// a path "line L, column C: cannot decode <tag> as <type>"; the position is
/// the node's own, the tag that of what it stands for.
Error MismatchError(const Node& node, std::string_view what, std::string_view type);

/// The literal text of any non-null scalar (a number or boolean gives the
/// characters written). Null gives the empty text.
Result<std::string> DecodeText(const Node& node, std::string_view what = {});

/// Whether the text is one of the older flag words and which value it
/// names: y Y yes Yes YES on On ON, n N no No NO off Off OFF.
std::optional<bool> FlagWord(std::string_view text);

/// A flag: a YAML boolean (true, True, TRUE, false, False, FALSE, or one
/// explicitly tagged !!bool), or a flag word quoted or not. A quoted true
/// or false is refused.
Result<bool> DecodeFlag(const Node& node, std::string_view what = {});

/// A strict boolean: only a scalar that resolves as !!bool.
Result<bool> DecodeBool(const Node& node, std::string_view what = {});

/// A signed 64-bit integer from a scalar resolving as !!int (decimal, 0o
/// octal, 0x hexadecimal, optional sign).
Result<int64_t> DecodeInt(const Node& node, std::string_view what = {});

/// A list of texts from a sequence of scalars (a null entry gives "").
Result<std::vector<std::string>> DecodeTextList(const Node& node, std::string_view what = {});

/// A map of text to text from a mapping of scalars; duplicate keys refused.
Result<std::map<std::string, std::string>> DecodeTextMap(const Node& node, std::string_view what = {});

/// Any node as a Value; scalars by their resolved tag; duplicate keys refused.
Result<Value> DecodeValue(const Node& node);

}  // namespace vestak::yaml
