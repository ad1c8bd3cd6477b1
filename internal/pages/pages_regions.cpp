/*
 * Finds marker-delimited regions in a page and fills them with repository links. Each replace
 * function first passes a page without its markers through, then has readPagesRegion validate the
 * markers and return byte offsets, builds the list items and splices them in with
 * pagesRegion::replace. Offsets belong to the exact text they were read from, so each region is
 * located afresh in the current text. Markers are validated before the empty address is
 * considered.
 */
#include "internal/pages/pages_regions.hpp"

#include <string>
#include <vector>

#include "internal/platform/text.hpp"

namespace vestak::pages {

namespace {

// The line around `at`: from after the previous LF to the next LF.
std::string_view lineAt(std::string_view text, size_t at, size_t* lineStart = nullptr) {
  // The view points into `text` and may end in a CR, which the callers trim away.
  auto [begin, finish] = platform::LineBounds(text, at);
  if (lineStart) *lineStart = begin;
  return text.substr(begin, finish - begin);
}

// Unset and false both count as not declared.
bool declaredTrue(const std::optional<bool>& flag) { return flag.has_value() && *flag; }

// A link before rendering. The address is escaped when written out, but the caption goes in as it
// stands, so it must be literal text that needs no escaping.
struct navigationItem {
  std::string address;
  std::string caption;
};

}  // namespace

// Blanks after the start marker lie past `start`, so they are dropped with the old body.
std::string pagesRegion::replace(std::string_view text, std::string_view body) const {
  std::string out(text.substr(0, start));
  out += newline;
  out += body;
  // The indent lies before `end`, inside the replaced range; without putting it back the end
  // marker would slide to the start of its line.
  out += indent;
  out += text.substr(end);
  return out;
}

Result<pagesRegion> readPagesRegion(std::string_view text, std::string_view startMarker, std::string_view endMarker,
                                    std::string_view label) {
  std::string name(label);
  // With exactly one of each marker, the two finds below cannot miss and no second region can be
  // confused with the first.
  if (platform::CountOf(text, startMarker) != 1 || platform::CountOf(text, endMarker) != 1) {
    return Error::New(name + " requires exactly one " + std::string(startMarker) + " and " + std::string(endMarker) +
                      " in index.html");
  }
  size_t startAt = text.find(startMarker);
  size_t endAt = text.find(endMarker);
  if (startAt > endAt) return Error::New(name + " markers are reversed");
  size_t endLine = 0;
  // Each marker must be its whole line after trimming, so surrounding blanks pass and other text
  // does not. Two markers sharing a line fail as well.
  if (platform::Trim(lineAt(text, startAt)) != startMarker || platform::Trim(lineAt(text, endAt, &endLine)) != endMarker) {
    return Error::New(name + " markers must be on separate lines");
  }
  pagesRegion region;
  region.start = startAt + startMarker.size();
  region.end = endAt;
  // The line trims to the marker alone, so this slice is blank space only: a line starting at 40
  // with the marker at 44 gives four characters.
  region.indent = std::string(text.substr(endLine, endAt - endLine));
  region.newline = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
  return region;
}

Result<std::string> replacePagesNavigationRegion(std::string_view text, const model::RepositorySettings* repository,
                                                 std::string_view repoURL, bool footer) {
  std::string_view startMarker = footer ? kFooterNavigationStart : kNavigationStart;
  std::string_view endMarker = footer ? kFooterNavigationEnd : kNavigationEnd;
  // Only a page without either marker opts out; a lone one goes on and is refused for its count.
  if (text.find(startMarker) == std::string_view::npos && text.find(endMarker) == std::string_view::npos) {
    return std::string(text);
  }
  Result<pagesRegion> region = readPagesRegion(text, startMarker, endMarker, "pages navigation");
  if (!region.ok()) return region.error();
  if (repoURL.empty()) return std::string(text);

  bool hasWiki = repository && declaredTrue(repository->HasWiki);
  bool hasDiscussions = repository && declaredTrue(repository->HasDiscussions);
  std::string url(repoURL);
  std::vector<navigationItem> items;
  // When there is a wiki it takes the "Documentation" caption, so the readme link becomes
  // "Overview" and no caption appears twice.
  items.push_back({url + "?tab=readme-ov-file", hasWiki ? "Overview" : "Documentation"});
  if (hasWiki) items.push_back({url + "/wiki", "Documentation"});
  if (hasDiscussions) items.push_back({url + "/discussions", "Discussions"});
  // The last item differs: the header ends with Download, the footer with Support unless wiki and
  // discussions are both declared. A wiki alone gives Overview, Documentation, Support.
  if (!footer) {
    items.push_back({url + "/releases", "Download"});
  } else if (!(hasWiki && hasDiscussions)) {
    items.push_back({url + "/blob/HEAD/SUPPORT.md", "Support"});
  }
  std::string attributes = footer ? "" : " target=\"_blank\" rel=\"noopener noreferrer\"";
  std::string body;
  for (const navigationItem& item : items) {
    body += region->indent + "<li><a" + attributes + " href=\"" + platform::EscapeHTML(item.address) + "\">" + item.caption +
            "</a></li>" + region->newline;
  }
  return region->replace(text, body);
}

Result<std::string> replacePagesNavigation(std::string_view text, const model::RepositorySettings* repository,
                                           std::string_view repoURL) {
  Result<std::string> header = replacePagesNavigationRegion(text, repository, repoURL, false);
  if (!header.ok()) return header;
  // Works on the header pass's output, since filling the header may have moved the footer's
  // offsets.
  return replacePagesNavigationRegion(*header, repository, repoURL, true);
}

Result<std::string> replacePagesLicense(std::string_view text, std::string_view license, std::string_view repoURL) {
  if (text.find(kLicenseStart) == std::string_view::npos && text.find(kLicenseEnd) == std::string_view::npos) {
    return std::string(text);
  }
  Result<pagesRegion> region = readPagesRegion(text, kLicenseStart, kLicenseEnd, "pages license");
  if (!region.ok()) return region.error();
  if (repoURL.empty()) return std::string(text);
  std::string body;
  // For no licence the empty body still goes through `replace`, which removes an old link.
  if (!license.empty() && license != "none") {
    // Two escapes for two layers: the tab name for the query here, then the whole address for the
    // HTML attribute below.
    std::string address = std::string(repoURL) + "?tab=" + platform::QueryEscape(std::string(license) + "-1-ov-file");
    body = region->indent + "<li><a href=\"" + platform::EscapeHTML(address) + "\">License</a></li>" + region->newline;
  }
  return region->replace(text, body);
}

bool hasPagesRepositoryLinks(std::string_view text) {
  return text.find(kNavigationStart) != std::string_view::npos ||
         text.find(kFooterNavigationStart) != std::string_view::npos ||
         text.find(kLicenseStart) != std::string_view::npos;
}

}  // namespace vestak::pages
