/*
 * Checks the way from YAML text to a Config and on through the accessors that answer questions
 * about it. Two helpers run the text through yaml::Parse and DecodeConfig, one expecting a Config
 * and the other an error message; the tests then compare fields, accessor results or exact
 * messages. Much of this turns on keeping an absent key, a declared false or empty value, and a
 * filled value apart. Where a test needs a state step by step, it sets fields on a Config
 * directly. The last tests cover the words and paths of swatch entries. Each test builds its own
 * Configs, so their order does not matter.
 */
#include <string>

#include <gtest/gtest.h>

#include "internal/config/config.hpp"
#include "internal/platform/quote.hpp"
#include "internal/yaml/node.hpp"

namespace vestak::config {
namespace {

// Turns text into a Config, recording a test failure if parsing or decoding fails. The checks are
// EXPECT because gtest's ASSERT macros need a function that returns void; after a failure the
// caller goes on with an empty Config.
Config decodeOK(std::string_view text) {
  auto doc = yaml::Parse(text);
  EXPECT_TRUE(doc.ok()) << doc.error().Message();
  if (!doc.ok()) return {};
  auto cfg = DecodeConfig(doc->Root());
  EXPECT_TRUE(cfg.ok()) << cfg.error().Message();
  return cfg.ok() ? *cfg : Config{};
}

// Returns the message DecodeConfig gives for text it must refuse. The text has to be well-formed
// YAML, since a parse failure is itself recorded as a test failure. If decoding succeeds, the
// empty return value also fails the caller's comparison with a message.
std::string decodeError(std::string_view text) {
  auto doc = yaml::Parse(text);
  EXPECT_TRUE(doc.ok()) << doc.error().Message();
  if (!doc.ok()) return "";
  auto cfg = DecodeConfig(doc->Root());
  EXPECT_FALSE(cfg.ok()) << text;
  return cfg.ok() ? "" : cfg.error().Message();
}

// Puts at least one key in each section, so a section the decoder skips shows up as a missing
// value. The `spare` keys and `mystery` are there to show what becomes of unrecognised keys at two
// depths.
TEST(DecodeConfig, ReadsEverySection) {
  Config cfg = decodeOK(
      "license: MIT\n"
      "immutable_releases:\n  enabled: true\n"
      "languages:\n  go: true\n"
      "mcp:\n  blender: false\n"
      "repository:\n  description: d\n  has_wiki: yes\n"
      "actions:\n  enabled: true\n"
      "code_scanning:\n  state: configured\n"
      "code_quality:\n  languages: [go]\n"
      "ruleset:\n  enforcement: active\n"
      "pages:\n  enabled: true\n  links: {x: https://x}\n"
      "social:\n  theme: light\n"
      "labels:\n  - name: bug\n    color: d73a4a\n    description: broken\n    spare: 1\n"
      "variables:\n  - name: A\n    value: b\n"
      "swatches:\n  - path: SECURITY.md\n    alteration: always\n    spare: 1\n"
      "mystery: {deep: [1]}\n");
  EXPECT_EQ(cfg.License, "MIT");
  EXPECT_EQ(cfg.ImmutableReleases->Enabled, true);
  EXPECT_EQ(cfg.Languages->Go, true);
  EXPECT_EQ(cfg.MCP->Blender, false);
  // Declaring blender gives its sibling no value: each flag of the section is present or absent by
  // itself.
  EXPECT_FALSE(cfg.MCP->Playwright.has_value());
  EXPECT_EQ(cfg.Repository->Description, "d");
  EXPECT_EQ(cfg.Repository->HasWiki, true);
  EXPECT_EQ(cfg.Actions->Enabled, true);
  EXPECT_EQ(cfg.CodeScanning->State, "configured");
  EXPECT_EQ(cfg.CodeQuality->Languages, std::vector<std::string>{"go"});
  EXPECT_EQ(cfg.Ruleset->Enforcement, "active");
  // linksOrder holds the keys of the links mapping, here `x`, and not the addresses.
  EXPECT_EQ(cfg.Pages->linksOrder, std::vector<std::string>{"x"});
  EXPECT_EQ(cfg.Social->Theme, "light");
  ASSERT_EQ(cfg.Labels.size(), 1u);
  // The entry equals one built from three values although its text also has `spare: 1`, so an
  // unrecognised key inside a label neither fails the decoding nor changes the result.
  EXPECT_EQ(cfg.Labels[0], (model::LabelEntry{"bug", "d73a4a", "broken"}));
  ASSERT_EQ(cfg.Variables.size(), 1u);
  EXPECT_EQ(cfg.Variables[0].Value, "b");
  ASSERT_EQ(cfg.Swatches.size(), 1u);
  EXPECT_EQ(cfg.Swatches[0], (SwatchEntry{"SECURITY.md", "always"}));
  // Only the unrecognised top-level key is collected. The two `spare` keys inside list entries do
  // not raise the count.
  ASSERT_EQ(cfg.Extra.size(), 1u);
  EXPECT_TRUE(cfg.Extra.count("mystery"));
  EXPECT_TRUE(cfg.InferredHomepage.empty());
}

// Covers the spellings of null: nothing after the colon, `~` and `null`. Optional sections then
// have no value, while the license reads as an empty text and the labels as an empty list. An
// empty document equals a default-constructed Config.
TEST(DecodeConfig, EmptyAndNullSectionsStayAbsent) {
  Config empty = decodeOK("");
  EXPECT_EQ(empty, Config{});
  Config nulls = decodeOK("repository:\nlicense:\nlabels:\nsocial: ~\nlanguages:\nmcp: null\n");
  EXPECT_FALSE(nulls.Repository.has_value());
  EXPECT_FALSE(nulls.Social.has_value());
  EXPECT_FALSE(nulls.Languages.has_value());
  EXPECT_FALSE(nulls.MCP.has_value());
  EXPECT_TRUE(nulls.Labels.empty());
  EXPECT_EQ(nulls.License, "");
}

// The field being filled decides how a word is read. `yes` becomes true for has_wiki but stays the
// text "yes" for description, and 0x1F is kept as written instead of turning into 31.
TEST(DecodeConfig, FlagsAcceptOlderWordsTextsKeepTheLiteral) {
  Config cfg = decodeOK("repository:\n  has_wiki: yes\n  description: yes\n  homepage: 0x1F\n");
  EXPECT_EQ(cfg.Repository->HasWiki, true);
  EXPECT_EQ(cfg.Repository->Description, "yes");
  EXPECT_EQ(cfg.Repository->Homepage, "0x1F");
}

// Pins whole messages, positions included. Lines and columns count from 1: in `  topics: {a: 1}`
// the value follows ten characters, hence column 11. Because decodeError expects the parse to
// succeed, duplicate keys must be caught by DecodeConfig and not by yaml::Parse.
TEST(DecodeConfig, RefusesDuplicatesAndMismatches) {
  EXPECT_EQ(decodeError("license: MIT\nlicense: GPL\n"),
            "line 2, column 1: mapping key \"license\" already defined at line 1, column 1");
  EXPECT_EQ(decodeError("repository:\n  topics: {a: 1}\n"),
            "line 2, column 11: cannot decode !!map into repository.topics (list of texts)");
  EXPECT_EQ(decodeError("labels: {name: x}\n"), "line 1, column 9: cannot decode !!map into labels (sequence)");
  // Duplicates are refused in nested mappings too. The message starts with the position of the
  // second key and ends with that of the first.
  EXPECT_EQ(decodeError("pages:\n  links:\n    x: a\n    x: b\n"),
            "line 4, column 5: mapping key \"x\" already defined at line 3, column 5");
  // The mapping form of `go` must say whether Go is on; giving an option such as cgo does not
  // imply it. This message names the key path and has no position.
  EXPECT_EQ(decodeError("languages: {go: {cgo: true}}\n"), "languages.go.enabled is required");
  EXPECT_EQ(decodeError("- a\n"), "line 1, column 1: cannot decode !!seq as mapping");
}

// A declared empty list, a declared false and an absent key stay apart
// through decoding and every accessor that reads them.
TEST(DecodeConfig, EmptyFalseAndAbsentAreThreeStates) {
  Config emptyList = decodeOK(
      "repository: {topics: []}\npages: {enabled: false}\nsocial:\n  enabled: false\n  og: {terminal: []}\n"
      "  readme: {packages: [], preferred_links: [], header: false}\n");
  // The sections are written but hold no keys, so what the accessors report here depends on the
  // keys inside and not on the section's presence.
  Config absent = decodeOK("repository: {}\npages: {}\nsocial: {og: {}, readme: {}}\n");

  ASSERT_TRUE(emptyList.Repository->Topics.has_value());
  EXPECT_TRUE(emptyList.Repository->Topics->empty());
  EXPECT_FALSE(absent.Repository->Topics.has_value());

  // Declared means that the `enabled` key is written. `pages: {}` has the section without the key
  // and therefore counts as not declared.
  EXPECT_TRUE(PagesDeclared(&emptyList));
  EXPECT_FALSE(PagesEnabled(&emptyList));
  EXPECT_FALSE(PagesDeclared(&absent));
  EXPECT_FALSE(PagesEnabled(&absent));

  EXPECT_TRUE(SocialDeclared(&emptyList));
  EXPECT_FALSE(SocialEnabled(&emptyList));
  EXPECT_FALSE(SocialDeclared(&absent));

  // The expected value is an optional that holds an empty list, which differs from std::nullopt. A
  // caller can thus tell a list emptied on purpose from one never mentioned.
  EXPECT_EQ(EffectiveSocialOGTerminal(&emptyList), std::optional<std::vector<std::string>>(std::vector<std::string>{}));
  EXPECT_EQ(EffectiveSocialOGTerminal(&absent), std::nullopt);
  EXPECT_EQ(EffectiveSocialPackages(&emptyList), std::optional<std::vector<std::string>>(std::vector<std::string>{}));
  EXPECT_EQ(EffectiveSocialPackages(&absent), std::nullopt);
  EXPECT_EQ(EffectiveSocialPreferredLinks(&emptyList),
            std::optional<std::vector<std::string>>(std::vector<std::string>{}));
  EXPECT_EQ(EffectiveSocialPreferredLinks(&absent), std::nullopt);
  // The header is on unless it is switched off, so the absent key gives true and only the declared
  // false gives false.
  EXPECT_FALSE(EffectiveSocialReadmeHeader(&emptyList));
  EXPECT_TRUE(EffectiveSocialReadmeHeader(&absent));

  auto mcpFalse = decodeOK("mcp: {blender: false}\n");
  EXPECT_TRUE(BlenderDeclared(&mcpFalse));
  EXPECT_FALSE(BlenderEnabled(&mcpFalse));
  EXPECT_FALSE(PlaywrightDeclared(&mcpFalse));
}

// Every declared/enabled pair: a key declared false is declared and not
// enabled, an absent key is neither, a key declared true is both.
TEST(DeclaredAccessors, FalseAndAbsentStayApart) {
  // One row for each pair of accessors, with a text that declares the key false and one that
  // declares it true. The JavaScript row uses `javascript` for the first and `typescript` for the
  // second, which shows that either key feeds the same pair.
  struct Row {
    const char* yamlFalse;
    const char* yamlTrue;
    bool (*declared)(const Config*);
    bool (*enabled)(const Config*);
  } rows[] = {
      {"languages: {go: false}\n", "languages: {go: true}\n", GoDeclared, GoEnabled},
      {"languages: {rust: false}\n", "languages: {rust: true}\n", RustDeclared, RustEnabled},
      {"languages: {python: false}\n", "languages: {python: true}\n", PythonDeclared, PythonEnabled},
      {"languages: {shell: false}\n", "languages: {shell: true}\n", ShellDeclared, ShellEnabled},
      {"languages: {javascript: false}\n", "languages: {typescript: true}\n", JavaScriptDeclared,
       JavaScriptEnabled},
      {"languages: {go: {enabled: true, cgo: false}}\n", "languages: {go: {enabled: true, cgo: true}}\n",
       GoCGODeclared, GoCGOEnabled},
      {"languages: {go: {enabled: true, ffmpeg-brasken: false}}\n",
       "languages: {go: {enabled: true, ffmpeg-brasken: true}}\n", FFmpegBraskenDeclared, FFmpegBraskenEnabled},
      {"languages: {go: {enabled: true, ebitengine: false}}\n", "languages: {go: {enabled: true, ebitengine: true}}\n",
       EbitengineDeclared, EbitengineEnabled},
      {"mcp: {blender: false}\n", "mcp: {blender: true}\n", BlenderDeclared, BlenderEnabled},
      {"mcp: {playwright: false}\n", "mcp: {playwright: true}\n", PlaywrightDeclared, PlaywrightEnabled},
      {"pages: {enabled: false}\n", "pages: {enabled: true}\n", PagesDeclared, PagesEnabled},
      {"social: {enabled: false}\n", "social: {enabled: true}\n", SocialDeclared, SocialEnabled},
  };
  // The absent forms: no section, an empty section, and a sibling key only.
  const Config absent[] = {decodeOK(""), decodeOK("languages: {}\nmcp: {}\npages: {}\nsocial: {}\n"),
                           decodeOK("mcp: {}\npages: {path: p}\nsocial: {theme: dark}\n")};
  // Go is on in mapping form with no option beside it. It serves to show that enabling Go declares
  // none of cgo, ffmpeg-brasken and ebitengine.
  const Config goWithoutOptions = decodeOK("languages: {go: {enabled: true}}\n");
  for (const auto& row : rows) {
    // Adds the row's text to any failure message below, since the assertions themselves are the
    // same for all rows.
    SCOPED_TRACE(row.yamlFalse);
    Config declaredFalse = decodeOK(row.yamlFalse);
    Config declaredTrue = decodeOK(row.yamlTrue);
    EXPECT_TRUE(row.declared(&declaredFalse));
    EXPECT_FALSE(row.enabled(&declaredFalse));
    EXPECT_TRUE(row.declared(&declaredTrue));
    EXPECT_TRUE(row.enabled(&declaredTrue));
    // Both accessors must accept a null Config and answer false, as they do for an absent key.
    EXPECT_FALSE(row.declared(nullptr));
    EXPECT_FALSE(row.enabled(nullptr));
    for (const Config& cfg : absent) {
      EXPECT_FALSE(row.declared(&cfg));
      EXPECT_FALSE(row.enabled(&cfg));
    }
    // Leaves out the Go row alone, because goWithoutOptions does declare Go and the expectation
    // would not hold there.
    if (row.declared != GoDeclared && row.enabled != GoEnabled) {
      EXPECT_FALSE(row.declared(&goWithoutOptions));
    }
  }
}

// Appends to the returned list and then reads the Config again. An accessor that handed out a
// reference or view into the Config would let the caller's change leak into it.
TEST(EffectiveSocial, ListsAreCopies) {
  Config cfg = decodeOK("social: {og: {terminal: [a]}}\n");
  auto list = EffectiveSocialOGTerminal(&cfg);
  ASSERT_TRUE(list.has_value());
  list->push_back("b");
  EXPECT_EQ(cfg.Social->OG->Terminal, std::vector<std::string>{"a"});
}

// Compares three inputs: nothing declared, keys declared with empty texts or zero, and keys
// declared with values other than the defaults. The last must differ from the defaults, or an
// accessor that ignored the Config would pass.
TEST(EffectiveSocial, DefaultsAndDeclaredValues) {
  Config none;
  Config empty = decodeOK(
      "social:\n  enabled: false\n  theme: \"\"\n  accent: \"\"\n  og: {output: \"\"}\n"
      "  readme: {community: \"\", sponsors: \"\", star_history: {min_stars: 0}}\n  live: {branch: \"\", schedule: \"\"}\n");
  Config set = decodeOK(
      "social:\n  theme: light\n  accent: \"#112233\"\n  background: \"#000000\"\n  platforms: Linux\n"
      "  og: {output: o.png, include_preview: true, image: i.png}\n"
      "  readme: {header: false, community: discord, demo: false, stats: false, sponsors: false,\n"
      "           contributors: false, footer: false, star_history: {enabled: false, min_stars: 5, min_days: 9}}\n"
      "  live: {branch: cards, schedule: \"5 * * * *\"}\n");
  // A null Config and one without a social section must give the same defaults. The casts give
  // both list elements the same pointer type, which the loop needs to deduce the type of the
  // braced list.
  for (const Config* cfg : {static_cast<const Config*>(nullptr), static_cast<const Config*>(&none)}) {
    EXPECT_EQ(EffectiveSocialTheme(cfg), "dark");
    EXPECT_EQ(EffectiveSocialAccent(cfg), "");
    EXPECT_EQ(EffectiveSocialBackground(cfg), "");
    EXPECT_EQ(EffectiveSocialPlatforms(cfg), "");
    EXPECT_EQ(EffectiveSocialOGOutput(cfg), "pages/og.png");
    EXPECT_FALSE(EffectiveSocialOGIncludePreview(cfg));
    EXPECT_EQ(EffectiveSocialOGImage(cfg), "");
    EXPECT_EQ(EffectiveSocialOGTerminal(cfg), std::nullopt);
    EXPECT_TRUE(EffectiveSocialReadmeHeader(cfg));
    EXPECT_EQ(EffectiveSocialCommunity(cfg), "auto");
    EXPECT_TRUE(EffectiveSocialDemo(cfg));
    EXPECT_TRUE(EffectiveSocialReadmeStats(cfg));
    EXPECT_TRUE(EffectiveSocialStarHistoryEnabled(cfg));
    EXPECT_EQ(EffectiveSocialStarHistoryMinStars(cfg), 25);
    EXPECT_EQ(EffectiveSocialStarHistoryMinDays(cfg), 30);
    EXPECT_EQ(EffectiveSocialSponsors(cfg), "auto");
    EXPECT_TRUE(EffectiveSocialContributors(cfg));
    EXPECT_TRUE(EffectiveSocialFooter(cfg));
    EXPECT_EQ(EffectiveSocialLiveBranch(cfg), "social-assets");
    EXPECT_EQ(EffectiveSocialLiveSchedule(cfg), "0 4 * * *");
  }
  // Declared empty texts: the defaults come back where only non-empty
  // values count, and the empty text stays where any value counts.
  EXPECT_EQ(EffectiveSocialTheme(&empty), "dark");
  EXPECT_EQ(EffectiveSocialAccent(&empty), "");
  EXPECT_EQ(EffectiveSocialOGOutput(&empty), "pages/og.png");
  EXPECT_EQ(EffectiveSocialCommunity(&empty), "auto");
  EXPECT_EQ(EffectiveSocialSponsors(&empty), "auto");
  // A declared 0 is a real value and replaces the default of 25. min_days is not in the text, so
  // the next line gets its default of 30 although the star_history mapping exists.
  EXPECT_EQ(EffectiveSocialStarHistoryMinStars(&empty), 0);
  EXPECT_EQ(EffectiveSocialStarHistoryMinDays(&empty), 30);
  EXPECT_EQ(EffectiveSocialLiveBranch(&empty), "social-assets");
  EXPECT_EQ(EffectiveSocialLiveSchedule(&empty), "0 4 * * *");
  // The text sets social.enabled to false and does not mention demo. The demo default still
  // applies, so this accessor does not take the section's own switch into account.
  EXPECT_TRUE(EffectiveSocialDemo(&empty));

  EXPECT_EQ(EffectiveSocialTheme(&set), "light");
  EXPECT_EQ(EffectiveSocialAccent(&set), "#112233");
  EXPECT_EQ(EffectiveSocialBackground(&set), "#000000");
  EXPECT_EQ(EffectiveSocialPlatforms(&set), "Linux");
  EXPECT_EQ(EffectiveSocialOGOutput(&set), "o.png");
  EXPECT_TRUE(EffectiveSocialOGIncludePreview(&set));
  EXPECT_EQ(EffectiveSocialOGImage(&set), "i.png");
  EXPECT_FALSE(EffectiveSocialReadmeHeader(&set));
  EXPECT_EQ(EffectiveSocialCommunity(&set), "discord");
  EXPECT_FALSE(EffectiveSocialDemo(&set));
  EXPECT_FALSE(EffectiveSocialReadmeStats(&set));
  EXPECT_FALSE(EffectiveSocialStarHistoryEnabled(&set));
  EXPECT_EQ(EffectiveSocialStarHistoryMinStars(&set), 5);
  EXPECT_EQ(EffectiveSocialStarHistoryMinDays(&set), 9);
  // sponsors is read as text, so the YAML word false arrives as the string "false", unlike demo or
  // footer, which are flags.
  EXPECT_EQ(EffectiveSocialSponsors(&set), "false");
  EXPECT_FALSE(EffectiveSocialContributors(&set));
  EXPECT_FALSE(EffectiveSocialFooter(&set));
  EXPECT_EQ(EffectiveSocialLiveBranch(&set), "cards");
  EXPECT_EQ(EffectiveSocialLiveSchedule(&set), "5 * * * *");
}

// Go can be a plain flag or a mapping with options. The cases follow how the state of Go and its
// options combine into the effective cgo setting, which is true, false or undecided
// (std::nullopt).
TEST(LanguageAccessors, GoFlagAndMappingForms) {
  Config flag = decodeOK("languages: {go: true}\n");
  EXPECT_TRUE(GoDeclared(&flag));
  EXPECT_TRUE(GoEnabled(&flag));
  EXPECT_FALSE(GoCGODeclared(&flag));
  EXPECT_FALSE(FFmpegBraskenDeclared(&flag));
  EXPECT_FALSE(EbitengineDeclared(&flag));
  EXPECT_EQ(EffectiveGoCGO(&flag), std::nullopt);

  // cgo is declared true but Go itself is off. The key still counts as declared, yet it has no
  // effect: the effective value is undecided, not true.
  Config off = decodeOK("languages: {go: {enabled: false, cgo: true}}\n");
  EXPECT_TRUE(GoDeclared(&off));
  EXPECT_TRUE(GoCGODeclared(&off));
  EXPECT_FALSE(GoEnabled(&off));
  EXPECT_EQ(EffectiveGoCGO(&off), std::nullopt);
  EXPECT_FALSE(GoCGOEnabled(&off));

  // ffmpeg-brasken switches cgo on by itself. The effective value is true while GoCGODeclared
  // stays false, so code that wants to know whether cgo applies must ask for the effective value
  // and not for the declaration.
  Config ffmpeg = decodeOK("languages: {go: {enabled: true, ffmpeg-brasken: true}}\n");
  EXPECT_EQ(EffectiveGoCGO(&ffmpeg), true);
  EXPECT_TRUE(GoCGOEnabled(&ffmpeg));
  EXPECT_TRUE(FFmpegBraskenDeclared(&ffmpeg));
  EXPECT_TRUE(FFmpegBraskenEnabled(&ffmpeg));
  EXPECT_FALSE(GoCGODeclared(&ffmpeg));

  // A declared false is a decision and comes back as false, where the plain flag above gave
  // std::nullopt.
  Config cgoOff = decodeOK("languages: {go: {enabled: true, cgo: false}}\n");
  EXPECT_EQ(EffectiveGoCGO(&cgoOff), false);

  // ebitengine also has a mapping form, which makes room for the nested android switch.
  // ValidateEbitengine returns an error object that tests as false when there is nothing to
  // report.
  Config ebiten = decodeOK("languages: {go: {enabled: true, ebitengine: {enabled: true, android: {enabled: true}}}}\n");
  EXPECT_TRUE(EbitengineDeclared(&ebiten));
  EXPECT_TRUE(EbitengineEnabled(&ebiten));
  EXPECT_TRUE(EbitengineAndroidEnabled(&ebiten));
  EXPECT_FALSE(ValidateEbitengine(&ebiten));

  Config ts = decodeOK("languages: {typescript: true}\n");
  EXPECT_TRUE(JavaScriptDeclared(&ts));
  EXPECT_TRUE(JavaScriptEnabled(&ts));
  // Which of the two spellings the file used is remembered, so the key can be named as the user
  // wrote it.
  EXPECT_EQ(ts.Languages->javaScriptYAMLKey(), "typescript");

  // Runs the same checks on a null Config and on one that declares only Go; neither may report
  // another language, tool or section.
  for (const Config* cfg : {static_cast<const Config*>(nullptr), static_cast<const Config*>(&flag)}) {
    EXPECT_FALSE(RustDeclared(cfg));
    EXPECT_FALSE(PythonEnabled(cfg));
    EXPECT_FALSE(ShellDeclared(cfg));
    EXPECT_FALSE(BlenderEnabled(cfg));
    EXPECT_FALSE(PagesDeclared(cfg));
    EXPECT_FALSE(SocialEnabled(cfg));
    EXPECT_FALSE(EbitengineAndroidEnabled(cfg));
    EXPECT_FALSE(ValidateEbitengine(cfg));
  }
  EXPECT_FALSE(GoDeclared(nullptr));
}

// Walks one Config through the rules by setting its fields directly. The optional members are
// filled from the outside in, because each must hold a value before the next can be reached
// through it.
TEST(ValidateEbitengine, NeedsGoAndEbitengine) {
  Config cfg;
  cfg.Languages = LanguageSettings{};
  cfg.Languages->Go = false;
  cfg.Languages->GoOptions = GoOptions{};
  cfg.Languages->GoOptions->Ebitengine = EbitengineOptions{true, std::nullopt, false};
  EXPECT_EQ(ValidateEbitengine(&cfg).Message(), "languages.go.ebitengine requires enabled Go");
  // Go is still off here, but Ebitengine is now off as well, so the first rule no longer applies
  // and the error is about android being on without Ebitengine.
  cfg.Languages->GoOptions->Ebitengine = EbitengineOptions{false, EbitengineAndroidOptions{true}, true};
  EXPECT_EQ(ValidateEbitengine(&cfg).Message(), "ebitengine.android requires enabled Ebitengine");
  // With Go and Ebitengine both on, android may stay on and no error remains.
  cfg.Languages->Go = true;
  cfg.Languages->GoOptions->Ebitengine->Enabled = true;
  EXPECT_FALSE(ValidateEbitengine(&cfg));
}

// A homepage counts as declared only while it differs from InferredHomepage. The steps go from
// nothing inferred (declared), to an equal value (not declared), to a changed homepage (declared
// again); a Config without a repository section has none.
TEST(HomepageDeclared, IgnoresTheInferredHomepage) {
  Config cfg = decodeOK("repository: {homepage: https://h}\n");
  EXPECT_TRUE(HomepageDeclared(cfg));
  cfg.InferredHomepage = "https://h";
  EXPECT_FALSE(HomepageDeclared(cfg));
  cfg.Repository->Homepage = "https://other";
  EXPECT_TRUE(HomepageDeclared(cfg));
  EXPECT_FALSE(HomepageDeclared(Config{}));
}

// Mode words match exactly: a capital letter, a space in place of the hyphen or an empty word
// gives no mode. mode() reports that as std::nullopt, and SwatchMode turns it into an error naming
// the word and the path.
TEST(SwatchMode, IsTheModeOfTheWordOrAnErrorQuotingIt) {
  using swatch::AlterationMode;
  struct Case {
    const char* word;
    std::optional<AlterationMode> want;
  } cases[] = {
      {"always", AlterationMode::Always},       {"first-fit", AlterationMode::FirstFit},
      {"never", AlterationMode::Never},         {"triggered", AlterationMode::Triggered},
      {"Never", std::nullopt},                  {"first fit", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    // The path contains quotation marks so that the expected message shows them escaped within the
    // quoted path.
    const SwatchEntry entry{"docs/a \"b\".md", c.word};
    EXPECT_EQ(entry.mode(), c.want) << c.word;
    Result<AlterationMode> got = SwatchMode(entry);
    if (c.want) {
      ASSERT_TRUE(got.ok()) << c.word;
      EXPECT_EQ(*got, *c.want);
    } else {
      ASSERT_FALSE(got.ok()) << c.word;
      EXPECT_EQ(got.error().Message(), "unknown alteration mode " + platform::Quote(c.word) +
                                           " for swatch \"docs/a \\\"b\\\".md\"");
    }
  }
}

// For each path, `none` is the answer for a null Config and `shellOnly` the answer with shell on
// and Go declared false. `.editorconfig/` differs from `.editorconfig` by its last character and
// is active both times, so a path has to match exactly to be tied to a language.
TEST(SwatchActive, FollowsTheLanguages) {
  Config shell = decodeOK("languages: {shell: true, go: false}\n");
  struct Case {
    const char* path;
    bool none;
    bool shellOnly;
  } cases[] = {
      {".editorconfig", false, true},  {".shellcheckrc", false, true},      {"SECURITY.md", true, true},
      {"ruff.toml", false, false},     {".prettierignore", false, false},   {"Dockerfile", false, false},
      {".github/workflows/vestak-vendor-hash.yml", false, false},           {".editorconfig/", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SwatchActive(nullptr, c.path), c.none) << c.path;
    EXPECT_EQ(SwatchActive(&shell, c.path), c.shellOnly) << c.path;
  }
  EXPECT_EQ(ActiveDefaultSwatches(nullptr).size(), 25u);
  // Shell adds two swatches to the 25 that need no language, as many as the rows above that turn
  // from false to true.
  EXPECT_EQ(ActiveDefaultSwatches(&shell).size(), 27u);
  EXPECT_EQ(ActiveDefaultSwatches(nullptr).front().Path, ".gitignore");
}

}  // namespace
}  // namespace vestak::config
