/*
 * Tests the checks of a Jekyll source at two levels. The first test hands the tail of a Gemfile
 * line straight to validateJekyllRequirements and needs no files. The fixture tests write a small
 * site under `site/` and run validateJekyllSource on it, starting from a Gemfile and a lock file
 * that pass and changing a part for the case at hand. Most messages are compared whole, so a
 * change of wording in the checks shows up here.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/pages/jekyll_source.hpp"
#include "internal/pages/pages_test_support.hpp"

namespace vestak::pages {
namespace {

using ::testing::HasSubstr;

TEST(JekyllRequirementsTest, TheRequirementsMustAdmitThePinnedRelease) {
  // These admit 4.4.1. `~> 4.4` means at least 4.4 and below 5, while `~> 4.4.1` means at least
  // 4.4.1 and below 4.5. An empty rest is a gem line without a requirement. In the last two, the
  // option and the comment after the string are not taken for further requirements.
  for (const char* rest : {"", ", \"4.4.1\"", ", \"= 4.4.1\"", ", '~> 4.4'", ", \"~> 4.3\"", ", \"~> 4\"",
                           ", \"~> 4.4.1\"", ", \">= 4.4\", \"< 5\"", ", \"!= 4.4.0\"",
                           ", \"~> 4.4\", group: :jekyll_plugins", ", \"~> 4.4\" # pinned, by the workflow"}) {
    EXPECT_FALSE(validateJekyllRequirements(rest)) << rest << ": " << validateJekyllRequirements(rest).Message();
  }
  // `~> 4.3.0` ends below 4.4, and the strict bounds `> 4.4.1` and `< 4.4.1` leave out the release
  // itself.
  for (const char* requirement : {"~> 4.3.0", "= 4.4.0", "> 4.4.1", "< 4.4.1", ">= 5"}) {
    EXPECT_EQ(validateJekyllRequirements(std::string(", \"") + requirement + "\"").Message(),
              std::string("jekyll version requirement \"") + requirement +
                  "\" in Gemfile does not allow pinned version 4.4.1");
  }
  // The first requirement admits 4.4.1 and the second does not, so the message has to name the
  // second.
  EXPECT_EQ(validateJekyllRequirements(", \">= 4.4\", \">= 5\"").Message(),
            "jekyll version requirement \">= 5\" in Gemfile does not allow pinned version 4.4.1")
      << "every requirement counts";
  // A letter in the version and the operator `^` are refused as unsupported, which is a different
  // message from that of a requirement that is understood but does not fit.
  for (const char* requirement : {">= 4.4.a", "^4.4"}) {
    EXPECT_EQ(validateJekyllRequirements(std::string(", \"") + requirement + "\"").Message(),
              std::string("unsupported jekyll version requirement \"") + requirement + "\" in Gemfile");
  }
  // The first number is larger than a signed 64-bit integer holds (about 9.2e18). The test
  // compares the start of the message and leaves the cause after the colon open.
  EXPECT_THAT(validateJekyllRequirements(", \"~> 12345678901234567890.1\"").Message(),
              ::testing::StartsWith("invalid jekyll version requirement \"~> 12345678901234567890.1\" in Gemfile: "));
  // In Ruby a trailing comma or backslash carries the call on to the next line, where more
  // requirements could stand, so a single line cannot settle the answer. In the third case the
  // comma is last once the comment is taken away.
  for (const char* rest : {", \"~> 4.4\",", ", \">= 4.4\", \\", ", \"~> 4.4\",  # more below"}) {
    EXPECT_EQ(validateJekyllRequirements(rest).Message(),
              "jekyll version requirements in Gemfile must be on a single line")
        << rest;
  }
  // Here the last comma belongs to a string or a comment and does not continue the line.
  for (const char* rest : {", \"~> 4.4\", require: \"a,\"", ", \"~> 4.4\" # a, b,"}) {
    EXPECT_FALSE(validateJekyllRequirements(rest)) << rest << ": a comma in a string or a comment";
  }
}

// The commented-out gem is absent from the lock file below, so the passing test also shows that a
// commented line does not count as a declaration.
const std::string kGemfile = "source \"https://rubygems.org\"\n# gem \"commented\"\ngem \"jekyll\", \"~> 4.4\"\n";

// Builds a lock file around one jekyll version. `sections` goes before GEM, where GIT and PATH
// blocks fit. `extraGems` lands right after the liquid spec, so a line indented by six spaces,
// such as `      missing-gem (>= 1)`, reads as a dependency of liquid, and one indented by four as
// a locked gem.
std::string lockFile(const std::string& jekyll = "4.4.1", const std::string& extraGems = "",
                     const std::string& sections = "") {
  return sections +
         "GEM\n  remote: https://rubygems.org/\n  specs:\n"
         "    jekyll (" +
         jekyll +
         ")\n      jekyll-sass-converter (>= 2.0, < 4.0)\n      kramdown (~> 2.3, >= 2.3.1)\n"
         "      liquid (~> 4.0)\n      rouge (>= 3.0, < 5.0)\n"
         "    jekyll-sass-converter (3.1.0)\n    jekyll-watch (2.2.1)\n    kramdown (2.5.1)\n    liquid (4.0.4)\n" +
         extraGems +
         "    rouge (4.5.1)\n\nPLATFORMS\n  ruby\n\nDEPENDENCIES\n  jekyll (~> 4.4)\n\nBUNDLED WITH\n   2.5.22\n";
}

class JekyllSourceTest : public PagesDirTest {
 protected:
  // Writes the three files on each call, so a case in a loop does not depend on what the case
  // before it left.
  void site(const std::string& lock, const std::string& gemfile = kGemfile) {
    dir_.WriteFile("site/_config.yml", "title: hello\n");
    dir_.WriteFile("site/Gemfile", gemfile);
    dir_.WriteFile("site/Gemfile.lock", lock);
  }
  Error check() { return validateJekyllSource(root_, "site"); }
};

TEST_F(JekyllSourceTest, ALockedSitePasses) {
  site(lockFile());
  EXPECT_FALSE(check()) << check().Message();
}

TEST_F(JekyllSourceTest, TheLockFileMustHoldThePinnedJekyllAndItsGems) {
  struct lockCase {
    const char* name;
    std::string lock;
    std::string gemfile;
    std::string error;
  };
  std::string crlf = lockFile();
  // The CR goes in at the LF's place and moves the LF to `at + 1`. The search resumes at `at + 2`,
  // since from `at + 1` it would find the same LF again without end.
  for (size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2)) crlf.insert(at, "\r");
  std::string noRouge = lockFile();
  // Both the locked gem and the line under jekyll that names it go, so this is not the case of a
  // dependency that is listed but not locked. If either text were gone from lockFile, erase would
  // throw on the failed find.
  for (std::string line : {"    rouge (4.5.1)\n", "      rouge (>= 3.0, < 5.0)\n"}) {
    noRouge.erase(noRouge.find(line), line.size());
  }
  // An empty error means that the site passes. CR LF gives the message of a wrong release, because
  // the jekyll line is then not recognised as locked to 4.4.1. Forty times `a` is a pinned commit
  // while forty times `A` is not, so the case of the digits counts.
  const lockCase cases[] = {
      {"another release", lockFile("4.3.4"), kGemfile, "jekyll must be locked to 4.4.1 in Gemfile.lock"},
      {"CR LF", crlf, kGemfile, "jekyll must be locked to 4.4.1 in Gemfile.lock"},
      {"a dependency not locked", lockFile("4.4.1", "      missing-gem (>= 1)\n"), kGemfile,
       "missing transitive dependency \"missing-gem\" in Gemfile.lock"},
      {"a Gemfile gem not locked", lockFile(), kGemfile + "gem 'webrick'\n",
       "dependency \"webrick\" from Gemfile is missing from Gemfile.lock"},
      {"no jekyll gem line", lockFile(), "source \"https://rubygems.org\"\n",
       "jekyll must be declared in Gemfile and Gemfile.lock must contain dependencies"},
      {"no rouge", noRouge, kGemfile, "missing jekyll dependency \"rouge\" in Gemfile.lock"},
      {"a short git revision",
       lockFile("4.4.1", "", "GIT\n  remote: https://example.org/g.git\n  revision: abc123\n  specs:\n\n"), kGemfile,
       "git dependencies in Gemfile.lock require a pinned commit"},
      {"an upper-case git revision",
       lockFile("4.4.1", "", "GIT\n  remote: https://example.org/g.git\n  revision: " + std::string(40, 'A') + "\n\n"),
       kGemfile, "git dependencies in Gemfile.lock require a pinned commit"},
      {"a pinned git revision",
       lockFile("4.4.1", "", "GIT\n  remote: https://example.org/g.git\n  revision: " + std::string(40, 'a') + "\n\n"),
       kGemfile, ""},
      {"a path remote above the source", lockFile("4.4.1", "", "PATH\n  remote: ../shared\n  specs:\n\n"), kGemfile,
       "path dependency in Gemfile.lock must stay inside the site source"},
      {"a missing path remote", lockFile("4.4.1", "", "PATH\n  remote: vendor/gem\n  specs:\n\n"), kGemfile,
       "path dependency \"vendor/gem\" in Gemfile.lock is missing"},
      {"the source itself", lockFile("4.4.1", "", "PATH\n  remote: .\n  specs:\n\n"), kGemfile, ""},
      {"a refused requirement", lockFile(), "gem \"jekyll\", \"~> 4.3.0\"\n",
       "jekyll version requirement \"~> 4.3.0\" in Gemfile does not allow pinned version 4.4.1"},
  };
  for (const lockCase& c : cases) {
    site(c.lock, c.gemfile);
    Error err = check();
    if (c.error.empty()) {
      EXPECT_FALSE(err) << c.name << ": " << err.Message();
    } else {
      EXPECT_EQ(err.Message(), c.error) << c.name;
    }
  }
}

// The site has no Gemfile in either step. The broken config is reported first, and the Gemfile is
// named once the config parses, which fixes the order of the checks.
TEST_F(JekyllSourceTest, MissingFilesAndABrokenConfigAreNamed) {
  dir_.WriteFile("site/_config.yml", "title: [broken\n");
  EXPECT_THAT(check().Message(), ::testing::StartsWith("reading jekyll config: "));
  dir_.WriteFile("site/_config.yml", "title: hello\n");
  EXPECT_THAT(check().Message(), ::testing::StartsWith("reading \"site/Gemfile\": "));
}

}  // namespace
}  // namespace vestak::pages
