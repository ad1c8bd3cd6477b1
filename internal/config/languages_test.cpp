/*
 * Checks the reader and the writer of the `languages` section through small YAML texts. Nearly
 * every case goes through one helper, which parses the text, finds the section and decodes it
 * alone and within the whole configuration, so a difference between the two paths fails the test
 * that used it. The refusal tests compare complete messages, and many of their inputs hold two
 * faults to pin down which check comes first. The writer tests feed decoded settings back into the
 * encoder and compare the resulting values.
 */
#include <string>

#include <gtest/gtest.h>

#include "internal/config/config.hpp"
#include "internal/yaml/node.hpp"

namespace vestak::config {
namespace {

// Decodes the `languages` section of a small file, both alone and as part
// of the whole configuration; the two must agree.
Result<LanguageSettings> languages(const std::string& text) {
  auto doc = yaml::Parse(text);
  // The helper expects the text to parse, so a refusal that a test waits for has to come from the
  // decoders and not from yaml::Parse.
  EXPECT_TRUE(doc.ok()) << doc.error().Message();
  if (!doc.ok()) return doc.error();
  const yaml::Node& root = doc->Root();
  const yaml::Node* section = nullptr;
  // The children of a mapping node alternate between key and value, hence the step of two; the
  // bound `i + 1` keeps the value index inside the list.
  for (size_t i = 0; i + 1 < root.Children().size(); i += 2) {
    if (root.Children()[i]->Text() == "languages") section = root.Children()[i + 1];
  }
  // EXPECT is used because the ASSERT macros need a function returning void. The explicit return
  // below is what prevents the null dereference.
  EXPECT_NE(section, nullptr);
  if (!section) return Error::New("no languages");
  auto alone = DecodeLanguageSettings(*section);
  // An empty `languages:` is a null node and is tested on the section reader alone; the comparison
  // with DecodeConfig is left out for it.
  if (!section->IsNull()) {
    auto whole = DecodeConfig(root);
    EXPECT_EQ(whole.ok(), alone.ok()) << text;
    // Messages are compared only when both sides failed, since error() is meaningful only then.
    // When just one side failed, the line above has already recorded it.
    if (!whole.ok() && !alone.ok()) {
      EXPECT_EQ(whole.error().Message(), alone.error().Message());
    }
  }
  return alone;
}

// Each row gives a text and the exact message expected. Rows with two faults fix the order of the
// checks: `{go: [x], rust: on}` must name rust, because the plain flags are read before go. In
// `{zig: true, 1: true}` the key 1 is named although zig is written first.
TEST(DecodeLanguageSettings, EveryMessageInItsOrder) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      // 1. the section's shape
      {"languages:\n", "languages must be a mapping"},
      {"languages: [go]\n", "languages must be a mapping"},
      {"languages: true\n", "languages must be a mapping"},
      // 2. unrecognised keys, numbers and booleans included, first in byte order
      {"languages: {java: true, go: true}\n",
       "unrecognised languages setting \"java\" in config; valid settings: go, rust, python, shell, javascript, "
       "typescript"},
      {"languages: {zig: true, 1: true}\n",
       "unrecognised languages setting \"1\" in config; valid settings: go, rust, python, shell, javascript, "
       "typescript"},
      {"languages: {true: x}\n",
       "unrecognised languages setting \"true\" in config; valid settings: go, rust, python, shell, javascript, "
       "typescript"},
      {"languages: {java: 1, shell: [x]}\n",
       "unrecognised languages setting \"java\" in config; valid settings: go, rust, python, shell, javascript, "
       "typescript"},
      // 3. one name for JavaScript
      {"languages: {javascript: true, typescript: true}\n",
       "languages.javascript and languages.typescript cannot both be declared"},
      // 5-7. the plain flags: shell, the JavaScript key, python, rust
      {"languages: {rust: 1, python: 1, shell: 1}\n", "languages.shell must be a bool"},
      {"languages: {rust: 1, python: 1, javascript: 1}\n", "languages.javascript must be a bool"},
      {"languages: {typescript: yes}\n", "languages.typescript must be a bool"},
      {"languages: {rust: 1, python: \"true\"}\n", "languages.python must be a bool"},
      {"languages: {python: yes}\n", "languages.python must be a bool"},
      {"languages: {rust: ~}\n", "languages.rust must be a bool"},
      {"languages: {go: [x], rust: on}\n", "languages.rust must be a bool"},
      // 8. go
      {"languages: {go: [x]}\n", "languages.go must be a bool or mapping"},
      {"languages: {go: \"true\"}\n", "languages.go must be a bool or mapping"},
      {"languages: {go: ~}\n", "languages.go must be a bool or mapping"},
      // 9. go's members, in file order
      {"languages: {go: {enabled: yes}}\n", "languages.go.enabled must be a bool"},
      {"languages: {go: {enabled: true, cgo: 1}}\n", "languages.go.cgo must be a bool"},
      {"languages: {go: {ffmpeg-brasken: \"true\", enabled: x}}\n", "languages.go.ffmpeg-brasken must be a bool"},
      {"languages: {go: {sound: true, enabled: true}}\n",
       "unrecognised languages.go setting \"sound\" in config; valid settings: enabled, cgo, ffmpeg-brasken, "
       "ebitengine"},
      {"languages: {go: {sound: true, enabled: 1}}\n", "languages.go.enabled must be a bool"},
      // 10. enabled is required
      {"languages: {go: {cgo: true}}\n", "languages.go.enabled is required"},
      // 12. the static FFmpeg library
      {"languages: {go: {enabled: false, ffmpeg-brasken: true}}\n",
       "languages.go.ffmpeg-brasken requires enabled: true"},
      {"languages: {go: {enabled: true, ffmpeg-brasken: true, cgo: false}}\n",
       "languages.go.ffmpeg-brasken requires cgo: true"},
      // ebitengine and android
      {"languages: {go: {enabled: true, ebitengine: [x]}}\n", "languages.go.ebitengine must be a mapping or bool"},
      {"languages: {go: {enabled: true, ebitengine: \"true\"}}\n",
       "languages.go.ebitengine must be a mapping or bool"},
      {"languages: {go: {enabled: true, ebitengine: {android: {enabled: true}}}}\n",
       "languages.go.ebitengine.enabled is required"},
      {"languages: {go: {enabled: true, ebitengine: {enabled: true, 1: x}}}\n",
       "languages.go.ebitengine keys must be strings"},
      {"languages: {go: {enabled: true, ebitengine: {enabled: true, sound: true}}}\n",
       "unknown languages.go.ebitengine setting \"sound\""},
      {"languages: {go: {enabled: true, ebitengine: {enabled: yes}}}\n",
       "languages.go.ebitengine.enabled must be bool"},
      {"languages: {go: {enabled: true, ebitengine: {enabled: true, android: true}}}\n",
       "languages.go.ebitengine.android must be a mapping"},
      {"languages: {go: {enabled: true, ebitengine: {enabled: true, android: {}}}}\n",
       "languages.go.ebitengine.android.enabled is required"},
      {"languages: {go: {enabled: true, ebitengine: {enabled: true, android: {enabled: true, x: 1}}}}\n",
       "unknown languages.go.ebitengine.android setting \"x\""},
      {"languages: {go: {enabled: true, ebitengine: {enabled: true, android: {enabled: \"true\"}}}}\n",
       "languages.go.ebitengine.android.enabled must be bool"},
      {"languages: {go: {enabled: true, ebitengine: {enabled: true, android: {enabled: true, android: {}}}}}\n",
       "unknown languages.go.ebitengine.android setting \"android\""},
      {"languages: {go: {ebitengine: [x], cgo: 1}}\n", "languages.go.ebitengine must be a mapping or bool"},
      // 13. ebitengine against the languages
      {"languages: {go: {enabled: false, ebitengine: true}}\n", "languages.go.ebitengine requires enabled Go"},
      {"languages: {go: {enabled: true, ebitengine: {enabled: false, android: {enabled: true}}}}\n",
       "ebitengine.android requires enabled Ebitengine"},
      {"languages: {go: {enabled: false, ebitengine: {enabled: false, android: {enabled: true}}}}\n",
       "ebitengine.android requires enabled Ebitengine"},
  };
  for (const auto& c : cases) {
    auto got = languages(c.text);
    // A row that is wrongly accepted ends the whole test, because the next line needs an error to
    // read. A wrong message only marks the row, and the remaining rows still run.
    ASSERT_FALSE(got.ok()) << c.text;
    EXPECT_EQ(got.error().Message(), c.message) << c.text;
  }
}

TEST(DecodeLanguageSettings, RefusesAKeyWrittenTwice) {
  auto got = languages("languages:\n  go: true\n  go: false\n");
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().Message(), "line 3, column 3: mapping key \"go\" already defined at line 2, column 3");
}

TEST(DecodeLanguageSettings, ReadsBothForms) {
  // The spellings `True` and `FALSE` count as booleans as well, in contrast to `yes` and `on`,
  // which the table above refuses.
  auto flag = languages("languages: {go: true, rust: false, python: True, shell: FALSE, javascript: true}\n");
  ASSERT_TRUE(flag.ok()) << flag.error().Message();
  EXPECT_EQ(flag->Go, true);
  EXPECT_EQ(flag->Rust, false);
  EXPECT_EQ(flag->Python, true);
  EXPECT_EQ(flag->Shell, false);
  EXPECT_EQ(flag->JavaScript, true);
  // A bare flag must leave the options empty. Were they set, the writer would turn `go: true` into
  // a mapping.
  EXPECT_FALSE(flag->GoOptions.has_value());
  EXPECT_EQ(flag->javaScriptYAMLKey(), "javascript");

  // The nested block form reaches every level of the reader, down to android, in one pass.
  auto mapping = languages(
      "languages:\n  go:\n    enabled: true\n    cgo: false\n    ebitengine:\n      enabled: true\n"
      "      android:\n        enabled: true\n");
  ASSERT_TRUE(mapping.ok()) << mapping.error().Message();
  ASSERT_TRUE(mapping->GoOptions.has_value());
  // cgo was written as false and ffmpeg-brasken was not written at all; the two checks here keep
  // those states apart, as the first holds a value and the second is empty.
  EXPECT_EQ(mapping->GoOptions->CGO, false);
  EXPECT_FALSE(mapping->GoOptions->FFmpegBrasken.has_value());
  ASSERT_TRUE(mapping->GoOptions->Ebitengine.has_value());
  // Mapping tells the form of the node and Enabled its value, so both are checked.
  EXPECT_TRUE(mapping->GoOptions->Ebitengine->Mapping);
  EXPECT_TRUE(mapping->GoOptions->Ebitengine->Enabled);
  EXPECT_TRUE(mapping->GoOptions->Ebitengine->Android->Enabled);

}

// The reader takes the nodes as written: an alias is neither a flag nor a
// mapping, wherever it stands in the section.
TEST(DecodeLanguageSettings, RefusesAliases) {
  // The top-level `x` is there only to carry the anchor. The helper also decodes the whole file,
  // so DecodeConfig must report the languages message in spite of that extra key.
  struct Row {
    std::string yaml, want;
  } rows[] = {
      {"x: &t true\nlanguages: {go: *t}\n", "languages.go must be a bool or mapping"},
      {"x: &t true\nlanguages: {rust: *t}\n", "languages.rust must be a bool"},
      {"x: &t true\nlanguages: {go: {enabled: *t}}\n", "languages.go.enabled must be a bool"},
      {"x: &t true\nlanguages: {go: {enabled: true, ebitengine: *t}}\n",
       "languages.go.ebitengine must be a mapping or bool"},
      {"x: &m {enabled: true}\nlanguages: {go: *m}\n", "languages.go must be a bool or mapping"},
  };
  // The aliases point at values that would be accepted if written in place, `true` or `{enabled:
  // true}`, so the refusal can only stem from the alias itself.
  for (const auto& row : rows) {
    auto got = languages(row.yaml);
    ASSERT_FALSE(got.ok()) << row.yaml;
    EXPECT_EQ(got.error().Message(), row.want) << row.yaml;
  }
}

// Covers the key order, the choice between flag and mapping, and the one state that the writer
// refuses.
TEST(EncodeLanguageSettings, WritesTheKeysInTheirOrderAndForm) {
  auto ts = languages("languages: {typescript: true, shell: false, go: true}\n");
  ASSERT_TRUE(ts.ok());
  auto encoded = EncodeLanguageSettings(*ts);
  ASSERT_TRUE(encoded.ok());
  // The input lists typescript, shell, go; the expected value lists go, shell, typescript, the
  // writer's order. It also shows that the false of shell is kept and that the key stays
  // `typescript`.
  yaml::Value want(yaml::Value::Mapping{{"go", yaml::Value(true)}, {"shell", yaml::Value(false)},
                                        {"typescript", yaml::Value(true)}});
  EXPECT_TRUE(*encoded == want);

  auto mapped = languages("languages: {go: {enabled: true, ebitengine: {enabled: true}}}\n");
  ASSERT_TRUE(mapped.ok());
  // A mapping that holds nothing but `enabled` must stay a mapping and not shrink to `true`.
  yaml::Value ebitengineMapping(yaml::Value::Mapping{{"enabled", yaml::Value(true)}});
  yaml::Value wantMapped(yaml::Value::Mapping{
      {"go", yaml::Value(yaml::Value::Mapping{{"enabled", yaml::Value(true)}, {"ebitengine", ebitengineMapping}})}});
  EXPECT_TRUE(*EncodeLanguageSettings(*mapped) == wantMapped);

  auto bare = languages("languages: {go: {enabled: true, ebitengine: true}}\n");
  ASSERT_TRUE(bare.ok());
  // The counterpart of the case above: the same setting written as a bare flag comes back as a
  // flag.
  EXPECT_TRUE(EncodeEbitengineOptions(*bare->GoOptions->Ebitengine) == yaml::Value(true));

  // This state is built by hand because the reader cannot produce it: DecodeLanguageSettings sets
  // Go before it stores GoOptions.
  LanguageSettings broken;
  broken.GoOptions = GoOptions{};
  auto err = EncodeLanguageSettings(broken);
  ASSERT_FALSE(err.ok());
  EXPECT_EQ(err.error().Message(), "languages.go.enabled is required");
}

}  // namespace
}  // namespace vestak::config
