/*
 * Exercises the settings records from YAML text to field table. Most tests feed a short snippet
 * through a helper that parses it and decodes the root node into a record, then check the record
 * itself or the rows built from it. Those rows carry a key, a position and a declared-or-not mark,
 * plus accessors and operations that take a record as argument, so one table can compare, copy or
 * clear values across records. The remaining tests pin exact error texts, the sorted key lists and
 * the rule for when a label counts as changed.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "internal/model/decode.hpp"
#include "internal/model/pages.hpp"
#include "internal/model/settings.hpp"
#include "internal/model/social.hpp"
#include "internal/yaml/node.hpp"

namespace vestak::model {
namespace {

// Parses and decodes text that is expected to be valid. Failures are recorded without stopping the
// test, and a default R comes back so the caller's own checks still run against an empty record.
template <class R>
R decodeOK(std::string_view text, const std::string& path = "section") {
  auto doc = yaml::Parse(text);
  EXPECT_TRUE(doc.ok()) << doc.error().Message();
  // An ASSERT macro cannot be used here because it returns void from the enclosing function, so
  // the early exit is written by hand before Root() is touched.
  if (!doc.ok()) return R{};
  auto r = Decode<R>(doc->Root(), path);
  EXPECT_TRUE(r.ok()) << r.error().Message();
  return r.ok() ? *r : R{};
}

// Expects parsing to succeed and decoding to fail, so the text it returns always comes from Decode
// and not from the parser. An empty string means one of the two steps went the other way, with
// that failure already recorded.
template <class R>
std::string decodeError(std::string_view text, const std::string& path = "section") {
  auto doc = yaml::Parse(text);
  EXPECT_TRUE(doc.ok()) << doc.error().Message();
  if (!doc.ok()) return "";
  auto r = Decode<R>(doc->Root(), path);
  EXPECT_FALSE(r.ok());
  return r.ok() ? "" : r.error().Message();
}

// Finds a row by its YAML key with a linear scan. The result refers into the caller's vector, so
// that vector must be a named variable that outlives it. A missing key records a failure and
// yields the first row, which requires a non-empty table.
template <class R>
const SettingField<R>& row(const std::vector<SettingField<R>>& rows, std::string_view key) {
  for (const auto& r : rows) {
    if (r.YAMLKey == key) return r;
  }
  ADD_FAILURE() << "no row " << key;
  return rows.front();
}

// A null record still gives the full table, so the keys can be listed without any settings at
// hand. Each row's Index must equal its position in the vector.
TEST(FieldTable, AbsentRecordListsEveryKeyWithNothingSet) {
  auto rows = RepositorySettingFields(nullptr);
  // Fatal on purpose: the fixed index 17 further down is only valid once the size is known.
  ASSERT_EQ(rows.size(), 26u);
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].Index, static_cast<int>(i));
    EXPECT_FALSE(rows[i].Set);
  }
  EXPECT_EQ(rows.front().YAMLKey, "description");
  EXPECT_EQ(rows[17].YAMLKey, "private_vulnerability_reporting_enabled");
  EXPECT_EQ(rows.back().YAMLKey, "secret_scanning_non_provider_patterns");

  // A default-constructed record must look the same as a null one: nothing is set.
  RepositorySettings empty;
  for (const auto& r : RepositorySettingFields(&empty)) EXPECT_FALSE(r.Set) << r.YAMLKey;
}

// Set reports whether the YAML gave a value, not whether that value is true. So "no" counts as set
// with false, while "~", a bare "has_wiki:" and a missing key all leave the optional empty and the
// row unset.
TEST(FieldTable, SetFollowsDeclaredValuesNotTruth) {
  struct Case {
    const char* text;
    bool set;
    std::optional<bool> value;
  } cases[] = {
      {"has_wiki: false\n", true, false}, {"has_wiki: ~\n", false, std::nullopt},
      {"has_wiki: no\n", true, false},    {"has_wiki: yes\n", true, true},
      {"has_wiki:\n", false, std::nullopt}, {"description: x\n", false, std::nullopt},
  };
  for (const auto& c : cases) {
    auto r = decodeOK<RepositorySettings>(c.text);
    EXPECT_EQ(r.HasWiki, c.value) << c.text;
    auto rows = RepositorySettingFields(&r);
    const auto& wiki = row(rows, "has_wiki");
    EXPECT_EQ(wiki.Set, c.set) << c.text;
    // The accessor returns a pointer to the optional inside the record, so it is non-null for a
    // flag row even when the flag is absent. Null means the row holds another kind of value, as
    // TextValue shows below.
    ASSERT_NE(wiki.FlagValue(r), nullptr);
    EXPECT_EQ(*wiki.FlagValue(r), c.value);
    EXPECT_EQ(wiki.TextValue(r), nullptr);
  }
}

// An empty list and a false flag are declarations, distinct from leaving the key out. Collapsing
// them would lose the difference between "make this empty" and "say nothing about this".
TEST(FieldTable, EmptyListFalseAndAbsentAreThreeStates) {
  auto declaredEmpty = decodeOK<RepositorySettings>("topics: []\nhas_issues: false\n");
  auto absent = decodeOK<RepositorySettings>("description: d\n");
  ASSERT_TRUE(declaredEmpty.Topics.has_value());
  EXPECT_TRUE(declaredEmpty.Topics->empty());
  ASSERT_TRUE(declaredEmpty.HasIssues.has_value());
  EXPECT_FALSE(*declaredEmpty.HasIssues);
  EXPECT_FALSE(absent.Topics.has_value());
  EXPECT_FALSE(absent.HasIssues.has_value());

  auto rowsEmpty = RepositorySettingFields(&declaredEmpty);
  auto rowsAbsent = RepositorySettingFields(&absent);
  EXPECT_TRUE(row(rowsEmpty, "topics").Set);
  EXPECT_TRUE(row(rowsEmpty, "has_issues").Set);
  EXPECT_FALSE(row(rowsAbsent, "topics").Set);
  EXPECT_FALSE(row(rowsAbsent, "has_issues").Set);
  // Equal compares the optionals, so a present but empty list differs from an absent one.
  EXPECT_FALSE(row(rowsEmpty, "topics").Equal(declaredEmpty, absent));
}

// A field held as a plain value instead of an optional cannot record absence, so its row stays
// unset even when the YAML supplies it: context reads "ci" yet is not set, while integration_id,
// given as 7, is.
TEST(FieldTable, PlainFieldsAreNeverSet) {
  auto check = decodeOK<RulesetStatusCheck>("context: ci\nintegration_id: 7\n");
  auto rows = settingFields<RulesetStatusCheck>(&check);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].YAMLKey, "context");
  EXPECT_FALSE(rows[0].Set);
  EXPECT_EQ(*rows[0].PlainTextValue(check), "ci");
  EXPECT_TRUE(rows[1].Set);

  auto tool = decodeOK<RulesetCodeScanningTool>("tool: CodeQL\nalerts_threshold: errors\nsecurity_alerts_threshold: high\n");
  for (const auto& r : settingFields<RulesetCodeScanningTool>(&tool)) EXPECT_FALSE(r.Set) << r.YAMLKey;
  EXPECT_EQ(tool.Tool, "CodeQL");
}

// The link order and the catch-all map are filled in here to prove that neither adds a row; only
// the six YAML keys appear, in this order.
TEST(FieldTable, PagesListsItsSixKeysOnly) {
  PagesSettings pages;
  pages.Links = std::map<std::string, std::string>{{"x", "https://x.example"}};
  pages.linksOrder = {"x"};
  pages.Extra["zzz"] = yaml::Value("v");
  auto rows = PagesSettingFields(&pages);
  const std::vector<std::string> keys{"enabled", "generator", "path", "branch", "cname", "links"};
  ASSERT_EQ(rows.size(), keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(rows[i].YAMLKey, keys[i]);
    EXPECT_EQ(rows[i].Index, static_cast<int>(i));
  }
  EXPECT_TRUE(rows[5].Set);
  EXPECT_EQ(rows[5].TextMapValue(pages)->value().at("x"), "https://x.example");
}

// A field that is itself a record gets a single row, marked nested, and is set as soon as its
// mapping is present. Its inner days key adds no row to the outer table.
TEST(FieldTable, NestedRecordsAreDescribedToo) {
  auto actions = decodeOK<ActionsSettings>("enabled: true\nartifact_and_log_retention:\n  days: 30\n");
  auto rows = ActionsSettingFields(&actions);
  ASSERT_EQ(rows.size(), 8u);
  const auto& retention = row(rows, "artifact_and_log_retention");
  EXPECT_TRUE(retention.IsNested());
  EXPECT_TRUE(retention.Set);
  EXPECT_FALSE(row(rows, "fork_pr_contributor_approval").Set);
  EXPECT_EQ(retention.Index, 6);
}

TEST(FieldTable, CopiesComparesAndClearsFieldByField) {
  auto declared = decodeOK<RepositorySettings>("description: new\nhas_wiki: true\ntopics: [a]\n");
  auto live = decodeOK<RepositorySettings>("description: old\nhas_wiki: true\ntopics: [a]\n");
  RepositorySettings changed;
  for (const auto& f : RepositorySettingFields(&declared)) {
    // Builds a minimal change set: a field is copied only if declared and different from live.
    // Here description goes from "old" to "new" and is copied, while has_wiki and topics match and
    // stay absent.
    if (f.Set && !f.Equal(declared, live)) f.CopyTo(declared, changed);
  }
  EXPECT_EQ(changed.Description, "new");
  EXPECT_FALSE(changed.HasWiki.has_value());
  EXPECT_FALSE(changed.Topics.has_value());
  // Clearing through each row must bring the record back to its default state, which the
  // comparison below confirms.
  for (const auto& f : RepositorySettingFields(&declared)) f.Clear(declared);
  EXPECT_EQ(declared, RepositorySettings{});
}

// The target field decides how a scalar is read. The same word "yes" stays text in secret_scanning
// but becomes true in has_projects, and 12 is kept as "12".
TEST(Decode, TextFieldsKeepTheLiteralTextFlagsAcceptOlderWords) {
  auto r = decodeOK<RepositorySettings>(
      "description: 12\nhomepage: true\nsecret_scanning: yes\nhas_projects: yes\nallow_auto_merge: Off\n");
  EXPECT_EQ(r.Description, "12");
  EXPECT_EQ(r.Homepage, "true");
  EXPECT_EQ(r.SecretScanning, "yes");
  EXPECT_EQ(r.HasProjects, true);
  EXPECT_EQ(r.AllowAutoMerge, false);
}

// A misspelt key does not fail decoding; it is kept with its value, nested mappings included. Only
// the two unknown keys land there, since description has a field of its own.
TEST(Decode, UnrecognisedKeysLandInTheCatchAll) {
  auto r = decodeOK<RepositorySettings>("has_wikki: true\ndescription: d\nnested: {a: [1]}\n");
  EXPECT_FALSE(r.HasWiki.has_value());
  ASSERT_EQ(r.Extra.size(), 2u);
  EXPECT_TRUE(r.Extra.at("has_wikki") == yaml::Value(true));
  EXPECT_TRUE(r.Extra.count("nested"));
}

// An unknown key in a label entry must not make decoding fail or disturb the three known fields.
TEST(Decode, LabelEntriesDropExtraKeys) {
  auto l = decodeOK<LabelEntry>("name: bug\ncolor: d73a4a\ndescription: broken\nextra: 1\n");
  EXPECT_EQ(l.Name, "bug");
  EXPECT_EQ(l.Color, "d73a4a");
  EXPECT_EQ(l.Description, "broken");
}

// A quoted empty string is a declared value, so it must not be read as a missing one.
TEST(Decode, VariableValueKeepsEmptyApartFromAbsent) {
  EXPECT_EQ(decodeOK<VariableEntry>("name: A\nvalue: \"\"\n").Value, std::optional<std::string>(""));
  EXPECT_EQ(decodeOK<VariableEntry>("name: A\n").Value, std::nullopt);
}

TEST(Decode, ReadsTheWholeRuleset) {
  auto r = decodeOK<RulesetSettings>(
      "enforcement: active\n"
      "bypass_actors:\n  - actor_id: 5\n    actor_type: RepositoryRole\n    bypass_mode: always\n"
      "conditions:\n  ref_name:\n    include: [\"~DEFAULT_BRANCH\"]\n    exclude: []\n"
      "rules:\n  deletion: true\n  pull_request:\n    enabled: true\n    parameters:\n"
      "      required_approving_review_count: 0\n      allowed_merge_methods: [squash]\n"
      "  required_status_checks:\n    parameters:\n      required_status_checks:\n        - context: ci\n"
      "  code_scanning:\n    parameters:\n      code_scanning_tools:\n        - tool: CodeQL\n",
      "ruleset");
  ASSERT_TRUE(r.BypassActors.has_value());
  ASSERT_EQ(r.BypassActors->size(), 1u);
  EXPECT_EQ((*r.BypassActors)[0].ActorID, 5);
  // Each level is an optional of its own, so the chain is checked from the outside in before
  // anything is dereferenced.
  ASSERT_TRUE(r.Conditions && r.Conditions->RefName);
  EXPECT_EQ(r.Conditions->RefName->Include, (std::vector<std::string>{"~DEFAULT_BRANCH"}));
  // Comparing the optional directly with an empty vector also proves presence, because an absent
  // value would not be equal.
  EXPECT_EQ(r.Conditions->RefName->Exclude, std::vector<std::string>{});
  ASSERT_TRUE(r.Rules && r.Rules->PullRequest && r.Rules->PullRequest->Parameters);
  // Zero is a declared count and must survive as 0, not turn into an absent value.
  EXPECT_EQ(r.Rules->PullRequest->Parameters->RequiredApprovingReviewCount, 0);
  EXPECT_FALSE(r.Rules->Creation.has_value());
  EXPECT_EQ(r.Rules->Deletion, true);
  ASSERT_TRUE(r.Rules->RequiredStatusChecks && r.Rules->RequiredStatusChecks->Parameters);
  EXPECT_EQ((*r.Rules->RequiredStatusChecks->Parameters->RequiredStatusChecks)[0].Context, "ci");
  EXPECT_EQ((*r.Rules->CodeScanning->Parameters->CodeScanningTools)[0].Tool, "CodeQL");
}

// Messages give the position of the offending value, its YAML tag, the scalar text if there is
// one, the field path and the expected kind. In "has_wiki: [a]" the key, colon and space fill
// columns 1 to 10, hence column 11. A quoted "true" is a string and is refused as a flag. A
// duplicate key is reported at its second occurrence and points back to the first.
TEST(Decode, RefusesValuesThatCannotBecomeTheirField) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"has_wiki: [a]\n", "line 1, column 11: cannot decode !!seq into repository.has_wiki (flag)"},
      {"has_wiki: \"true\"\n", "line 1, column 11: cannot decode !!str \"true\" into repository.has_wiki (flag)"},
      {"topics: text\n", "line 1, column 9: cannot decode !!str \"text\" into repository.topics (list of texts)"},
      {"description: {a: 1}\n", "line 1, column 14: cannot decode !!map into repository.description (text)"},
      {"has_wiki: true\nhas_wiki: false\n",
       "line 2, column 1: mapping key \"has_wiki\" already defined at line 1, column 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeError<RepositorySettings>(c.text, "repository"), c.message);
  // List elements appear in the path with a zero-based index, so the first actor is
  // bypass_actors[0].
  EXPECT_EQ(decodeError<RulesetSettings>("bypass_actors:\n  - actor_id: many\n", "ruleset"),
            "line 2, column 15: cannot decode !!str \"many\" into ruleset.bypass_actors[0].actor_id (integer)");
  EXPECT_EQ(decodeError<RulesetSettings>("- a\n", "ruleset"),
            "line 1, column 1: cannot decode !!seq into ruleset (mapping)");
}

// Byte order matters where one key extends another's stem: the underscore sorts before lowercase
// letters, so "require_last_push_approval" comes before "required_approving_review_count".
TEST(KeyLists, AreSortedByteWise) {
  struct Case {
    const std::vector<std::string>& got;
    std::vector<std::string> want;
  } cases[] = {
      {RulesetSettingsKeys(), {"bypass_actors", "conditions", "enforcement", "rules"}},
      {RulesetBypassActorKeys(), {"actor_id", "actor_type", "bypass_mode"}},
      {RulesetConditionsKeys(), {"ref_name"}},
      {RulesetRefNameKeys(), {"exclude", "include"}},
      {RulesetRulesKeys(),
       {"code_scanning", "creation", "deletion", "non_fast_forward", "pull_request", "required_linear_history",
        "required_signatures", "required_status_checks", "update"}},
      {RulesetPullRequestKeys(), {"enabled", "parameters"}},
      {RulesetPullRequestParametersKeys(),
       {"allowed_merge_methods", "dismiss_stale_reviews_on_push", "require_code_owner_review",
        "require_extra_approval_for_unattributed_changes", "require_last_push_approval",
        "required_approving_review_count", "required_review_thread_resolution"}},
      {RulesetStatusChecksParametersKeys(),
       {"do_not_enforce_on_create", "required_status_checks", "strict_required_status_checks_policy"}},
      {RulesetStatusCheckKeys(), {"context", "integration_id"}},
      {RulesetCodeScanningParametersKeys(), {"code_scanning_tools"}},
      {RulesetCodeScanningToolKeys(), {"alerts_threshold", "security_alerts_threshold", "tool"}},
      {SocialSettingsKeys(), {"accent", "background", "enabled", "live", "og", "platforms", "readme", "theme"}},
      {SocialOGSettingsKeys(), {"image", "include_preview", "output", "terminal"}},
      {SocialReadmeSettingsKeys(),
       {"community", "contributors", "demo", "footer", "header", "packages", "preferred_links", "sponsors",
        "star_history", "stats"}},
      {SocialStarHistorySettingsKeys(), {"enabled", "min_days", "min_stars"}},
      {SocialLiveSettingsKeys(), {"branch", "schedule"}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
  // These two records share the enabled and parameters keys with the pull request rule, so its
  // list serves as the expected value.
  EXPECT_EQ(yamlKeys<RulesetStatusChecks>(), RulesetPullRequestKeys());
  EXPECT_EQ(yamlKeys<RulesetCodeScanning>(), RulesetPullRequestKeys());
}

// Colours match regardless of letter case, so "0075CA" equals "0075ca". Names and descriptions are
// compared exactly: "Docs" against "docs", or a single trailing space, calls for an update.
TEST(LabelNeedsUpdate, ComparesNameColourAndDescription) {
  struct Case {
    LabelEntry live;
    LabelEntry declared;
    bool want;
  } cases[] = {
      {{"Docs", "0075ca", "d"}, {"docs", "0075ca", "d"}, true},
      {{"docs", "0075CA", "d"}, {"docs", "0075ca", "d"}, false},
      {{"docs", "0075ca", "d"}, {"docs", "0075ca", "d "}, true},
      {{"docs", "0075ca", "d"}, {"docs", "0075cb", "d"}, true},
      {{"docs", "0075ca", "d"}, {"docs", "0075ca", "d"}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LabelNeedsUpdate(c.live, c.declared), c.want) << c.live.Name << "/" << c.declared.Description;
  }
}

}  // namespace
}  // namespace vestak::model
