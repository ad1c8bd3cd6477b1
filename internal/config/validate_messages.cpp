/*
 * Turns the outcome of a check into one message, or an empty Error when the input passes. The
 * checks stop at the first fault they find, so a caller gets one problem at a time. Offending
 * values go through Quote, while the accepted values that joinTexts lists stay bare.
 */
#include "internal/config/validate_messages.hpp"

#include <unordered_set>

#include "internal/platform/quote.hpp"

namespace vestak::config {

using platform::Quote;

std::string joinTexts(const std::vector<std::string>& items, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += sep;
    out += items[i];
  }
  return out;
}

std::string indexedLabel(std::string_view label, size_t i) {
  return std::string(label) + "[" + std::to_string(i) + "]";
}

Error unrecognisedSettingError(std::string_view section, std::vector<std::string> unrecognised,
                               const std::vector<std::string>& valid) {
  if (unrecognised.empty()) return Error();
  // Taking the smallest key makes the message independent of the order in which a map yields its
  // keys. The empty case has returned above, so there is an element to dereference.
  const std::string& first = *std::min_element(unrecognised.begin(), unrecognised.end());
  std::string msg = "unrecognised ";
  msg += section;
  msg += " setting ";
  msg += Quote(first);
  msg += " in config; valid settings: ";
  msg += joinTexts(valid, ", ");
  return Error::New(std::move(msg));
}

std::string quotedAlternatives(const std::vector<std::string>& allowed) {
  std::string out;
  // Two values need their own form: the loop below would put a comma before "or". One value comes
  // out quoted alone, and an empty list gives an empty text.
  if (allowed.size() == 2) return Quote(allowed[0]) + " or " + Quote(allowed[1]);
  for (size_t i = 0; i < allowed.size(); ++i) {
    if (i > 0) out += (i + 1 == allowed.size()) ? ", or " : ", ";
    out += Quote(allowed[i]);
  }
  return out;
}

Error validateEnum(std::string_view field, const std::optional<std::string>& value,
                   const std::vector<std::string>& allowed) {
  if (!value) return Error();
  for (const std::string& a : allowed) {
    if (*value == a) return Error();
  }
  std::string msg = "invalid ";
  msg += field;
  msg += ' ';
  msg += Quote(*value);
  msg += "; must be ";
  msg += quotedAlternatives(allowed);
  return Error::New(std::move(msg));
}

Error validateMembers(std::string_view field, std::string_view noun,
                      const std::vector<std::string>& values,
                      const std::vector<std::string>& allowed) {
  // The set holds views into values, which outlives it. Membership is tested before repetition, so
  // two equal unknown members are reported as unrecognised at the first index, not as a duplicate
  // at the second.
  std::unordered_set<std::string_view> seen;
  for (size_t i = 0; i < values.size(); ++i) {
    const std::string& m = values[i];
    bool known = std::find(allowed.begin(), allowed.end(), m) != allowed.end();
    auto prefix = [&] { return indexedLabel(field, i) + ": "; };
    if (!known) {
      return Error::New(prefix() + "unrecognised " + std::string(noun) + " " + Quote(m) + "; valid " +
                        std::string(noun) + "s: " + joinTexts(allowed, ", "));
    }
    if (!seen.insert(m).second) {
      return Error::New(prefix() + "duplicate " + std::string(noun) + " " + Quote(m));
    }
  }
  return Error();
}

}  // namespace vestak::config
