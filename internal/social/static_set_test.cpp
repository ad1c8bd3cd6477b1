/*
 * Checks how a config becomes the entries of a README card set, how demo image sizes are read from
 * file headers, and what the generator writes to disk. The first tests call the resolvers directly
 * on configs that are parsed from YAML or filled in by hand. The fixture tests go through run(),
 * which opens the output target, resolves assets, links, community and packages, and hands them
 * all to generateStaticAssets. State carries over inside a fixture test: later runs see the files
 * that earlier runs or WriteFile calls left behind, so the order of steps matters.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/config/load.hpp"
#include "internal/files/rooted_test_fixture.hpp"
#include "internal/social/asset_result_testing.hpp"
#include "internal/social/static_set.hpp"

namespace vestak::social {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A config that fails validation marks the test as failed but still yields an empty Config, so the
// caller goes on without dereferencing an error result.
config::Config parse(const std::string& yaml) {
  auto cfg = config::parseAndValidate(yaml, "config");
  EXPECT_TRUE(cfg.ok()) << cfg.error().Message();
  return cfg.ok() ? *cfg : config::Config{};
}

std::vector<std::string> keys(const std::vector<ReadmeLinkEntry>& links) {
  std::vector<std::string> out;
  for (const auto& l : links) out.push_back(l.Key);
  return out;
}

// Builds 32 bytes: the 8-byte PNG signature, the IHDR chunk length and tag, both dimensions, then
// 8 zero bytes. The explicit length 16 is needed because the literal holds NUL bytes, at which a
// plain C string would end.
std::string pngHeader(uint32_t w, uint32_t h) {
  std::string b("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  for (uint32_t v : {w, h}) {
    // PNG stores its integers big-endian, so the top byte goes first: 1280 becomes 00 00 05 00.
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<char>((v >> s) & 0xff));
  }
  return b + std::string(8, '\0');
}

TEST(StaticEntriesTest, PreferredLinksAndTheirDefaults) {
  config::Config ordered = parse(
      "pages:\n  links:\n    website: https://w.example\n    discord: https://discord.gg/abc\n"
      "    mastodon: https://m.example/@a\n    x: https://x.example/a\n    kofi: https://ko-fi.com/a\n");
  // Discord and Ko-fi are configured too but are not among the default links, and website comes
  // before mastodon, so the order is not alphabetical.
  EXPECT_THAT(keys(resolvePreferredLinks(&ordered)), ElementsAre("website", "mastodon", "x"));
  EXPECT_EQ(resolvePreferredLinks(&ordered)[0], (ReadmeLinkEntry{"website", "Website", "https://w.example"}));
  // Built by hand: the loader already refuses some of these forms.
  config::Config preferred;
  preferred.Pages.emplace().Links = std::map<std::string, std::string>{
      {"discord", " https://discord.gg/abc "}, {"website", "https://w.example"}, {"email", " "}};
  // Names are trimmed and matched without regard to case, so the second discord is a duplicate and
  // is dropped. The name "nosuch" has no link and the email link is blank, which leaves discord
  // and website in the order of this list. Discord, absent from the defaults, does appear when it
  // is named.
  preferred.Social.emplace().Readme.emplace().PreferredLinks =
      std::vector<std::string>{"Discord", " discord ", "nosuch", "email", "website"};
  auto links = resolvePreferredLinks(&preferred);
  EXPECT_THAT(keys(links), ElementsAre("discord", "website"));
  EXPECT_EQ(links[0].URL, "https://discord.gg/abc");
  EXPECT_TRUE(resolvePreferredLinks(nullptr).empty());
}

TEST(StaticEntriesTest, CommunityResolution) {
  config::Config two = parse("pages:\n  links:\n    forum: https://forum.example\n    discord: https://discord.gg/abc\n");
  // With both links configured and no explicit choice, forum wins over discord.
  EXPECT_EQ(resolveCommunity(&two, "o", "r")->Platform, "forum");
  // The value "none" switches the community off even though a usable link is configured.
  config::Config none = parse("pages:\n  links:\n    discord: https://discord.gg/abc\nsocial:\n  readme:\n    community: none\n");
  EXPECT_FALSE(resolveCommunity(&none, "o", "r"));
  // With no community link, enabled discussions serve as the fallback, and their URL is built from
  // the owner and repository arguments.
  config::Config discussions = parse("repository:\n  has_discussions: true\n");
  auto d = resolveCommunity(&discussions, "o", "r");
  ASSERT_TRUE(d);
  EXPECT_EQ(*d, (ReadmeCommunityEntry{"discussions", "https://github.com/o/r/discussions", ""}));
  EXPECT_FALSE(resolveCommunity(nullptr, "o", "r"));
  // Matrix is accepted when named explicitly, yet the table below expects it not to be
  // live-capable: a community can be resolved without having a live card.
  config::Config matrix = parse("pages:\n  links:\n    matrix: https://matrix.to/#/r\nsocial:\n  readme:\n    community: matrix\n");
  EXPECT_EQ(*resolveCommunity(&matrix, "o", "r"), (ReadmeCommunityEntry{"matrix", "https://matrix.to/#/r", ""}));

  struct Case {
    const char* platform;
    const char* url;
    bool live;
  };
  // Being live depends on both platform and URL form: a Discord invite counts but a channel
  // address does not, and a Telegram path of one segment counts but one of three does not. A forum
  // needs a URL that is not blank, while discussions pass with an empty one.
  const Case cases[] = {{"forum", " https://f.example ", true}, {"forum", " ", false},
                        {"discord", "https://discord.gg/abc", true}, {"discord", "https://discord.com/channels/1", false},
                        {"telegram", "https://t.me/chan", true},     {"telegram", "https://t.me/a/b/c", false},
                        {"discussions", "", true},                   {"matrix", "https://matrix.to/#/r", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(isLiveCommunity(ReadmeCommunityEntry{c.platform, c.url, ""}), c.live) << c.platform << " " << c.url;
  }
  EXPECT_FALSE(isLiveCommunity(std::nullopt));
}

TEST(StaticEntriesTest, PackagesSponsorsAndNames) {
  config::Config pk;
  // Three managers go in and two come out: " BREW " is normalised to brew, and snap is dropped, as
  // apt is shown to be supported by the pkg-apt cards further down. The package name is the part
  // after the slash, in lower case.
  pk.Social.emplace().Readme.emplace().Packages = std::vector<std::string>{" BREW ", "snap", "apt"};
  auto pkgs = resolvePackages(&pk, "Owner/My-Tool", "");
  ASSERT_EQ(pkgs.size(), 2u);
  EXPECT_EQ(pkgs[0], (ReadmePackageEntry{"brew", "my-tool", ""}));
  // A third argument that is not empty replaces the name taken from the slug, after the same
  // trimming and lowercasing.
  EXPECT_EQ(resolvePackages(&pk, "x/y", " Repo ")[1].Package, "repo");

  // Without an explicit sponsors setting, the presence of a github_sponsors link decides; an
  // explicit true needs no link.
  config::Config autoNo = parse("pages:\n  links:\n    website: https://w.example\n");
  EXPECT_FALSE(staticSponsorsEnabled(&autoNo));
  config::Config autoYes = parse("pages:\n  links:\n    github_sponsors: https://github.com/sponsors/me\n");
  EXPECT_TRUE(staticSponsorsEnabled(&autoYes));
  config::Config forced = parse("social:\n  readme:\n    sponsors: true\n");
  EXPECT_TRUE(staticSponsorsEnabled(&forced));
  EXPECT_EQ(resolveSponsorsURL(&autoYes, "o"), "https://github.com/sponsors/me");
  // With no configured link the address is derived from the owner, so an empty owner leaves
  // nothing to build and gives an empty string.
  EXPECT_EQ(resolveSponsorsURL(&forced, "o"), "https://github.com/sponsors/o");
  EXPECT_EQ(resolveSponsorsURL(&forced, ""), "");

  EXPECT_EQ(formatRepoFullName("o", "r", "."), "o/r");
  EXPECT_EQ(formatRepoFullName("", "r", "."), "r");
  // With neither owner nor repository, the last directory of the path is the name, and its
  // trailing slash is ignored.
  EXPECT_EQ(formatRepoFullName("", "", "/tmp/some/project-dir/"), "project-dir");
}

TEST(StaticEntriesTest, DemoImageDimensionsFromTheirHeaders) {
  EXPECT_EQ(decodeDemoImageDimensions(pngHeader(1280, 720), " IMAGE/PNG ")->width, 1280);
  // Puts the chunk tag at offset 12 and the payload at 16. The RIFF size stays zero, and the
  // payloads below also begin with a zero chunk size, so these cases pass only while the decoder
  // ignores both sizes.
  auto webp = [](const std::string& tag, std::string payload) {
    std::string b = "RIFF" + std::string(4, '\0') + "WEBP" + tag + payload;
    return b;
  };
  // After the chunk size come a 3-byte frame tag, the start code 9d 01 2a and two little-endian
  // 16-bit sizes: 00 05 is 0x0500 = 1280 and d0 02 is 0x02d0 = 720. The whole header is 30 bytes
  // long.
  std::string vp8 = webp("VP8 ", std::string(4, '\0') + std::string("\x10\0\0\x9d\x01\x2a", 6) +
                                     std::string("\x00\x05\xd0\x02", 4));  // 1280 x 720
  auto v = decodeDemoImageDimensions(vp8, "image/webp");
  ASSERT_TRUE(v.ok()) << v.error().Message();
  EXPECT_EQ(v->width, 1280);
  EXPECT_EQ(v->height, 720);
  // VP8X stores each canvas side minus one in 24 little-endian bits, after the chunk size and 4
  // bytes of flags: ff 04 00 is 1279, so the width is 1280, and cf 02 00 is 719, so the height is
  // 720.
  std::string vp8x = webp("VP8X", std::string(8, '\0') + std::string("\xff\x04\0\xcf\x02\0", 6));
  auto x = decodeDemoImageDimensions(vp8x, "image/webp");
  ASSERT_TRUE(x.ok()) << x.error().Message();
  EXPECT_EQ(x->width, 1280);
  EXPECT_EQ(x->height, 720);
  // VP8L packs width minus one into the low 14 bits and height minus one into the next 14, stored
  // low byte first after the 0x2f signature byte.
  uint32_t bits = (1279u) | (719u << 14);
  std::string vp8l = webp("VP8L", std::string(4, '\0') + "\x2f" +
                                      std::string{static_cast<char>(bits & 0xff), static_cast<char>((bits >> 8) & 0xff),
                                                  static_cast<char>((bits >> 16) & 0xff), static_cast<char>(bits >> 24)});
  auto l = decodeDemoImageDimensions(vp8l, "image/webp");
  ASSERT_TRUE(l.ok()) << l.error().Message();
  EXPECT_EQ(l->width, 1280);
  EXPECT_EQ(l->height, 720);

  struct Case {
    std::string bytes;
    const char* type;
    const char* err;
  };
  // Each case breaks one thing and expects the exact message. The truncated one keeps 29 of the 30
  // VP8 bytes, so the last byte of the height is missing.
  const Case cases[] = {
      {pngHeader(0, 5), "image/png", "invalid PNG dimensions 0x5"},
      {"GIF89a" + std::string(30, '\0'), "image/png", "invalid PNG header"},
      {vp8.substr(0, 29), "image/webp", "truncated WebP VP8 header"},
      {webp("VP9 ", std::string(20, '\0')), "image/webp", "unsupported WebP chunk \"VP9 \""},
      {"RIFX" + vp8.substr(4), "image/webp", "invalid WebP RIFF header"},
      {pngHeader(1, 1), "image/gif", "unsupported demo image MIME \"image/gif\""},
  };
  for (const Case& c : cases) {
    auto r = decodeDemoImageDimensions(c.bytes, c.type);
    // An assertion rather than an expectation, because the next line reads the error, which a
    // successful result does not have.
    ASSERT_FALSE(r.ok()) << c.err;
    EXPECT_EQ(r.error().Message(), c.err);
  }
}

class StaticSetTest : public files::RootedDirTest {
 protected:
  // Runs the generator once and returns its asset rows. With no failure pointer, an error fails
  // the test; with one, the error is handed to the caller and the rows gathered so far are still
  // returned. The outcome is filled in only on success.
  std::vector<AssetResult> run(const config::Config& cfg, bool live = false, bool liveCommunity = false,
                               bool dryRun = false, Error* failure = nullptr, staticOutcome* outcome = nullptr) {
    auto target = openOutputTarget(root_, "pages", "", dryRun);
    EXPECT_TRUE(target.ok());
    auto assets = ResolveProjectAssets(&root_, "pages", &cfg, "o/hello-world");
    EXPECT_TRUE(assets.ok()) << assets.error().Message();
    staticRequest req;
    // The request keeps plain pointers to the root, the opened target and the config, so all three
    // must outlive the generateStaticAssets call.
    req.project = &root_;
    req.target = &target->target;
    req.pagesDir = "pages";
    req.cfg = &cfg;
    req.links = resolvePreferredLinks(&cfg);
    req.community = resolveCommunity(&cfg, "o", "hello-world");
    req.theme = DefaultTheme();
    req.assets = assets.ok() ? *assets : ProjectAssets{};
    req.live = live;
    req.liveCommunity = liveCommunity;
    req.packages = resolvePackages(&cfg, "o/hello-world", "hello-world");
    req.dryRun = dryRun;
    GenerateResult result;
    auto r = generateStaticAssets(req, result);
    // Success overwrites the caller's Error with an empty one, so one variable can serve several
    // runs without keeping an old message.
    if (failure) *failure = r.ok() ? Error() : r.error();
    else EXPECT_TRUE(r.ok()) << r.error().Message();
    if (outcome && r.ok()) *outcome = *r;
    return result.Assets;
  }
  static std::vector<std::string> names(const std::vector<AssetResult>& rows) {
    std::vector<std::string> out;
    // Shortens a row to the file name and status, such as "hero-dark.svg:created". For a path
    // without a slash, rfind gives npos, and adding 1 wraps to 0, which keeps the whole path.
    for (const auto& r : rows) out.push_back(r.Path.substr(r.Path.rfind('/') + 1) + ":" + std::string(word(r.Status)));
    return out;
  }
};

TEST_F(StaticSetTest, WritesTheSetInItsFixedOrder) {
  // Discord is not a default link, so here it supplies the community card while website supplies
  // the only link card.
  config::Config cfg = parse(
      "pages:\n  links:\n    website: https://w.example\n    discord: https://discord.gg/abc\n"
      "    github_sponsors: https://github.com/sponsors/o\nsocial:\n  readme:\n    packages: [apt]\n");
  dir_.WriteFile("pages/demo-still.png", pngHeader(640, 360));
  staticOutcome outcome;
  auto rows = run(cfg, false, false, false, nullptr, &outcome);
  // Seven cards, each dark before light, give 14 rows. The order is part of the contract, and
  // ElementsAre fails on any reordering.
  EXPECT_THAT(names(rows), ElementsAre("hero-dark.svg:created", "hero-light.svg:created", "link-website-dark.svg:created",
                                       "link-website-light.svg:created", "community-dark.svg:created",
                                       "community-light.svg:created", "pkg-apt-dark.svg:created",
                                       "pkg-apt-light.svg:created", "demo-dark.svg:created", "demo-light.svg:created",
                                       "sponsors-dark.svg:created", "sponsors-light.svg:created",
                                       "footer-dark.svg:created", "footer-light.svg:created"));
  EXPECT_EQ(rows[0].Path, "pages/social/hero-dark.svg");
  EXPECT_TRUE(outcome.demoWritten);
  EXPECT_TRUE(outcome.footerWritten);
  EXPECT_THAT(dir_.ReadFile("pages/social/hero-dark.svg"), HasSubstr("Hello World"));
  // A second run finds every card current.
  for (const auto& r : run(cfg)) EXPECT_EQ(r.Status, "unchanged") << r.Path;
  // With the live set drawing a live-capable community, the static set leaves it out.
  auto withLive = names(run(cfg, true, true));
  // The first run wrote this file, so if the card were still part of the set it would be listed as
  // unchanged; a count of zero shows that it was left out.
  EXPECT_EQ(std::count(withLive.begin(), withLive.end(), "community-dark.svg:unchanged"), 0);
}

TEST_F(StaticSetTest, SwitchesAndTheDemoLimit) {
  // These switches cover the cards that an empty config would otherwise draw. Sponsors is given as
  // a quoted string, which the loader must accept as well as a boolean.
  config::Config off = parse(
      "social:\n  readme:\n    header: false\n    demo: false\n    footer: false\n    sponsors: 'false'\n");
  dir_.WriteFile("pages/icon.svg", "<svg><g>");  // not read at all without the header
  EXPECT_TRUE(run(off).empty());

  config::Config cfg;
  // 600 KiB is over the 512 KiB limit. The small still image beside it does not step in: the demo
  // rows are skipped and the large file is reported in the outcome.
  dir_.WriteFile("pages/demo.webp", std::string(600 * 1024, 'x'));
  dir_.WriteFile("pages/demo-still.png", pngHeader(10, 10));
  Error failure;
  staticOutcome outcome;
  // The header is drawn again from here on, so the malformed icon has to go first or it would fail
  // the run.
  ASSERT_EQ(::unlink(dir_.Join("pages/icon.svg").c_str()), 0);
  auto rows = run(cfg, false, false, true, &failure, &outcome);
  ASSERT_FALSE(failure) << failure.Message();
  EXPECT_THAT(names(rows), ElementsAre("hero-dark.svg:created", "hero-light.svg:created", "demo-dark.svg:skipped",
                                       "demo-light.svg:skipped", "footer-dark.svg:created", "footer-light.svg:created"));
  EXPECT_EQ(rows[2].Reason, "demo image exceeds 512 KiB embed limit");
  EXPECT_EQ(outcome.tooLargeDemo, "pages/demo.webp");
  EXPECT_FALSE(dir_.Exists("pages/social")) << "a dry run writes nothing";

  // 524288 is 512 * 1024. The resulting header error proves that the size check let the file
  // through, so the limit is inclusive.
  dir_.WriteFile("pages/demo.webp", std::string(524288, 'x'));  // exactly at the limit: read and decoded
  rows = run(cfg, false, false, true, &failure);
  EXPECT_EQ(failure.Message(), "decoding demo image \"pages/demo.webp\" dimensions: invalid WebP RIFF header");

  ASSERT_EQ(::unlink(dir_.Join("pages/demo.webp").c_str()), 0);
  dir_.WriteFile("pages/icon.svg", "<svg><g>");
  run(cfg, false, false, true, &failure);
  // Searching with rfind from position 0 tests for a prefix, which leaves the parser's own wording
  // at the end unchecked.
  EXPECT_EQ(failure.Message().rfind("rendering hero SVG: sanitizing hero SVG icon: parsing inline SVG: ", 0), 0u)
      << failure.Message();
}

}  // namespace
}  // namespace vestak::social
