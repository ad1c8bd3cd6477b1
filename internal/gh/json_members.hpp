#pragma once
// Members of GitHub's JSON answers, read by their expected type. An absent
// member, or one that is null, reads as empty text, false or an empty
// list; a member of another type is a decoding error, so that an answer
// GitHub never sends is not mistaken for one without that member.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "internal/platform/error.hpp"

namespace vestak::gh {

/// "a string", "an object", "a number", ... for messages.
const char* JSONTypeName(const nlohmann::json& value);

/// The member's text when `obj` is an object holding a string at `key`;
/// empty text otherwise, whatever else is there.
std::string LenientText(const nlohmann::json& obj, const char* key);

/// Reads the members of one answer; the first mismatch is kept and every
/// later read gives the empty value.
class MemberReader {
 public:
  /// `what` names the answer in errors ("repository"). An answer that is
  /// not an object is itself a mismatch.
  MemberReader(const nlohmann::json& answer, std::string what);

  std::string Text(const char* key);
  bool Flag(const char* key);
  std::vector<std::string> TextList(const char* key);
  /// An integer, or nothing when absent or null.
  std::optional<int64_t> Integer(const char* key);
  /// A text, or nothing when absent or null (the empty text is a text).
  std::optional<std::string> OptionalText(const char* key);
  /// A nested object, or nullptr when absent or null.
  const nlohmann::json* Object(const char* key);
  /// Whether the member is there and not null.
  bool Has(const char* key) const;

  /// "decoding <what>: member \"key\" is <type>, expected <type>".
  const Error& err() const { return err_; }

 private:
  const nlohmann::json* member(const char* key, nlohmann::json::value_t want, const char* wantName);

  const nlohmann::json& answer_;
  std::string what_;
  Error err_;
};

}  // namespace vestak::gh
