/*
 * Reads members of one parsed answer by expected type and turns a mismatch into an error that
 * names the member. The constructor checks that the answer is an object; after that the readers
 * share err_, which the first mismatch fills and which makes later reads return their empty value.
 * A caller can so read several members in a row and check err() once at the end. The answer is
 * held by reference and must outlive the reader, and also the pointers that Object returns.
 */
#include "internal/gh/json_members.hpp"

#include <cstdint>

#include "internal/platform/quote.hpp"

namespace vestak::gh {

namespace {

// The three number kinds share one word, so 30.5 read as an integer is reported as "a number,
// expected an integer".
const char* typeName(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::object:
      return "an object";
    case nlohmann::json::value_t::array:
      return "an array";
    case nlohmann::json::value_t::string:
      return "a string";
    case nlohmann::json::value_t::boolean:
      return "a boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      return "a number";
    default:
      return "a value of no JSON type";
  }
}

}  // namespace

const char* JSONTypeName(const nlohmann::json& value) { return typeName(value); }

std::string LenientText(const nlohmann::json& obj, const char* key) {
  if (!obj.is_object()) return "";
  auto it = obj.find(key);
  return it != obj.end() && it->is_string() ? it->get<std::string>() : "";
}

MemberReader::MemberReader(const nlohmann::json& answer, std::string what) : answer_(answer), what_(std::move(what)) {
  if (!answer_.is_object()) {
    err_ = Error::New("decoding " + what_ + ": answer is " + typeName(answer_) + ", expected an object");
  }
}

// After an error this is false for members that are present too, so a false result means "absent"
// only while err() is empty.
bool MemberReader::Has(const char* key) const {
  if (err_ || !answer_.is_object()) return false;
  auto it = answer_.find(key);
  return it != answer_.end() && !it->is_null();
}

const nlohmann::json* MemberReader::member(const char* key, nlohmann::json::value_t want, const char* wantName) {
  // A non-object answer has already set err_ in the constructor, so past this line answer_ is
  // known to be an object.
  if (err_) return nullptr;
  auto it = answer_.find(key);
  if (it == answer_.end() || it->is_null()) return nullptr;
  // Compares the exact stored type. That suits texts, flags, lists and objects, but a number may
  // be stored as one of three types, which is why Integer does its own lookup.
  if (it->type() == want) return &*it;
  err_ = Error::New("decoding " + what_ + ": member " + platform::Quote(key) + " is " + typeName(*it) +
                    ", expected " + wantName);
  return nullptr;
}

std::string MemberReader::Text(const char* key) {
  const nlohmann::json* m = member(key, nlohmann::json::value_t::string, "a string");
  return m ? m->get<std::string>() : std::string();
}

bool MemberReader::Flag(const char* key) {
  const nlohmann::json* m = member(key, nlohmann::json::value_t::boolean, "a boolean");
  return m && m->get<bool>();
}

std::vector<std::string> MemberReader::TextList(const char* key) {
  std::vector<std::string> out;
  const nlohmann::json* m = member(key, nlohmann::json::value_t::array, "an array");
  if (!m) return out;
  for (const auto& item : *m) {
    if (!item.is_string()) {
      // One wrong element discards the strings collected so far: ["a",1] gives an empty list and
      // an error, not a list of one.
      err_ = Error::New("decoding " + what_ + ": member " + platform::Quote(key) + " holds " + typeName(item) +
                        ", expected strings");
      return {};
    }
    out.push_back(item.get<std::string>());
  }
  return out;
}

std::optional<int64_t> MemberReader::Integer(const char* key) {
  if (err_) return std::nullopt;
  auto it = answer_.find(key);
  if (it == answer_.end() || it->is_null()) return std::nullopt;
  // The unsigned test must come first: the library stores non-negative integers as unsigned, and
  // is_number_integer() is true for those too. Otherwise 9223372036854775808 would be converted to
  // a wrong int64_t instead of being refused.
  if (it->is_number_unsigned()) {
    if (it->get<uint64_t>() <= uint64_t(INT64_MAX)) return int64_t(it->get<uint64_t>());
    err_ = Error::New("decoding " + what_ + ": member " + platform::Quote(key) + " is out of range");
    return std::nullopt;
  }
  if (it->is_number_integer()) return it->get<int64_t>();
  err_ = Error::New("decoding " + what_ + ": member " + platform::Quote(key) + " is " + typeName(*it) +
                    ", expected an integer");
  return std::nullopt;
}

std::optional<std::string> MemberReader::OptionalText(const char* key) {
  if (!Has(key)) return std::nullopt;
  std::string text = Text(key);
  // Text() returns empty text both for "" and for a mismatch; only err_ tells them apart here.
  if (err_) return std::nullopt;
  return text;
}

const nlohmann::json* MemberReader::Object(const char* key) {
  return member(key, nlohmann::json::value_t::object, "an object");
}

}  // namespace vestak::gh
