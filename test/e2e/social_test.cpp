// `vestak social` run as a user runs it: the static set on a fresh project,
// a dry run, and the live set against the stand-in GitHub server (star
// history with the star media type and sampled pages, contributors with
// avatars, GraphQL statistics and discussions).

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "test/support/browser.hpp"
#include "test/support/crash.hpp"
#include "test/support/process_helpers.hpp"
#include "test/support/standin_env.hpp"
#include "test/support/tempdir.hpp"

namespace vestak {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testsupport::RunOutput;

// Runs `vestak social` inside a cloned project and checks its output, the SVG cards under
// pages/social, the marked blocks of the README and the requests the server received. The fixture
// writes a config and a README before each test, and tests that need other content overwrite them
// before the run. Live tests seed the server with stars, contributors and statistics first, then
// script a failure over one endpoint if they need it. Files stay in the clone between runs of one
// test, so a second run sees the cards and README of the first. Validation, tracing and
// screenshots call xmllint, rsvg-convert, strace and chromium.
const char* kConfig =
    "repository:\n"
    "  description: Bespoke project templates for GitHub repositories.\n"
    "  has_discussions: true\n"
    "swatches: []\n";

std::string base64(const std::string& bytes) {
  // Base64 turns every started group of 3 bytes into 4 characters, and EVP_EncodeBlock adds a
  // closing NUL, hence the extra byte. Four input bytes give 4 * ((4 + 2) / 3) + 1 = 9.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  // The returned length leaves out the NUL, so this cuts it off: 9 becomes 8 in the example above.
  out.resize(static_cast<size_t>(n));
  return out;
}

// A file that cannot be opened reads as an empty string, without an error. A check that some text
// is absent therefore proves little unless another check shows that the file has content.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A README with the blocks of cards the static set writes (header,
// community) and of one it does not (stars).
const char* kBlocksReadme =
    "# Hello\n<!-- vestak:social-header:start -->\n<!-- vestak:social-header:end -->\n"
    "<!-- vestak:social-community:start -->\n<!-- vestak:social-community:end -->\n"
    "<!-- vestak:social-stars:start -->\n<!-- vestak:social-stars:end -->\n";

class SocialE2ETest : public testsupport::StandinCloneTest {
 protected:
  void SetUp() override {
    StandinCloneTest::SetUp();
    // A fatal assertion in the base set-up returns from that function alone, so it has to be asked
    // for here before the clone is used.
    if (HasFatalFailure()) return;
    repo.WriteFile(".vestak.yml", kConfig);
    // This default README has just the stars block, which a static run has no card for. Tests of
    // README updates replace it with kBlocksReadme.
    repo.WriteFile("README.md", "# Hello\n<!-- vestak:social-stars:start -->\n<!-- vestak:social-stars:end -->\n");
  }
  RunOutput social(std::vector<std::string> args, std::vector<std::string> drop = {}) {
    // The format option is put in front of the subcommand, and the caller's arguments follow it.
    // Names in drop are handed to the environment builder, which is how tests run without the
    // token.
    args.insert(args.begin(), {"--format", "plain", "social"});
    return testsupport::RunBinary(args, testsupport::StandinUserEnv(server, home, {}, drop), repo.path());
  }
  // 1600 stars (16 pages), three contributors (one a bot), statistics and
  // discussions, and an avatar picture.
  void seedLive() {
    nlohmann::json stars = nlohmann::json::array();
    for (int i = 0; i < 1600; ++i) {
      // Twenty stars fall on each day and months are cut at 28 days, so every date is valid and
      // the list ascends. The last star, i = 1599, has day 80, which gives month 1 + 79 / 28 = 3
      // and day 1 + 79 % 28 = 24: 2024-03-24.
      int day = 1 + i / 20;
      char buf[32];
      std::snprintf(buf, sizeof buf, "2024-%02d-%02dT12:00:00Z", 1 + (day - 1) / 28, 1 + (day - 1) % 28);
      stars.push_back(buf);
    }
    std::string png = testsupport::RunCommand({"sh", "-c", "printf '<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\"><rect width=\"64\" height=\"64\" fill=\"#f97316\"/></svg>' | rsvg-convert"}).out;
    // A PNG file carries these letters in its bytes 1 to 3, so a failed conversion stops the
    // seeding here and not later as a puzzling card.
    ASSERT_EQ(png.substr(1, 3), "PNG");
    std::string avatar = "https://" + server.host() + "/_web/avatars/alice.png";
    ASSERT_FALSE(server.Seed(
        {{"social",
          {{"stargazers", stars},
           {"contributors", {{{"login", "alice"}, {"type", "User"}, {"avatar_url", avatar}},
                             {{"login", "bob"}, {"type", "User"}, {"avatar_url", ""}},
                             {{"login", "renovate[bot]"}, {"type", "Bot"}}}},
           {"stats", {{"commits", 321}, {"openIssues", 4}, {"closedIssues", 56}, {"openPRs", 1}, {"mergedPRs", 78}}},
           {"discussions", {{"enabled", true}, {"count", 12}}},
           {"web", {{"/_web/avatars/alice.png", {{"content_type", "image/png"}, {"base64", base64(png)}}}}}}}}));
  }
  std::string card(const std::string& name) { return repo.Join("pages/social/" + name); }
  // Checks a card in two ways: xmllint for well-formed XML, and rsvg-convert for whether it can be
  // drawn. Any message from the renderer fails the check even if its status is 0. The rendered
  // picture is left beside the card in the clone.
  void expectValid(const std::string& name) {
    auto lint = testsupport::RunCommand({"xmllint", "--noout", card(name)});
    EXPECT_EQ(lint.status, 0) << name << lint.err;
    auto rsvg = testsupport::RunCommand({"rsvg-convert", "-o", card(name) + ".png", card(name)});
    EXPECT_EQ(rsvg.status, 0) << name << rsvg.err;
    EXPECT_EQ(rsvg.err, "") << name;
  }
};

TEST_F(SocialE2ETest, DryRunListsEveryCardAndWritesNothing) {
  repo.WriteFile("README.md", kBlocksReadme);
  RunOutput r = social({"--dry-run", "--update-readme"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The whole output is compared, so the order counts as well: hero, community, footer, dark
  // before light, and the README last. The stars block in the README adds no row, because a static
  // run draws no stars card.
  EXPECT_EQ(r.out,
            "would create pages/social/hero-dark.svg\nwould create pages/social/hero-light.svg\n"
            "would create pages/social/community-dark.svg\nwould create pages/social/community-light.svg\n"
            "would create pages/social/footer-dark.svg\nwould create pages/social/footer-light.svg\n"
            "would update README.md\n");
  EXPECT_FALSE(std::filesystem::exists(repo.Join("pages")));
  // A filled block holds a picture element, so its absence shows that the README was left as it
  // was.
  EXPECT_THAT(readFile(repo.Join("README.md")), Not(HasSubstr("picture")));
  EXPECT_THAT(server.Log(), IsEmpty()) << "a static run reads nothing from GitHub";
}

TEST_F(SocialE2ETest, StaticRunWritesTheStaticSetWithoutAToken) {
  repo.WriteFile("README.md", kBlocksReadme);
  // Leaving out the token proves that the static set does not depend on one.
  RunOutput r = social({"--update-readme"}, {"GH_ENTERPRISE_TOKEN"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("created pages/social/hero-dark.svg\n"));
  EXPECT_THAT(r.out, HasSubstr("updated README.md\n"));
  for (const char* name : {"hero-dark.svg", "hero-light.svg", "community-dark.svg", "footer-light.svg"}) expectValid(name);
  // Nothing publishes the live asset branch here: the README shows the
  // cards that were written, and no picture of a card that was not.
  std::string readme = readFile(repo.Join("README.md"));
  // The dark card is the alternative source and the light card the fallback image, both by paths
  // relative to the README.
  EXPECT_THAT(readme, HasSubstr("srcset=\"pages/social/hero-dark.svg\"><img src=\"pages/social/hero-light.svg\""));
  EXPECT_THAT(readme, HasSubstr("<!-- vestak:social-stars:start -->\n<!-- vestak:social-stars:end -->"));
  EXPECT_THAT(readme, Not(HasSubstr("/raw/")));
  EXPECT_THAT(readme, Not(HasSubstr("raw.githubusercontent.com")));
  // Nothing changed since the first run, so no card may be created again and the README must be
  // reported as unchanged.
  RunOutput again = social({"--update-readme"}, {"GH_ENTERPRISE_TOKEN"});
  EXPECT_THAT(again.out, Not(HasSubstr("created")));
  EXPECT_THAT(again.out, HasSubstr("unchanged README.md\n"));
}

TEST_F(SocialE2ETest, ReadmeImagesPointWhereTheCardsArePublished) {
  const std::string raw = "https://" + server.host() + "/octo/hello/raw/";
  struct Case {
    const char* what;
    std::string config;
    std::vector<std::string> args;
    std::string hero, stars;
  };
  // An empty stars value means that the stars block must stay empty. That is the first case, where
  // the README points at files of the clone and no stars card was drawn. In the other two the
  // block is filled, although the run draws no such card, because the address is that of the
  // published set.
  const std::vector<Case> cases = {
      {"not published", kConfig, {"--update-readme"}, "pages/social/hero-dark.svg", ""},
      {"published by the social workflow", std::string(kConfig) + "social:\n  enabled: true\n", {"--update-readme"},
       raw + "social-assets/hero-dark.svg", raw + "social-assets/stars-dark.svg"},
      {"a named revision", kConfig, {"--update-readme", "--assets-sha", "abc1234"}, raw + "abc1234/hero-dark.svg",
       raw + "abc1234/stars-dark.svg"},
  };
  for (const Case& c : cases) {
    // All cases share one clone, so config and README are written afresh; otherwise a case would
    // start from blocks filled by the one before.
    repo.WriteFile(".vestak.yml", c.config);
    repo.WriteFile("README.md", kBlocksReadme);
    RunOutput r = social(c.args, {"GH_ENTERPRISE_TOKEN"});
    ASSERT_EQ(r.status, 0) << c.what << r.err;
    std::string readme = readFile(repo.Join("README.md"));
    // The closing quote is part of the search, so the address must end exactly here and not merely
    // begin this way.
    EXPECT_THAT(readme, HasSubstr("srcset=\"" + c.hero + "\"")) << c.what;
    if (c.stars.empty()) {
      EXPECT_THAT(readme, HasSubstr("<!-- vestak:social-stars:start -->\n<!-- vestak:social-stars:end -->")) << c.what;
    } else {
      EXPECT_THAT(readme, HasSubstr("srcset=\"" + c.stars + "\"")) << c.what;
    }
    // Cards and links on the project's own (Enterprise) host, never on
    // github.com.
    EXPECT_THAT(readme, Not(HasSubstr("github.com"))) << c.what;
    EXPECT_THAT(readme, Not(HasSubstr("githubusercontent"))) << c.what;
    EXPECT_THAT(readme, HasSubstr("<a href=\"https://" + server.host() + "/octo/hello\">")) << c.what;
    EXPECT_THAT(readme, HasSubstr("<a href=\"https://" + server.host() + "/octo/hello/discussions\">")) << c.what;
  }
  EXPECT_THAT(readFile(card("hero-dark.svg")), HasSubstr(">" + server.host() + "/octo/hello</text>"))
      << "the card's footer names the repository on its own host";
}

TEST_F(SocialE2ETest, AWideScriptTaglineWrapsOntoTheSecondLine) {
  // 43 Japanese characters, 86 display cells, and no space: more than the
  // card's first line holds, less than its two lines.
  const std::string tagline =
      "\u30ea\u30dd\u30b8\u30c8\u30ea\u306e\u305f\u3081\u306e\u3001\u30d7\u30ed\u30b8\u30a7\u30af\u30c8"
      "\u306b\u5408\u308f\u305b\u3066\u4f5c\u3089\u308c\u305f\u30c6\u30f3\u30d7\u30ec\u30fc\u30c8\u3092"
      "\u7c21\u5358\u306b\u6574\u3048\u308b\u9053\u5177\u3067\u3059\u3002";
  repo.WriteFile(".vestak.yml", "repository:\n  description: " + tagline + "\nswatches: []\n");
  RunOutput r = social({}, {"GH_ENTERPRISE_TOKEN"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* name : {"hero-dark.svg", "hero-light.svg"}) {
    std::string hero = readFile(card(name));
    std::vector<std::string> lines;
    // Collects the text of each tagline element, from the end of its opening tag to the next
    // closing tag. Searching on from at + 1 keeps the loop from finding the same element again.
    for (size_t at = hero.find("<text class=\"h-tag\""); at != std::string::npos;
         at = hero.find("<text class=\"h-tag\"", at + 1)) {
      size_t open = hero.find('>', at) + 1;
      lines.push_back(hero.substr(open, hero.find("</text>", open) - open));
    }
    ASSERT_EQ(lines.size(), 2u) << name << hero;
    // The tagline has no space, so the two lines joined without one must give back every byte of
    // it.
    EXPECT_EQ(lines[0] + lines[1], tagline) << name << ": the tagline goes on in the second line, uncut";
    // Sizes are in bytes, but every character of this tagline takes three bytes in UTF-8, so the
    // longer string also has more characters.
    EXPECT_GT(lines[0].size(), lines[1].size()) << name << ": the first line is filled first";
    // Three bytes are exactly one character here, the ideographic full stop.
    EXPECT_NE(lines[1].substr(0, 3), "\u3002") << name << ": no line begins with a closing mark";
    expectValid(name);
  }
  // For a look at the drawn text.
  std::string shots = testsupport::ArtefactDir("social-wide-script");
  // The pictures are not compared with anything; the test just requires that they can be drawn.
  for (const char* name : {"hero-dark.svg", "hero-light.svg"}) {
    auto png = testsupport::RunCommand({"rsvg-convert", "-o", shots + "/" + name + ".png", card(name)});
    EXPECT_EQ(png.status, 0) << png.err;
  }
}

// Each card and the README reach the disk before their new names do: the
// file renamed (or linked) into place was flushed first, under strace.
TEST_F(SocialE2ETest, EveryCardAndTheReadmeAreFlushedBeforeTheyTakeTheirPlace) {
  repo.WriteFile("README.md", kBlocksReadme);
  const std::string log = home.Join("social.log");
  testsupport::Strace s{"fsync,fdatasync,rename,renameat,renameat2,link,linkat", "", log};
  // With decoded descriptors strace prints the path after the number, as in fsync(5</path>), and
  // both patterns below need that form.
  s.decodeFds = s.quiet = true;
  RunOutput r = testsupport::RunVestakTraced(s, {"--format", "plain", "social", "--update-readme"},
                                             testsupport::StandinUserEnv(server, home, {}, {"GH_ENTERPRISE_TOKEN"}),
                                             repo.path());
  ASSERT_EQ(r.status, 0) << r.err;
  // Takes the paths from the program's own rows, so the trace is checked against what it says it
  // wrote. Seven are expected: six static cards and the README.
  std::vector<std::string> written;
  std::istringstream rows(r.out);
  for (std::string row; std::getline(rows, row);) {
    for (const char* verb : {"created ", "updated "}) {
      if (row.rfind(verb, 0) == 0) written.push_back(row.substr(std::string(verb).size()));
    }
  }
  ASSERT_EQ(written.size(), 7u) << r.out;

  // Decoded descriptors show resolved paths. If the clone were reached through a symbolic link,
  // its unresolved path would not match their prefix.
  const std::string dir = std::filesystem::canonical(repo.path()).string();
  static const std::regex flush(R"(^f(?:data)?sync\(\d+<([^>]*)>\))");
  // Groups 2 and 3 are the directory and name of the source, 5 and 6 those of the target. Both
  // sides must be given as a directory descriptor with a name; a call with plain paths does not
  // match, and its file is then reported as not put in place.
  static const std::regex publish(R"re(^(?:rename|renameat2?|link|linkat)\((\d+)<([^>]*)>, "([^"]*)", (\d+)<([^>]*)>, "([^"]*)")re");
  std::set<std::string> flushed;
  int flushes = 0;
  std::map<std::string, std::string> publishedFrom;
  // The trace is read in order, so a flush counts for a later rename but not for an earlier one.
  for (const testsupport::TracedCall& c : testsupport::ReadTrace(log)) {
    std::smatch m;
    if (std::regex_search(c.line, m, flush)) {
      flushed.insert(m[1]);
      flushes++;
    } else if (std::regex_search(c.line, m, publish)) {
      const std::string from = m[2].str() + "/" + m[3].str();
      const std::string to = m[5].str() + "/" + m[6].str();
      // Keys are paths relative to the clone, such as README.md, to match the printed rows. An
      // empty value means that the source was flushed beforehand; otherwise the value is the
      // source's path, for the failure message.
      if (to.rfind(dir + "/", 0) == 0) publishedFrom[to.substr(dir.size() + 1)] = flushed.count(from) ? "" : from;
    }
  }
  for (const std::string& path : written) {
    auto it = publishedFrom.find(path);
    if (it == publishedFrom.end()) {
      ADD_FAILURE() << path << " was not renamed or linked into place";
    } else {
      EXPECT_EQ(it->second, "") << path << " was published from " << it->second << ", never flushed";
    }
  }
  // The set merges repeated flushes of one path, so the calls are counted apart: seven written
  // files need at least seven.
  EXPECT_GE(flushes, int(written.size()));
}

// A replaced README.md and card keep their permission bits, and each is
// flushed before it is renamed into place.
TEST_F(SocialE2ETest, ReplacedFilesKeepTheirModeAndAreFlushedFirst) {
  repo.WriteFile("README.md", kBlocksReadme);
  ASSERT_EQ(::chmod(repo.Join("README.md").c_str(), 0600), 0);
  RunOutput first = social({"--update-readme"}, {"GH_ENTERPRISE_TOKEN"});
  ASSERT_EQ(first.status, 0) << first.err;
  // The card gets another mode than the README, so a single fixed mode for all new files could not
  // satisfy both checks below.
  ASSERT_EQ(::chmod(card("hero-dark.svg").c_str(), 0640), 0);
  // A card whose bytes differ is replaced.
  { std::ofstream(card("hero-dark.svg"), std::ios::trunc) << "<svg/>"; }
  // A README.md whose blocks are stale again is rewritten.
  repo.WriteFile("README.md", kBlocksReadme);
  // Set again after the rewrite, so that the check does not depend on what WriteFile does to the
  // mode.
  ASSERT_EQ(::chmod(repo.Join("README.md").c_str(), 0600), 0);

  const std::string log = home.Join("social.strace");
  // The -f option follows threads and child processes as well, and -o sends the trace to a file,
  // apart from the program's own error output.
  std::vector<std::string> argv = {"strace", "-f", "-qq", "-y", "-o", log, "-e", "trace=fsync,fdatasync,rename,renameat,renameat2",
                                   testsupport::VestakBinary(), "--format", "plain", "social", "--update-readme"};
  RunOutput again = testsupport::RunCommand(argv, testsupport::StandinUserEnv(server, home, {}, {"GH_ENTERPRISE_TOKEN"}),
                                            repo.path());
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_THAT(again.out, HasSubstr("updated README.md\n"));
  struct stat st {};
  ASSERT_EQ(::stat(repo.Join("README.md").c_str(), &st), 0);
  // The mask drops the file type and keeps the permission, set-id and sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ASSERT_EQ(::stat(card("hero-dark.svg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // Shows that the card really was replaced; a card left alone would keep its mode without proving
  // anything.
  EXPECT_NE(readFile(card("hero-dark.svg")), "<svg/>");

  // Every temporary renamed into place was flushed first ("-y" names the
  // file behind each flushed descriptor).
  std::string text = readFile(log);
  std::string flushed;
  int renames = 0;
  for (size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    // A last line without a newline ends at the end of the text, and the loop then stops because
    // at moves past it.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    // Flush lines are gathered as the trace is read, so a rename is compared only with the flushes
    // before it.
    if (line.find("fsync(") != std::string::npos || line.find("fdatasync(") != std::string::npos) flushed += line + "\n";
    size_t tmp = line.find(".tmp-");
    if (line.find("rename") == std::string::npos || tmp == std::string::npos) continue;
    ++renames;
    size_t from = line.rfind('"', tmp);
    // The name runs from after the opening quote to 26 characters past ".tmp-", which is itself 5
    // long. With the quote at 20 and ".tmp-" at 30 it starts at 21 and has 30 + 5 + 26 - 20 - 1 =
    // 40 characters.
    std::string name = line.substr(from + 1, tmp + 5 + 26 - from - 1);
    // The closing bracket ends the decoded path in a flush line, so the name must be the end of
    // that path.
    EXPECT_THAT(flushed, HasSubstr(name + ">")) << line;
  }
  // The README and the altered card must both be renamed; the other cards are unchanged and need
  // no new file.
  EXPECT_GE(renames, 2);
}

TEST_F(SocialE2ETest, LiveRunDrawsTheLiveSetFromGitHub) {
  seedLive();
  // Both sets are asked for together, and both have a community card, so this also settles which
  // of the two is drawn.
  RunOutput r = social({"--static", "--live"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  for (const char* name : {"stats", "stars", "contributors", "community"}) {
    EXPECT_THAT(r.out, HasSubstr(std::string("created pages/social/") + name + "-dark.svg\n"));
    expectValid(std::string(name) + "-dark.svg");
    expectValid(std::string(name) + "-light.svg");
  }
  // In a static run these three rows follow one another directly, as the dry run shows, so finding
  // them together would mean that the static banner was drawn.
  EXPECT_THAT(r.out, Not(HasSubstr("created pages/social/community-dark.svg\ncreated pages/social/community-light.svg\n"
                                   "created pages/social/footer")))
      << "the live set draws the community banner, not the static one";
  EXPECT_THAT(readFile(card("stats-dark.svg")), HasSubstr(">78 merged \u00b7 1 open</text>"));
  EXPECT_THAT(readFile(card("stars-dark.svg")), HasSubstr("1,600 stars"));
  // Three contributors were seeded, and the bot is not counted.
  EXPECT_THAT(readFile(card("contributors-dark.svg")), HasSubstr(">2 contributors</text>"));
  // The avatar is embedded in the card as data, so the card does not refer to the address it came
  // from.
  EXPECT_THAT(readFile(card("contributors-dark.svg")), HasSubstr("href=\"data:image/png;base64,"));
  EXPECT_THAT(readFile(card("community-dark.svg")), HasSubstr(">12 discussions</text>"));

  // Sixteen pages of stargazers: page 1 and fourteen sampled pages, each
  // asked with the star media type.
  std::vector<int> pages;
  for (const auto& req : server.Requests("GET", "/repos/octo/hello/stargazers")) {
    EXPECT_EQ(req.Header("Accept"), "application/vnd.github.star+json");
    pages.push_back(std::stoi(req.params.find("page")->second));
  }
  // At 100 stars a page, 1600 stars fill 16 pages, of which 15 are read and page 8 is left out.
  // The comparison also fixes the order of the requests and rules out repeated ones.
  EXPECT_EQ(pages, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16}));

  // The chart moves: two moments of its loop look different in Chromium.
  testsupport::TempDir shots;
  std::string page = shots.Join("chart.html");
  // The stream is a temporary that closes at the end of the statement, so the page is complete on
  // disk before the browser opens it.
  std::ofstream(page) << "<!doctype html><html><body style=\"margin:0\"><img src=\"file://" << card("stars-dark.svg")
                      << "\"></body></html>";
  // Takes a picture after ms milliseconds of the page's virtual time, which the browser runs
  // through without waiting in real time. The bytes of the picture are returned, so two moments
  // can be compared directly.
  auto shot = [&](const std::string& out, int ms) {
    auto c = testsupport::RunCommand({"chromium", "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                                      "--user-data-dir=" + shots.Join("profile"), "--window-size=840,280",
                                      "--virtual-time-budget=" + std::to_string(ms), "--screenshot=" + out,
                                      "file://" + page});
    EXPECT_EQ(c.status, 0) << c.err;
    return readFile(out);
  };
  std::string early = shot(shots.Join("early.png"), 600);
  std::string later = shot(shots.Join("later.png"), 1600);
  ASSERT_FALSE(early.empty());
  EXPECT_NE(early, later);
}

TEST_F(SocialE2ETest, UnreadableContributorsAreAWarningNotAFailure) {
  seedLive();
  // The script replaces the answer of this one endpoint, while the rest of the seeded data stays
  // readable. The failed read counts as an empty list, so the card is skipped with the same reason
  // as for a project without human contributors.
  server.Script("GET", "/repos/octo/hello/contributors", {{404, {}, R"({"message":"Not Found"})"}});
  RunOutput r = social({"--live"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("warning: the contributors of octo/hello could not be read (HTTP 404"));
  EXPECT_THAT(r.out, HasSubstr("skipped pages/social/contributors-dark.svg (no human contributors found)\n"));
}

TEST_F(SocialE2ETest, RefusedCredentialsFailTheLiveRun) {
  seedLive();
  // Unlike the 404 above, a 401 ends the run with status 1, and the empty output shows that no
  // card was reported as created.
  server.Script("GET", "/repos/octo/hello/stargazers", {{401, {}, R"({"message":"Bad credentials"})"}});
  RunOutput r = social({"--live"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("vestak: error: fetching star history for octo/hello: HTTP 401: Bad credentials"));
  EXPECT_EQ(r.out, "");
}

TEST_F(SocialE2ETest, LiveNeedsATokenAndARemote) {
  RunOutput noToken = social({"--live"}, {"GH_ENTERPRISE_TOKEN"});
  EXPECT_EQ(noToken.status, 1);
  EXPECT_THAT(noToken.err, HasSubstr("vestak: error: "));
  // The empty log shows that the missing token is noticed before any request is made.
  EXPECT_THAT(server.Log(), IsEmpty());
  // A bare directory with a config but no git remote. The token is present in this run, so the
  // remote is the one thing it lacks, and the binary is called directly because social() runs in
  // the clone.
  testsupport::TempDir plain;
  plain.WriteFile(".vestak.yml", kConfig);
  RunOutput noRemote = testsupport::RunBinary({"social", "--live"}, testsupport::StandinUserEnv(server, home), plain.path());
  EXPECT_EQ(noRemote.status, 1);
  EXPECT_THAT(noRemote.err,
              HasSubstr("vestak social --live requires a GitHub git remote to identify the repository"));
}

}  // namespace
}  // namespace vestak
