#include <nlohmann/json.hpp>

#include "internal/gh/auth.hpp"
#include "internal/gh/errors.hpp"
#include "internal/platform/quote.hpp"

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
  return licence["body"].get<std::string>();
}

}  // namespace vestak::gh
