#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "internal/gh/auth.hpp"
#include "internal/gh/errors.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/utf8.hpp"
#include "internal/termtext/escape.hpp"

namespace vestak::gh {

namespace {

/// Letters, digits, ".", "-" and "+", with at least one letter or digit, so
/// that the key names a licence and nothing else.
bool isLicenceIdentifier(const std::string& key) {
  bool alnum = false;
  for (char c : key) {
    bool letter_or_digit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!letter_or_digit && c != '.' && c != '-' && c != '+') return false;
    alnum = alnum || letter_or_digit;
  }
  return alnum;
}

/// A body written to `LICENSE` as it comes must hold text: not empty, and
/// no control character but tab, line feed, form feed (the page break of
/// the GNU licence texts) and carriage return, nor a bidirectional
/// formatting mark.
Error checkLicenceBody(std::string_view body) {
  if (body.empty()) return Error::New("the licence body is empty");
  for (size_t at = 0; at < body.size();) {
    platform::DecodedRune d = platform::DecodeRune(body.substr(at));
    const char32_t r = d.rune;
    if (d.valid && r != '\t' && r != '\n' && r != '\f' && r != '\r' && termtext::needsEscape(r)) {
      return Error::New(fmt::format("the licence body holds the control character U+{:04X} at byte {}",
                                    static_cast<uint32_t>(r), at));
    }
    at += d.size;
  }
  return Error();
}

}  // namespace

Result<std::string> FetchLicence(RESTClient& client, const std::string& key) {
  if (!isLicenceIdentifier(key)) {
    return Error::New("fetching licence " + platform::Quote(key) +
                      ": not a licence identifier (letters, digits, \".\", \"-\" and \"+\" only)");
  }
  nlohmann::json licence;
  if (Error err = client.Do("GET", "licenses/" + key, std::nullopt, &licence)) {
    return Error::Wrap("fetching licence " + platform::Quote(key) + ": ", boundedHTTPError(err));
  }
  if (!licence.is_object() || !licence.contains("body") || !licence["body"].is_string()) {
    return Error::New("fetching licence " + platform::Quote(key) + ": the answer holds no body");
  }
  std::string body = licence["body"].get<std::string>();
  if (Error err = checkLicenceBody(body)) {
    return Error::Wrap("fetching licence " + platform::Quote(key) + ": ", err);
  }
  return body;
}

}  // namespace vestak::gh
