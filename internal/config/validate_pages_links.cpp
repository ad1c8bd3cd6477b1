/*
 * Checks the links of the pages section and returns the first failure. validatePagesLinks fixes
 * the order in which links are visited, in two passes that share a set of finished keys, and
 * validateLink judges one link on its own. The order of tests in validateLink matters, because
 * each failure has its own message.
 */
#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "internal/config/config.hpp"
#include "internal/config/validate_pages.hpp"
#include "internal/config/validate_text.hpp"
#include "internal/config/web_address.hpp"
#include "internal/platform/quote.hpp"

namespace vestak::config {

using platform::Quote;

namespace {

constexpr size_t kMaxLinkBytes = 2048;

bool isLinkKind(std::string_view key) { return model::FindPagesLinkType(key) != nullptr; }

Error validateLink(const model::PagesSettings& pages, const std::string& key, const std::string& value) {
  // The key is judged before the value, so an unknown key fails even when its value is empty.
  if (!isLinkKind(key)) return Error::New("unknown pages.links key " + Quote(key));
  // Returning here, before the generator test, lets a hugo or jekyll site keep blank links.
  if (value.empty()) return Error();
  if (pages.Generator && *pages.Generator != "static") {
    return Error::New("non-empty pages.links requires generator static");
  }
  // The limit is inclusive and counts bytes, not characters: 2048 pass and 2049 fail.
  if (value.size() > kMaxLinkBytes || containsUnicodeSpace(value) || containsControl(value)) {
    return Error::New("pages.links." + key +
                      " must not exceed 2048 bytes or contain whitespace or control characters");
  }
  if (key == "email") {
    if (value.find_first_of("?&#%") != std::string::npos || !isBareEmailAddress(value)) {
      return Error::New("pages.links.email must be a bare email address without mail headers");
    }
    return Error();
  }
  if (!isHTTPSURLWithoutCredentials(value)) {
    return Error::New("pages.links." + key + " must be a full HTTPS URL without credentials");
  }
  return Error();
}

}  // namespace

Error validatePagesLinks(const model::PagesSettings& pages) {
  if (!pages.Links) return Error();
  const auto& links = *pages.Links;
  std::unordered_set<std::string_view> done;
  // First the keys in the order they were written, then any the file did
  // not order (set in code) in byte order.
  for (const std::string& key : pages.linksOrder) {
    auto it = links.find(key);
    // A key missing from the map is skipped, and so is a repeated one. The set's views point into
    // linksOrder, which does not change during the call.
    if (it == links.end() || !done.insert(key).second) continue;
    if (Error err = validateLink(pages, it->first, it->second)) return err;
  }
  std::vector<std::string> rest;
  for (const auto& kv : links) {
    if (!done.count(kv.first)) rest.push_back(kv.first);
  }
  std::sort(rest.begin(), rest.end());
  for (const std::string& key : rest) {
    if (Error err = validateLink(pages, key, links.find(key)->second)) return err;
  }
  return Error();
}

}  // namespace vestak::config
