/*
 * Turns the config into the link, community, package and sponsor entries of the README, and draws
 * the SVG cards that local data is enough for. The resolve functions normalise keys and look up
 * addresses; such entries reach generateStaticAssets inside a staticRequest. It renders each
 * enabled card as a dark and light pair, hands the pair to writeSVGPair and stops at the first
 * error, when earlier pairs have already been handed over. The demo image's size is taken from its
 * header bytes, without decoding any pixels.
 */
#include "internal/social/static_set.hpp"

#include <filesystem>
#include <set>

#include <fmt/format.h>

#include "internal/model/pages.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/repo_address.hpp"
#include "internal/platform/text.hpp"
#include "internal/social/cards.hpp"
#include "internal/social/community_links.hpp"
#include "internal/social/root_files.hpp"
#include "internal/social/tables.hpp"
#include "internal/social/text_util.hpp"

namespace vestak::social {

using platform::Quote;

namespace {

// Null when any level of the config is absent. Otherwise the pointer leads into cfg and must not
// outlive it.
const std::map<std::string, std::string>* linksOf(const config::Config* cfg) {
  if (!cfg || !cfg->Pages || !cfg->Pages->Links) return nullptr;
  return &*cfg->Pages->Links;
}

// A missing key and a blank address both give an empty string, so callers need one test. The
// lookup is exact, which is why resolvePreferredLinks lowers its keys first.
std::string linkAddress(const config::Config* cfg, const std::string& key) {
  const auto* links = linksOf(cfg);
  if (!links) return "";
  auto it = links->find(key);
  return it == links->end() ? "" : std::string(platform::TrimUnicodeSpace(it->second));
}

// These keys are kept out of the default link pills and are the ones the automatic community
// choice looks for.
bool isCommunityKey(std::string_view k) {
  for (const char* c : {"irc", "forum", "slack", "matrix", "discord", "telegram"}) {
    if (k == c) return true;
  }
  return false;
}

// Has no bounds check: the caller must know that four bytes follow `at`. The cast to unsigned char
// stops bytes from 0x80 up from sign-extending into the higher bits. 00 00 02 80 gives 640.
uint32_t bigEndian32(std::string_view b, size_t at) {
  return (static_cast<uint32_t>(static_cast<unsigned char>(b[at])) << 24) |
         (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16) |
         (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

// Goes from the highest byte down, so 7F 02 00 with n 3 gives 0x27F, which is 639. n may be at
// most 4, and the bounds are again the caller's to check.
uint32_t littleEndian(std::string_view b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

struct demoCandidate {
  const char* file;
  const char* type;
};
// The order is the preference: the PNG is looked at only when the WebP is absent.
constexpr demoCandidate kDemoCandidates[] = {{"demo.webp", "image/webp"}, {"demo-still.png", "image/png"}};

// Uses the first candidate that exists. A symlink, a non-regular file or an undecodable header
// ends the search with an error instead of moving on, while having no candidate at all is a
// normal, empty outcome.
Result<staticOutcome> generateStaticDemo(const staticRequest& req, GenerateResult& result) {
  for (const demoCandidate& c : kDemoCandidates) {
    std::string path = joinSlash(req.pagesDir, c.file);
    if (Error err = checkRootParents(*req.project, path)) return err;
    // Lstat describes the entry itself, so a symlink shows up as one and is refused below rather
    // than followed.
    auto info = req.project->Lstat(path);
    if (!info.ok()) {
      if (platform::IsNotExist(info.error())) continue;
      return Error::Wrap("inspecting " + Quote(path) + ": ", info.error());
    }
    if (info->IsSymlink()) return Error::New(Quote(path) + " is a symlink");
    if (!info->IsRegular()) return Error::New(Quote(path) + " is not a regular file");
    // Too large is a recorded skip, not a failure. The path goes back in tooLargeDemo, and the
    // other candidate is not tried.
    if (info->size > kDemoImageCap) {
      recordSkippedPair(*req.target, "demo", "demo image exceeds 512 KiB embed limit", result);
      return staticOutcome{false, path, false};
    }
    // The file can change after Lstat, so the cap applies to the read as well, and a file gone by
    // now counts as absent.
    auto bytes = readRootRegularFile(*req.project, path, kDemoImageCap);
    if (!bytes.ok()) return Error::Wrap("reading demo image " + Quote(path) + ": ", bytes.error());
    if (!bytes->exists) continue;
    auto size = decodeDemoImageDimensions(bytes->bytes, c.type);
    if (!size.ok()) return Error::Wrap("decoding demo image " + Quote(path) + " dimensions: ", size.error());
    auto pair = RenderDemo(req.assets.Title, bytes->bytes, c.type, size->width, size->height, req.theme);
    if (!pair.ok()) return Error::Wrap("rendering demo SVG: ", pair.error());
    if (Error err = writeSVGPair(*req.target, "demo", pair->dark, pair->light, req.dryRun, result)) return err;
    return staticOutcome{true, "", false};
  }
  return staticOutcome{};
}

}  // namespace

// A non-empty preference list wins: it keeps its own order, is not held to three entries, and
// loses repeats and keys that lack an address or an icon row. "Forum" and " forum " are one key
// after normalising. If nothing in it survives, the result is empty; the default choice below is
// not used as a fallback.
std::vector<ReadmeLinkEntry> resolvePreferredLinks(const config::Config* cfg) {
  std::vector<ReadmeLinkEntry> out;
  if (!linksOf(cfg)) return out;
  auto preferred = config::EffectiveSocialPreferredLinks(cfg);
  if (preferred && !preferred->empty()) {
    std::set<std::string> taken;
    for (const std::string& item : *preferred) {
      std::string key = platform::LowerASCII(platform::TrimUnicodeSpace(item));
      if (key.empty() || taken.count(key)) continue;
      std::string url = linkAddress(cfg, key);
      const IconInfo* row = LookupLinkIcon(key);
      if (url.empty() || !row) continue;
      taken.insert(key);
      out.push_back(ReadmeLinkEntry{key, std::string(row->Label), url});
    }
    return out;
  }
  for (const model::PagesLinkType& kind : model::OrderedLinks(&*cfg->Pages)) {
    // Counts added entries, so skipped kinds do not use up one of the three places.
    if (out.size() >= 3) break;
    std::string key(kind.Key);
    if (isCommunityKey(key) || key == "patreon" || key == "github_sponsors" || key == "kofi") continue;
    std::string url = linkAddress(cfg, key);
    const IconInfo* row = LookupLinkIcon(key);
    if (url.empty() || !row) continue;
    out.push_back(ReadmeLinkEntry{key, std::string(row->Label), url});
  }
  return out;
}

// "none" gives no entry. "auto" takes the first community link with an address in OrderedLinks
// order, then discussions if the repository has them, else nothing. Any other mode is taken as the
// platform itself and yields an entry even when its URL is empty, so callers must allow for that.
std::optional<ReadmeCommunityEntry> resolveCommunity(const config::Config* cfg, std::string_view owner,
                                                     std::string_view repo, std::string_view host) {
  std::string mode = config::EffectiveSocialCommunity(cfg);
  if (mode == "none") return std::nullopt;
  std::string discussions;
  if (!owner.empty() && !repo.empty()) {
    discussions = platform::RepoWebURL(host, owner, repo, "/discussions");
  }
  if (mode == "auto") {
    if (cfg && cfg->Pages) {
      for (const model::PagesLinkType& kind : model::OrderedLinks(&*cfg->Pages)) {
        std::string key(kind.Key);
        if (!isCommunityKey(key)) continue;
        std::string url = linkAddress(cfg, key);
        if (!url.empty()) return ReadmeCommunityEntry{key, url, ""};
      }
    }
    if (cfg && cfg->Repository && cfg->Repository->HasDiscussions.value_or(false)) {
      return ReadmeCommunityEntry{"discussions", discussions, ""};
    }
    return std::nullopt;
  }
  if (mode == "discussions") return ReadmeCommunityEntry{"discussions", discussions, ""};
  return ReadmeCommunityEntry{mode, linkAddress(cfg, mode), ""};
}

// Forum, discord and telegram need a URL their check accepts; discussions counts whatever its URL.
// The remaining platforms, such as irc or slack, are never live and so get the static banner.
bool isLiveCommunity(const std::optional<ReadmeCommunityEntry>& entry) {
  if (!entry) return false;
  const std::string& p = entry->Platform;
  if (p == "forum") return !platform::TrimUnicodeSpace(entry->URL).empty();
  if (p == "discord") return !ExtractDiscordInviteCode(entry->URL).empty();
  if (p == "telegram") return !extractTelegramPath(entry->URL).empty();
  return p == "discussions";
}

std::vector<ReadmePackageEntry> resolvePackages(const config::Config* cfg, std::string_view fullName,
                                                std::string_view repo) {
  std::vector<ReadmePackageEntry> out;
  auto hosts = config::EffectiveSocialPackages(cfg);
  if (!hosts) return out;
  std::string name = platform::LowerASCII(platform::TrimUnicodeSpace(repo));
  // With no repo name, the part of fullName after the first slash serves: "Acme/Widget" gives
  // "widget". A name without a slash is used whole.
  if (name.empty()) {
    std::string full = std::string(platform::TrimUnicodeSpace(fullName));
    size_t slash = full.find('/');
    name = platform::LowerASCII(slash == std::string::npos ? full : std::string(platform::TrimUnicodeSpace(std::string_view(full).substr(slash + 1))));
  }
  for (const std::string& h : *hosts) {
    std::string host = platform::LowerASCII(platform::TrimUnicodeSpace(h));
    // Hosts absent from the package table are dropped silently.
    if (LookupPackageHost(host)) out.push_back(ReadmePackageEntry{host, name, ""});
  }
  return out;
}

// A configured link beats the address built from the owner; with neither, the result is empty.
std::string resolveSponsorsURL(const config::Config* cfg, std::string_view owner, std::string_view host) {
  std::string link = linkAddress(cfg, "github_sponsors");
  if (!link.empty()) return link;
  if (!owner.empty()) return platform::HostWebURL(host, "/sponsors/" + std::string(owner));
  return "";
}

// In "auto" only a configured github_sponsors link switches the card on. The owner-based address
// that resolveSponsorsURL can build does not count.
bool staticSponsorsEnabled(const config::Config* cfg) {
  std::string mode = config::EffectiveSocialSponsors(cfg);
  if (mode == "auto") return !linkAddress(cfg, "github_sponsors").empty();
  return mode == "true";
}

// Without a repo name, even if the owner is known, the name of the directory is used. Making the
// path absolute first lets "." resolve to the real directory name; if that fails, dir is used as
// given.
std::string formatRepoFullName(std::string_view owner, std::string_view repo, std::string_view dir) {
  if (!owner.empty() && !repo.empty()) return std::string(owner) + "/" + std::string(repo);
  if (owner.empty() && !repo.empty()) return std::string(repo);
  std::error_code ec;
  std::filesystem::path abs = std::filesystem::absolute(std::string(dir), ec);
  std::filesystem::path p = ec ? std::filesystem::path(std::string(dir)) : abs.lexically_normal();
  // filename() is empty for a path ending in a slash, so "/work/site/" must become "/work/site" to
  // give "site". A lone "/" is left as it is.
  std::string s = p.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return std::filesystem::path(s).filename().string();
}

// Reads fixed header offsets only, so success does not prove that the rest of the image is intact.
// Each branch checks the length before it touches the bytes.
Result<imageSize> decodeDemoImageDimensions(std::string_view b, std::string_view mediaType) {
  using namespace std::string_view_literals;
  std::string type = platform::LowerASCII(platform::TrimUnicodeSpace(mediaType));
  if (type == "image/png") {
    // IHDR must be the first chunk: its type sits at 12, width at 16 and height at 20, hence the
    // 24 bytes.
    if (b.size() < 24 || b.substr(0, 8) != "\x89PNG\r\n\x1a\n"sv || b.substr(12, 4) != "IHDR") {
      return Error::New("invalid PNG header");
    }
    int64_t w = bigEndian32(b, 16), h = bigEndian32(b, 20);
    if (w == 0 || h == 0) return Error::New(fmt::format("invalid PNG dimensions {}x{}", w, h));
    return imageSize{w, h};
  }
  if (type == "image/webp") {
    if (b.size() < 16 || !b.starts_with("RIFF") || b.substr(8, 4) != "WEBP") return Error::New("invalid WebP RIFF header");
    // The first chunk's tag tells which of three layouts follows; its payload begins at byte 20,
    // after the tag and a four-byte chunk size.
    std::string_view tag = b.substr(12, 4);
    if (tag == "VP8 ") {
      if (b.size() < 30) return Error::New("truncated WebP VP8 header");
      // A clear lowest bit marks a key frame, the only kind that carries the start code and
      // dimensions.
      if ((static_cast<unsigned char>(b[20]) & 1) != 0 || b.substr(23, 3) != "\x9d\x01\x2a"sv) {
        return Error::New("invalid WebP VP8 keyframe header");
      }
      // The low 14 bits are the size and the top two a scaling hint, so bytes 80 42 (0x4280) mask
      // to 0x280, a width of 640.
      int64_t w = littleEndian(b, 26, 2) & 0x3FFF, h = littleEndian(b, 28, 2) & 0x3FFF;
      if (w == 0 || h == 0) return Error::New(fmt::format("invalid WebP VP8 dimensions {}x{}", w, h));
      return imageSize{w, h};
    }
    if (tag == "VP8L") {
      if (b.size() < 25 || static_cast<unsigned char>(b[20]) != 0x2F) return Error::New("invalid WebP VP8L header");
      // Two 14-bit fields hold width and height less one. For 640x480 the bits are 639 + (479 <<
      // 14) = 7848575, and adding one to each field restores the size. It can therefore never be
      // zero.
      uint32_t bits = littleEndian(b, 21, 4);
      return imageSize{static_cast<int64_t>(bits & 0x3FFF) + 1, static_cast<int64_t>((bits >> 14) & 0x3FFF) + 1};
    }
    if (tag == "VP8X") {
      if (b.size() < 30) return Error::New("truncated WebP VP8X header");
      // The canvas size is two 24-bit values, also stored less one.
      return imageSize{static_cast<int64_t>(littleEndian(b, 24, 3)) + 1, static_cast<int64_t>(littleEndian(b, 27, 3)) + 1};
    }
    return Error::New("unsupported WebP chunk " + Quote(tag));
  }
  return Error::New("unsupported demo image MIME " + Quote(mediaType));
}

// req.target must be set, and req.project too whenever an icon or the demo is to be read. The
// returned outcome reports only on the demo and the footer; each pair's handling goes through
// result.
Result<staticOutcome> generateStaticAssets(const staticRequest& req, GenerateResult& result) {
  const config::Config* cfg = req.cfg;
  const outputTarget& target = *req.target;
  staticOutcome out;
  if (config::EffectiveSocialReadmeHeader(cfg)) {
    HeroOptions hero = heroOptionsFor(req.assets, req.theme);
    if (!req.assets.IconPath.empty() && !req.assets.IconFormat.empty()) {
      auto icon = readRootRegularFile(*req.project, req.assets.IconPath, kIconCap);
      if (!icon.ok()) return Error::Wrap("reading project icon " + Quote(req.assets.IconPath) + ": ", icon.error());
      // A missing icon file just leaves the hero without icon data, whereas a failed read stops
      // the whole run.
      if (icon->exists) {
        hero.IconData = icon->bytes;
        hero.IconMIME = req.assets.IconFormat == "png" ? "image/png" : req.assets.IconFormat == "svg" ? "image/svg+xml" : "";
      }
    }
    auto pair = RenderHero(hero);
    if (!pair.ok()) return Error::Wrap("rendering hero SVG: ", pair.error());
    if (Error err = writeSVGPair(target, "hero", pair->dark, pair->light, req.dryRun, result)) return err;
  }
  for (const ReadmeLinkEntry& link : req.links) {
    auto pair = RenderLinkPill(link.Key, link.Label, req.theme);
    if (!pair.ok()) return Error::Wrap("rendering link pill " + Quote(link.Key) + ": ", pair.error());
    if (Error err = writeSVGPair(target, "link-" + link.Key, pair->dark, pair->light, req.dryRun, result)) return err;
  }
  // Left out only when the run is live and the platform is live too. A live run with an irc
  // community still gets its banner here.
  if (req.community && (!req.live || !req.liveCommunity)) {
    CommunityBannerOptions o;
    o.Platform = req.community->Platform;
    o.Theme = req.theme;
    auto pair = RenderCommunityBanner(o);
    if (!pair.ok()) return Error::Wrap("rendering static community SVG: ", pair.error());
    if (Error err = writeSVGPair(target, "community", pair->dark, pair->light, req.dryRun, result)) return err;
  }
  for (const ReadmePackageEntry& pkg : req.packages) {
    auto pair = RenderPackageCard(pkg.Host, req.theme);
    if (!pair.ok()) return Error::Wrap("rendering package card " + Quote(pkg.Host) + ": ", pair.error());
    if (Error err = writeSVGPair(target, "pkg-" + pkg.Host, pair->dark, pair->light, req.dryRun, result)) return err;
  }
  if (config::EffectiveSocialDemo(cfg)) {
    auto demo = generateStaticDemo(req, result);
    if (!demo.ok()) return demo.error();
    out.demoWritten = demo->demoWritten;
    out.tooLargeDemo = demo->tooLargeDemo;
  }
  if (staticSponsorsEnabled(cfg)) {
    cardPair pair = RenderSponsors("", "", "", req.theme);
    if (Error err = writeSVGPair(target, "sponsors", pair.dark, pair.light, req.dryRun, result)) return err;
  }
  if (config::EffectiveSocialFooter(cfg)) {
    cardPair pair = RenderFooter(req.theme);
    if (Error err = writeSVGPair(target, "footer", pair.dark, pair.light, req.dryRun, result)) return err;
    out.footerWritten = true;
  }
  return out;
}

}  // namespace vestak::social
