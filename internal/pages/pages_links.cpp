/*
 * Renders the owned regions of a static page by passing its text through one replacement after
 * another, and builds the icon buttons of the links region. Each step works on the output of the
 * step before, and an error ends the chain without a partial page. Addresses come from the
 * configuration and are escaped for the `href`, while labels and icon names come from the table of
 * link types and go in as they are.
 */
#include "internal/pages/pages_links.hpp"

#include <string>
#include <vector>

#include "internal/pages/pages_regions.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/text.hpp"

namespace vestak::pages {

namespace {

// A scheme begins with a letter, so `1a:b` has none and passes as a relative address.
bool isSchemeChar(char c, bool first) {
  bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (first) return alpha;
  return alpha || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// A browser drops blanks and control characters around an address and
// tabs and line breaks inside it before it reads the scheme, so such an
// address is refused whole; otherwise an address with a scheme must use
// https or http, and one without is relative.
bool safeLinkAddress(std::string_view address) {
  // The bytes are read as unsigned because in a signed `char` the bytes of non-ASCII text are
  // negative, would fall below 0x20 and be refused.
  for (unsigned char c : address) {
    if (c <= 0x20 || c == 0x7f) return false;
  }
  size_t colon = address.find(':');
  // A colon in first place has no name before it and so starts no scheme.
  if (colon == std::string_view::npos || colon == 0) return true;
  for (size_t i = 0; i < colon; ++i) {
    if (!isSchemeChar(address[i], i == 0)) return true;  // "a/b:c" is a relative path
  }
  std::string scheme = platform::LowerASCII(address.substr(0, colon));
  return scheme == "https" || scheme == "http";
}

}  // namespace

std::string pagesIconMaskURL(std::string_view icon) {
  std::string url = "https://" + std::string(kIconCDNHost);
  if (icon.ends_with("-24")) {
    url += "/npm/@primer/octicons@19.36.0/build/svg/";
  } else {
    url += "/npm/simple-icons@16.30.0/icons/";
  }
  url += icon;
  url += ".svg";
  return url;
}

Result<std::string> replacePagesLinks(std::string_view text, const model::PagesSettings& pages) {
  Result<pagesRegion> region = readPagesRegion(text, kLinksStart, kLinksEnd, "pages.links");
  if (!region.ok()) return region.error();
  std::vector<std::string> buttons;
  for (const model::PagesLinkType& link : model::OrderedLinks(&pages)) {
    std::string key(link.Key);
    // `pages.Links` must hold a value here; `renderStaticPages` checks that before it calls.
    auto it = pages.Links->find(key);
    if (it == pages.Links->end() || it->second.empty()) continue;
    std::string address = it->second;
    if (key == "email") {
      // The prefix already fixes the scheme, and the check below would refuse `mailto:`.
      address = "mailto:" + address;
    } else if (!safeLinkAddress(address)) {
      return Error::New("pages.links." + key + " address " + platform::Quote(address) +
                        " must be an https or http address");
    }
    std::string mask = pagesIconMaskURL(link.Icon);
    std::string label(link.Label);
    buttons.push_back(region->indent + "  <a class=\"icon-button\" href=\"" + platform::EscapeHTML(address) + "\" aria-label=\"" +
                      label + "\" title=\"" + label +
                      "\" style=\"display:inline-flex;padding:10px;color:inherit\"><span aria-hidden=\"true\" "
                      "style=\"display:block;width:24px;height:24px;background-color:currentColor;-webkit-mask:url('" +
                      mask + "') center/contain no-repeat;mask:url('" + mask +
                      "') center/contain no-repeat\"></span></a>");
  }
  // With no button the body stays empty: the old content and the `nav` go, and the two markers end
  // up on neighbouring lines.
  std::string body;
  if (!buttons.empty()) {
    const std::string& nl = region->newline;
    body = region->indent +
           "<nav class=\"connection-links\" aria-label=\"Connect\" style=\"display:flex;flex-wrap:wrap;gap:0.4rem\">" +
           nl;
    for (size_t i = 0; i < buttons.size(); ++i) {
      if (i > 0) body += nl;
      body += buttons[i];
    }
    body += nl + region->indent + "</nav>" + nl;
  }
  return region->replace(text, body);
}

Result<std::string> renderStaticPages(const config::Config& cfg, std::string_view text, std::string_view repoURL) {
  const model::RepositorySettings* repository = cfg.Repository ? &*cfg.Repository : nullptr;
  Result<std::string> page = replacePagesNavigation(text, repository, repoURL);
  if (!page.ok()) return page;
  page = replacePagesLicense(*page, cfg.License, repoURL);
  if (!page.ok()) return page;
  if (cfg.Pages && cfg.Pages->Links) return replacePagesLinks(*page, *cfg.Pages);
  return page;
}

}  // namespace vestak::pages
