/*
 * Builds the HTML bodies of the README's social blocks and puts them between their marker
 * comments. FormatReadmeBlocks turns a request into a table from block name to body, adding an
 * entry only for blocks that are switched on or have content. UpdateReadmeMarkers takes such a
 * table and passes the text through replaceBlock once per named block, each pass working on the
 * result of the one before. Both halves rely on the same block names, and a name outside that list
 * is an error.
 */
#include "internal/social/readme_blocks.hpp"

#include <fmt/format.h>

#include "internal/files/rooted_files.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/repo_address.hpp"
#include "internal/platform/text.hpp"
#include "internal/social/cards.hpp"
#include "internal/social/tables.hpp"
#include "internal/social/text_util.hpp"

namespace vestak::social {

using platform::Quote;

namespace {

// The bounds of the line holding `pos`: after the previous LF to before
// the next LF (and before a CR just ahead of it).
std::pair<size_t, size_t> lineAround(std::string_view text, size_t pos) {
  auto [start, end] = platform::LineBounds(text, pos);
  // The end > start test keeps an empty line from reading the character before its own start.
  if (end > start && text[end - 1] == '\r') --end;
  return {start, end};
}

// Finds the single marker pair, validates its placement and rebuilds the text as everything
// through the start marker's line, the new body, and everything from the end marker's line on. The
// checks run from coarse to fine, so each may rely on those before it.
Result<std::string> replaceBlock(const std::string& text, const std::string& name, const std::string& body,
                                 const std::string& lineBreak) {
  std::string start = MarkerStart(name), end = MarkerEnd(name);
  size_t starts = platform::CountOf(text, start), ends = platform::CountOf(text, end);
  // A README without either marker has not asked for this block and is returned as it is; only a
  // lone or repeated marker is an error.
  if (starts == 0 && ends == 0) return text;
  if (starts != 1 || ends != 1) {
    return Error::New(fmt::format("social marker {} requires exactly one {} and one {} (found {} start, {} end)",
                                  Quote(name), start, end, starts, ends));
  }
  // Both counts are exactly one here, so neither search can fail.
  size_t s = text.find(start), e = text.find(end);
  if (s > e) return Error::New("social markers for " + Quote(name) + " are reversed");
  auto [sStart, sEnd] = lineAround(text, s);
  auto [eStart, eEnd] = lineAround(text, e);
  // Trimming allows indentation and trailing blanks around a marker. Any other text on the line is
  // refused, since it would end up beside or inside the generated block; this also rejects both
  // markers on one line.
  if (platform::TrimUnicodeSpace(std::string_view(text).substr(sStart, sEnd - sStart)) != start ||
      platform::TrimUnicodeSpace(std::string_view(text).substr(eStart, eEnd - eStart)) != end) {
    return Error::New("social marker " + Quote(name) + " must be on a standalone line");
  }
  size_t innerStart = text.find('\n', s);
  innerStart = innerStart == std::string::npos ? text.size() : innerStart + 1;
  std::string_view inner =
      innerStart <= eStart ? std::string_view(text).substr(innerStart, eStart - innerStart) : std::string_view();
  // Replacing the body discards everything between the markers, so another block's marker in there
  // would be lost. Even a single foreign marker stops the update.
  for (const std::string& other : readmeBlockNames()) {
    if (other == name) continue;
    if (inner.find(MarkerStart(other)) != std::string_view::npos || inner.find(MarkerEnd(other)) != std::string_view::npos) {
      return Error::New("social marker " + Quote(name) + " overlaps with marker " + Quote(other));
    }
  }
  // Going to LF first and then to the file's own break keeps a body that already has CRLF from
  // ending up with a doubled CR.
  std::string newBody = platform::ReplaceAll(body, "\r\n", "\n");
  if (lineBreak == "\r\n") newBody = platform::ReplaceAll(newBody, "\n", "\r\n");
  while (!newBody.empty() && (newBody.back() == '\r' || newBody.back() == '\n')) newBody.pop_back();
  // sEnd lies before the marker line's own break, so one is added back. The body has lost its
  // trailing breaks by now and gets exactly one, which makes a second run with the same body give
  // the same text. With an empty body the two markers stand on adjacent lines.
  std::string out = text.substr(0, sEnd) + lineBreak;
  if (!newBody.empty()) out += newBody + lineBreak;
  out += text.substr(eStart);
  return out;
}

std::string centered(const std::string& element) { return "<p align=\"center\">\n  " + element + "\n</p>"; }

// Returns an empty string unless both owner and repository are known; FormatLinkedPicture then
// leaves out the link, so the picture still appears.
std::string githubPage(const ReadmeBlockRequest& r, std::string_view suffix) {
  std::string_view owner = platform::TrimUnicodeSpace(r.Owner), repo = platform::TrimUnicodeSpace(r.Repo);
  if (owner.empty() || repo.empty()) return "";
  return platform::RepoWebURL(r.Host, owner, repo, suffix);
}

}  // namespace

const std::vector<std::string>& readmeBlockNames() {
  static const std::vector<std::string> names = {"header", "links", "community", "packages", "demo",
                                                 "stats", "sponsors", "stars", "contributors", "footer"};
  return names;
}

std::string MarkerStart(std::string_view name) { return "<!-- vestak:social-" + std::string(name) + ":start -->"; }
std::string MarkerEnd(std::string_view name) { return "<!-- vestak:social-" + std::string(name) + ":end -->"; }

// The browser takes the source when the reader prefers a dark scheme and the img in every other
// case, so the light card is also the fallback. Values are escaped here, and callers should pass
// them raw to avoid double escaping.
std::string FormatPicture(std::string_view dark, std::string_view light, std::string_view alt) {
  return fmt::format(R"~(<picture><source media="(prefers-color-scheme: dark)" srcset="{}"><img src="{}" alt="{}"></picture>)~",
                     platform::EscapeHTML(dark), platform::EscapeHTML(light), platform::EscapeHTML(alt));
}

std::string FormatLinkedPicture(std::string_view link, std::string_view dark, std::string_view light,
                                std::string_view alt) {
  std::string l = std::string(platform::TrimUnicodeSpace(link));
  if (l.empty()) return FormatPicture(dark, light, alt);
  return "<a href=\"" + platform::EscapeHTML(l) + "\">" + FormatPicture(dark, light, alt) + "</a>";
}

std::pair<std::string, std::string> StaticAssetPair(std::string_view dir, std::string_view name) {
  std::string d = std::string(platform::TrimUnicodeSpace(dir));
  if (d.empty()) d = "pages/social";
  // Backslashes become slashes before the trailing ones are stripped, so a directory ending in a
  // backslash is handled too. For example, assets\cards// with the name x gives
  // assets/cards/x-dark.svg.
  d = platform::ReplaceAll(d, "\\", "/");
  while (!d.empty() && d.back() == '/') d.pop_back();
  return {files::cleanPath(d + "/" + std::string(name) + "-dark.svg"),
          files::cleanPath(d + "/" + std::string(name) + "-light.svg")};
}

std::pair<std::string, std::string> LiveAssetPair(std::string_view owner, std::string_view repo,
                                                  std::string_view revision, std::string_view name,
                                                  std::string_view host) {
  auto raw = [&](std::string_view theme) {
    // The path given is a bare file name, so the cards are expected at the top level of the
    // revision, not under AssetDir.
    return platform::RepoRawURL(host, platform::TrimUnicodeSpace(owner), platform::TrimUnicodeSpace(repo), platform::TrimUnicodeSpace(revision),
                                std::string(name) + "-" + std::string(theme) + ".svg");
  };
  return {raw("dark"), raw("light")};
}

std::string normalizeLinkHref(std::string_view key, std::string_view address) {
  std::string a = std::string(platform::TrimUnicodeSpace(address));
  if (a.empty()) return a;
  // Only a bare mail address gets the prefix. One that contains a scheme separator, or begins with
  // mailto: in any letter case, is kept.
  if (key == "email" && a.find("://") == std::string::npos && !hasPrefixFold(a, "mailto:")) return "mailto:" + a;
  return a;
}

std::vector<std::vector<std::string>> balancePackageRows(const std::vector<std::string>& lines) {
  std::vector<std::vector<std::string>> rows;
  size_t n = lines.size();
  if (n == 0) return rows;
  // Rounds n / 4 up to get the number of rows, so no row holds more than four lines.
  size_t r = (n + 3) / 4, next = 0;
  for (size_t i = 0; i < r; ++i) {
    // Each row gets the even share, and the first n % r rows take one more. Ten lines make three
    // rows of 4, 3 and 3; five make 3 and 2, rather than 4 and a lone 1.
    size_t take = n / r + (i < n % r ? 1 : 0);
    rows.emplace_back(lines.begin() + static_cast<long>(next), lines.begin() + static_cast<long>(next + take));
    next += take;
  }
  return rows;
}

readmeBlockTable FormatReadmeBlocks(const ReadmeBlockRequest& r) {
  readmeBlockTable out;
  std::string owner = std::string(platform::TrimUnicodeSpace(r.Owner)), repo = std::string(platform::TrimUnicodeSpace(r.Repo));
  // Live addresses need both owner and repository; if either is blank, or only written cards
  // exist, the pictures use paths under AssetDir.
  bool live = !owner.empty() && !repo.empty() && !r.WrittenAssetsOnly;
  std::string revision = std::string(platform::TrimUnicodeSpace(r.AssetRevision));
  // An explicit revision wins over the branch name, and the fixed name is the last resort. The
  // value matters only for live addresses.
  if (revision.empty()) revision = std::string(platform::TrimUnicodeSpace(r.LiveBranch));
  if (revision.empty()) revision = "social-assets";
  auto pair = [&](const std::string& name) {
    return live ? LiveAssetPair(owner, repo, revision, name, r.Host) : StaticAssetPair(r.AssetDir, name);
  };
  std::string title = std::string(platform::TrimUnicodeSpace(r.Title));
  if (title.empty()) title = repo;
  if (title.empty()) title = "Project";
  auto picture = [&](const std::string& name, const std::string& link, const std::string& alt) {
    auto [dark, light] = pair(name);
    return FormatLinkedPicture(link, dark, light, alt);
  };

  // The block is called header but its card files are named hero; the two names are not
  // interchangeable.
  if (r.Header) out["header"] = centered(picture("hero", r.HeaderLink, title));
  std::vector<std::string> pills;
  for (const ReadmeLinkEntry& l : r.Links) {
    std::string key = platform::LowerASCII(platform::TrimUnicodeSpace(l.Key));
    // The key becomes part of the card's file name, so an entry without one has no picture to
    // point at.
    if (key.empty()) continue;
    std::string alt = std::string(platform::TrimUnicodeSpace(l.Label));
    if (alt.empty()) {
      // Without a label the alternative text comes from the icon table, and for a key the table
      // does not know, from the key itself.
      const IconInfo* row = LookupLinkIcon(key);
      alt = row ? std::string(row->Label) : key;
    }
    pills.push_back("  " + picture("link-" + key, normalizeLinkHref(key, l.URL), alt));
  }
  if (!pills.empty()) {
    std::string body;
    for (const std::string& p : pills) body += (body.empty() ? "" : "\n") + p;
    out["links"] = "<p align=\"center\">\n" + body + "\n</p>";
  }
  if (r.Community) {
    // This local hides the namespace of the same name, but the platform:: calls still resolve,
    // because lookup of a name before :: considers only namespaces, types and templates.
    std::string platform = platform::LowerASCII(platform::TrimUnicodeSpace(r.Community->Platform));
    std::string alt = std::string(platform::TrimUnicodeSpace(r.Community->Alt));
    if (alt.empty()) {
      const IconInfo* row = LookupLinkIcon(platform);
      alt = row ? std::string(row->Label) + " community" : "Community";
    }
    out["community"] = centered(picture("community", std::string(platform::TrimUnicodeSpace(r.Community->URL)), alt));
  }
  std::vector<std::string> pkgLines;
  for (const ReadmePackageEntry& p : r.Packages) {
    std::string host = platform::LowerASCII(platform::TrimUnicodeSpace(p.Host));
    const PackageHostInfo* row = LookupPackageHost(host);
    // A host that is not in the table has no label or domain to build from, so the entry is left
    // out without an error.
    if (!row) continue;
    std::string link = std::string(platform::TrimUnicodeSpace(p.URL));
    // Without an address the link goes to the host's own domain, with the lower-cased package as
    // fragment: package Tool adds /#tool.
    if (link.empty()) {
      link = "https://" + std::string(row->Domain);
      std::string pkg = platform::LowerASCII(platform::TrimUnicodeSpace(p.Package));
      if (!pkg.empty()) link += "/#" + pkg;
    }
    pkgLines.push_back("  " + picture("pkg-" + host, link, std::string(row->Label)));
  }
  if (!pkgLines.empty()) {
    std::string rows;
    // Lines within a row are joined by plain newlines and the rows by an explicit HTML break, so
    // the balanced row sizes show in the rendered README.
    for (const auto& row : balancePackageRows(pkgLines)) {
      std::string joined;
      for (const std::string& l : row) joined += (joined.empty() ? "" : "\n") + l;
      rows += (rows.empty() ? "" : "\n  <br>\n") + joined;
    }
    out["packages"] = "<p align=\"center\">\n" + rows + "\n</p>";
  }
  // The generated demo card takes precedence over DemoImage. The latter is a single file without a
  // dark variant, so it becomes a plain img instead of a picture pair.
  if (r.Demo) {
    out["demo"] = centered(picture("demo", "", title + " demo"));
  } else if (!platform::TrimUnicodeSpace(r.DemoImage).empty()) {
    out["demo"] = centered("<img src=\"" + platform::EscapeHTML(platform::TrimUnicodeSpace(r.DemoImage)) + "\" alt=\"" + platform::EscapeHTML(title + " demo") + "\">");
  }
  if (r.Stats) out["stats"] = centered(picture("stats", githubPage(r, "/pulse"), title + " statistics"));
  if (r.Sponsors) {
    std::string link = std::string(platform::TrimUnicodeSpace(r.SponsorsLink));
    // The sponsors page belongs to the owner, so unlike githubPage this fallback does not need a
    // repository.
    if (link.empty() && !owner.empty()) link = platform::HostWebURL(r.Host, "/sponsors/" + owner);
    out["sponsors"] = centered(picture("sponsors", link, title + " sponsors"));
  }
  if (r.Stars) out["stars"] = centered(picture("stars", githubPage(r, ""), title + " star history"));
  if (r.Contributors) {
    out["contributors"] = centered(picture("contributors", githubPage(r, "/graphs/contributors"), title + " contributors"));
  }
  if (r.Footer) out["footer"] = centered(picture("footer", "https://" + std::string(kProductSiteHost), "Fitted by Vestak"));
  return out;
}

// Checks the names in the table before touching the text. An error from a later block returns no
// text at all, so the caller never receives a half-updated README.
Result<readmeUpdate> UpdateReadmeMarkers(std::string_view readme, const readmeBlockTable& blocks) {
  const auto& names = readmeBlockNames();
  for (const auto& [name, body] : blocks) {
    if (std::find(names.begin(), names.end(), name) == names.end()) {
      return Error::New("unknown README social marker " + Quote(name));
    }
  }
  // A single CRLF anywhere makes the replaced blocks use CRLF; text outside the blocks is not
  // converted.
  std::string lineBreak = readme.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
  std::string text(readme);
  // Walks the fixed name list rather than the map, whose order is alphabetical. With several
  // malformed blocks, this decides which error is reported.
  for (const std::string& name : names) {
    auto it = blocks.find(name);
    if (it == blocks.end()) continue;
    auto next = replaceBlock(text, name, it->second, lineBreak);
    if (!next.ok()) return next.error();
    text = std::move(*next);
  }
  // Compares whole texts, so rewriting a block with the content it already had counts as no
  // change.
  bool changed = text != readme;
  return readmeUpdate{std::move(text), changed};
}

}  // namespace vestak::social
