#pragma once
// The generic value a YAML node decodes to, for the keys a record does
// not declare; records hold it without the decoding helpers.

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace vestak::yaml {

/// A decoded value of any shape (what a catch-all map holds): null, flag,
/// integer, float, text, list, or mapping with its keys in file order.
struct Value {
  using Sequence = std::vector<Value>;
  using Mapping = std::vector<std::pair<std::string, Value>>;
  using Data = std::variant<std::monostate, bool, int64_t, double, std::string, Sequence, Mapping>;

  Data data;

  Value() = default;
  Value(bool b) : data(b) {}                        // NOLINT
  Value(int64_t i) : data(i) {}                     // NOLINT
  Value(double d) : data(d) {}                      // NOLINT
  Value(std::string s) : data(std::move(s)) {}      // NOLINT
  Value(const char* s) : data(std::string(s)) {}    // NOLINT
  Value(Sequence s) : data(std::move(s)) {}         // NOLINT
  Value(Mapping m) : data(std::move(m)) {}          // NOLINT

  bool IsNull() const { return std::holds_alternative<std::monostate>(data); }
  bool operator==(const Value& other) const { return data == other.data; }
};

}  // namespace vestak::yaml
