#pragma once
// The YAML node layer: an immutable tree parsed from one YAML document.
// Nothing outside this package sees the parser library.
//
// Every node knows its kind, its resolved tag (YAML 1.2 core schema), its
// scalar style, its text, its children in file order, its position and the
// line comment written after it. Aliases stay alias nodes that point at
// their target. Duplicate keys are kept, so each check can report them in
// its own words (see MappingPairs).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "internal/platform/error.hpp"

namespace vestak::yaml {

enum class Kind { kScalar, kMapping, kSequence, kAlias };

/// How a node was written. Collections are kFlow or kBlock; scalars one of
/// the five scalar styles; aliases kAlias.
enum class Style { kPlain, kSingleQuoted, kDoubleQuoted, kLiteral, kFolded, kFlow, kBlock, kAlias };

// Resolved tags, as the short forms the checks compare and print.
inline constexpr std::string_view kStrTag = "!!str";
inline constexpr std::string_view kBoolTag = "!!bool";
inline constexpr std::string_view kIntTag = "!!int";
inline constexpr std::string_view kFloatTag = "!!float";
inline constexpr std::string_view kNullTag = "!!null";
inline constexpr std::string_view kMapTag = "!!map";
inline constexpr std::string_view kSeqTag = "!!seq";

class Node {
 public:
  yaml::Kind Kind() const { return kind_; }
  yaml::Style Style() const { return style_; }
  /// The resolved tag: "!!str", "!!bool", "!!int", "!!float", "!!null",
  /// "!!map", "!!seq"; an explicit tag outside the core schema as written.
  /// For an alias: the tag of its target.
  const std::string& Tag() const;
  /// The text of a scalar (after unquoting and folding); the anchor name of
  /// an alias; empty for collections.
  const std::string& Text() const { return text_; }
  /// Children in file order. A mapping holds key and value nodes in
  /// alternation (a key with no value has a null scalar as its value).
  const std::vector<const Node*>& Children() const { return children_; }
  /// The target of an alias, nullptr for other kinds.
  const Node* Alias() const { return alias_; }
  /// The node itself, or for an alias the node it finally stands for.
  const Node& Resolved() const;
  /// The anchor defined on this node, empty when none.
  const std::string& Anchor() const { return anchor_; }
  /// 1-based line and column of the node's first character.
  int Line() const { return line_; }
  int Column() const { return column_; }
  /// The comment after the node on the line where it ends, exactly as
  /// written from its "#" to the line end (no line break); empty when none.
  /// Kept for scalars, aliases and flow collections.
  const std::string& LineComment() const { return lineComment_; }

  bool IsScalar() const { return kind_ == Kind::kScalar; }
  bool IsMapping() const { return kind_ == Kind::kMapping; }
  bool IsSequence() const { return kind_ == Kind::kSequence; }
  bool IsAlias() const { return kind_ == Kind::kAlias; }
  /// A scalar resolved as null (empty, "~", null, Null, NULL), following
  /// aliases.
  bool IsNull() const;
  /// A scalar whose resolved tag is the given one (aliases not followed).
  bool IsScalarTagged(std::string_view tag) const { return kind_ == Kind::kScalar && Tag() == tag; }

 private:
  friend class Builder;
  yaml::Kind kind_ = Kind::kScalar;
  yaml::Style style_ = Style::kPlain;
  std::string tag_;
  std::string text_;
  std::string anchor_;
  std::vector<const Node*> children_;
  const Node* alias_ = nullptr;
  int line_ = 1;
  int column_ = 1;
  std::string lineComment_;
};

/// One parsed document. Copies share the same immutable tree; a Node
/// reference taken from a Document stays valid while any copy lives.
class Document {
 public:
  /// The root node. Empty or comment-only input gives an empty mapping, and
  /// so does a default-constructed Document.
  const Node& Root() const;

 private:
  friend class Builder;
  struct Storage;
  std::shared_ptr<const Storage> storage_;
};

/// Parses one YAML document. Refuses, before parsing, text that is not
/// valid UTF-8 or holds a NUL byte; refuses a second document. Errors read
/// "line L, column C: message" (the first error met); the parser library
/// prints nothing.
Result<Document> Parse(std::string_view text);

/// The core-schema tag of a plain scalar's text: "!!null", "!!bool",
/// "!!int", "!!float" or "!!str".
std::string ResolvePlainTag(std::string_view text);

/// "line L, column C: " followed by the message, for the node's position.
Error ErrorAt(const Node& node, std::string_view message);

}  // namespace vestak::yaml
