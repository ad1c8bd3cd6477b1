/*
 * Turns text into a JSON value in two passes. The first runs a SAX handler that only counts
 * nesting; the second builds the tree, and runs only once the first has found the whole text valid
 * and within the bound. The text is scanned twice so that no tree past the bound is built.
 */
#include "internal/gh/json_decode.hpp"

#include <fmt/format.h>

namespace vestak::gh {

namespace {

// Follows the nesting of the events and stops the parse at the first
// container past the bound; nothing is kept.
class depthCheck : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool tooDeep = false;

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return enter(); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return leave(); }
  bool start_array(std::size_t) override { return enter(); }
  bool end_array() override { return leave(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  // Counts before comparing: with a bound of 512 the 512th open container passes and the 513th
  // sets tooDeep. Returning false makes sax_parse stop at once.
  bool enter() {
    if (++depth_ > kMaxJSONDepth) {
      tooDeep = true;
      return false;
    }
    return true;
  }
  bool leave() {
    --depth_;
    return true;
  }

  int depth_ = 0;
};

}  // namespace

std::string ErrJSONNesting::Message() const { return fmt::format("nesting deeper than {} levels", kMaxJSONDepth); }

Result<nlohmann::json> DecodeJSON(std::string_view text) {
  depthCheck check;
  bool ok = nlohmann::json::sax_parse(text.begin(), text.end(), &check, nlohmann::json::input_format_t::json,
                                      /*strict=*/true);
  // Asked before ok, because a parse stopped by enter() also returns false and would otherwise be
  // reported as invalid JSON.
  if (check.tooDeep) return Error::Make<ErrJSONNesting>();
  if (!ok) return Error::New("invalid JSON");
  nlohmann::json value = nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return Error::New("invalid JSON");
  return value;
}

}  // namespace vestak::gh
