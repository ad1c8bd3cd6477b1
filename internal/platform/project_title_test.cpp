/*
 * Checks ProjectTitle against a table of names, including blanks around the name, empty parts and
 * a non-ASCII first letter.
 */
#include <gtest/gtest.h>

#include "internal/platform/project_title.hpp"

namespace vestak::platform {
namespace {

TEST(ProjectTitleTest, TitleCasesNamesWithLongPartsOnly) {
  struct Case {
    const char* in;
    const char* want;
  };
  const Case cases[] = {
      {"owner/hello-world", "Hello World"}, {"owner/go-tools", "go-tools"}, {"owner/", ""},
      {"  hello-world ", "Hello World"},    {"owner/-lead", "-lead"},       {"owner/trail-", "trail-"},
      {"owner/a--b", "a--b"},               {"owner/élan-vital", "Élan Vital"}, {"o/vestak", "Vestak"},
      {"o/a/b-c", "a/b-c"},
  };
  // Streaming the input names the failing row, since all rows share this one line.
  for (const Case& c : cases) EXPECT_EQ(ProjectTitle(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace vestak::platform
