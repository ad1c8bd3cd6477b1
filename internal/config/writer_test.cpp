/*
 * Checks WriteConfigText against a real temporary directory: what .vestak.yml holds afterwards,
 * which mode it has, and which entries with the temporary prefix remain. The helpers ask the file
 * system directly, so the expectations do not rest on the writer's own report. The
 * afterTemporaryCreated hook opens the window between the creation of the temporary file and the
 * replacement of the old one; tests use it to record the name or to return an error that forces
 * the failure path. An Error tests true when it holds a failure, so ASSERT_FALSE around a call
 * demands success.
 */
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "internal/config/writer.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::config {
namespace {

using testsupport::TempDir;

// A directory that cannot be opened gives the same empty list as one without matches. readdir
// promises no order, so comparing the whole list with an expected one suits at most one name.
std::vector<std::string> TemporaryFiles(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    // With a start position of 0, rfind can match only at index 0, which makes this a prefix test.
    if (n.rfind(std::string(kTemporaryConfigPrefix), 0) == 0) names.push_back(n);
  }
  closedir(d);
  return names;
}

// lstat reports on a link itself rather than on its target. A failed lookup gives 0, which equals
// none of the modes expected below. The mask drops the file type: 0100640 becomes 0640.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

TEST(WriteConfigText, CreatesANewFileWithMode0644) {
  TempDir dir;
  ASSERT_FALSE(WriteConfigText(dir.path(), "license: MIT\n")) << "write failed";
  EXPECT_EQ(dir.ReadFile(".vestak.yml"), "license: MIT\n");
  EXPECT_EQ(ModeOf(dir.Join(".vestak.yml")), 0644u);
  EXPECT_TRUE(TemporaryFiles(dir.path()).empty());
}

TEST(WriteConfigText, KeepsThePermissionBitsOfTheOldFile) {
  TempDir dir;
  dir.WriteFile(".vestak.yml", "old\n");
  // chmod ignores the umask, so the mode is exactly 0640. It differs from the 0644 of a new file,
  // so a writer that ignored the old mode would be noticed.
  ASSERT_EQ(chmod(dir.Join(".vestak.yml").c_str(), 0640), 0);
  Error err = WriteConfigText(dir.path(), "new\n");
  ASSERT_FALSE(err) << err.Message();
  EXPECT_EQ(dir.ReadFile(".vestak.yml"), "new\n");
  EXPECT_EQ(ModeOf(dir.Join(".vestak.yml")), 0640u);
}

TEST(WriteConfigText, RefusesASymbolicLinkAndLeavesItAlone) {
  TempDir dir;
  dir.WriteFile("target.yml", "target\n");
  // The relative target is resolved from the link's own directory. A write that followed the link
  // would therefore change target.yml, which is read back below.
  ASSERT_EQ(symlink("target.yml", dir.Join(".vestak.yml").c_str()), 0);
  Error err = WriteConfigText(dir.path(), "new\n");
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Message(), "writing config: .vestak.yml is a symbolic link");
  EXPECT_EQ(dir.ReadFile("target.yml"), "target\n");
  struct stat st {};
  ASSERT_EQ(lstat(dir.Join(".vestak.yml").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_TRUE(TemporaryFiles(dir.path()).empty());
}

TEST(WriteConfigText, UsesARandomBase32TemporaryName) {
  TempDir dir;
  std::vector<std::string> seen;
  WriteOptions opts;
  opts.afterTemporaryCreated = [&](const platform::RootFS& root, std::string_view name) -> Error {
    seen.emplace_back(name);
    auto info = root.Lstat(name);
    if (!info.ok()) return info.error();
    // The temporary file is still 0600 here although a finished new file is 0644, so the final
    // mode must be applied after the hook. EXPECT is needed because ASSERT returns without a
    // value, which a lambda returning Error cannot do.
    EXPECT_EQ(info->mode & 0777, 0600u);
    return Error();
  };
  ASSERT_FALSE(WriteConfigText(dir.path(), "a\n", opts));
  ASSERT_FALSE(WriteConfigText(dir.path(), "b\n", opts));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NE(seen[0], seen[1]);
  for (const auto& name : seen) {
    // The length must hold before substr is called below, since substr throws when its start lies
    // past the end. The 26 characters carry five bits each, 130 bits in all.
    ASSERT_EQ(name.size(), kTemporaryConfigPrefix.size() + 26) << name;
    EXPECT_EQ(name.rfind(std::string(kTemporaryConfigPrefix), 0), 0u);
    for (char c : name.substr(kTemporaryConfigPrefix.size())) {
      EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '2' && c <= '7')) << name;
    }
  }
  EXPECT_TRUE(TemporaryFiles(dir.path()).empty());
}

TEST(WriteConfigText, InjectedFailureLeavesTheOldFileAndNoTemporaryFile) {
  TempDir dir;
  dir.WriteFile(".vestak.yml", "old\n");
  WriteOptions opts;
  opts.afterTemporaryCreated = [&](const platform::RootFS&, std::string_view name) -> Error {
    // Proves that the temporary file exists at this moment and is the only one, which gives the
    // empty list checked after the call its meaning.
    EXPECT_EQ(TemporaryFiles(dir.path()), std::vector<std::string>{std::string(name)});
    return Error::New("injected failure");
  };
  Error err = WriteConfigText(dir.path(), "new\n", opts);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Message(), "injected failure");
  EXPECT_EQ(dir.ReadFile(".vestak.yml"), "old\n");
  EXPECT_TRUE(TemporaryFiles(dir.path()).empty());
}

TEST(WriteConfigText, JoinsACleanUpFailureToTheError) {
  TempDir dir;
  WriteOptions opts;
  // Replacing the temporary file by a non-empty directory makes both the
  // write's own steps and the removal fail.
  opts.afterTemporaryCreated = [&](const platform::RootFS&, std::string_view name) -> Error {
    std::string path = dir.Join(std::string(name));
    unlink(path.c_str());
    mkdir(path.c_str(), 0700);
    dir.WriteFile(std::string(name) + "/keep", "x");
    return Error::New("injected failure");
  };
  Error err = WriteConfigText(dir.path(), "new\n", opts);
  ASSERT_TRUE(err);
  // The original failure comes first and the removal failure follows after a newline. Only the
  // beginning is compared, so the wording of the underlying error stays free.
  EXPECT_EQ(err.Message().rfind("injected failure\nremoving temporary config: ", 0), 0u) << err.Message();
  EXPECT_FALSE(dir.Exists(".vestak.yml"));
}

TEST(WriteConfigText, ADirectoryInTheWayFailsAtTheRenameAndLeavesNoTemporaryFile) {
  TempDir dir;
  // A regular file cannot be renamed over a directory, so the write gets as far as its replacing
  // step with a complete temporary file that it then has to remove.
  ASSERT_EQ(mkdir(dir.Join(".vestak.yml").c_str(), 0755), 0);
  Error err = WriteConfigText(dir.path(), "new\n");
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Message().rfind("replacing config: ", 0), 0u) << err.Message();
  EXPECT_TRUE(TemporaryFiles(dir.path()).empty());
}

TEST(WriteConfigText, IgnoresALeftoverTemporaryFile) {
  TempDir dir;
  std::string leftover = std::string(kTemporaryConfigPrefix) + "AAAAAAAAAAAAAAAAAAAAAAAAAA";
  dir.WriteFile(leftover, "stale");
  ASSERT_FALSE(WriteConfigText(dir.path(), "fresh\n"));
  EXPECT_EQ(dir.ReadFile(".vestak.yml"), "fresh\n");
  EXPECT_EQ(dir.ReadFile(leftover), "stale");
}

TEST(WriteConfigText, ARunsWriteRemovesLeftoverTemporariesOnly) {
  TempDir dir;
  std::string leftover = std::string(kTemporaryConfigPrefix) + "AAAAAAAAAAAAAAAAAAAAAAAAAA";
  // It shares the prefix but not the 26-character base32 tail, so removal has to check the whole
  // name and not just its start.
  std::string alike = std::string(kTemporaryConfigPrefix) + "mine";
  dir.WriteFile(leftover, "stale");
  dir.WriteFile(alike, "kept");
  WriteOptions opts;
  opts.removeLeftovers = true;
  ASSERT_FALSE(WriteConfigText(dir.path(), "fresh\n", opts));
  EXPECT_EQ(dir.ReadFile(".vestak.yml"), "fresh\n");
  EXPECT_FALSE(dir.Exists(leftover));
  EXPECT_EQ(dir.ReadFile(alike), "kept");
}

TEST(WriteConfigText, ReportsAMissingProjectDirectory) {
  TempDir dir;
  std::string missing = dir.Join("nope");
  Error err = WriteConfigText(missing, "x\n");
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Message().rfind("opening project root \"" + missing + "\": ", 0), 0u) << err.Message();
}

}  // namespace
}  // namespace vestak::config
