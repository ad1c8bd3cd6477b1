/*
 * Runs Discover on real trees built in a temporary directory and compares either the returned
 * Build list or the error text. Two table-driven suites cover layouts that a map from path to
 * content can express: one for projects that yield builds, one for projects that are refused.
 * Single tests add what such a map cannot hold, such as links, a pipe, a locked directory, and the
 * size and entry limits from both sides. binaryName and modulePath are also called directly on
 * strings. The last test takes the answer of the installed go command as the reference for the
 * same tree.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/goproject/discover.hpp"
#include "test/support/process_helpers.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::goproject {

// GoogleTest finds this printer by argument-dependent lookup, so it has to stand in the namespace
// of Build itself. Moved into the unnamed namespace below, it would no longer be found and failed
// comparisons would lose this readable form.
void PrintTo(const Build& b, std::ostream* os) { *os << "{" << b.ID << ", " << b.Binary << ", " << b.Main << "}"; }

namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using Files = std::map<std::string, std::string>;

// Cases put constraint lines in front of this text. It starts directly with the package clause, so
// each such case supplies the blank line that a Go build constraint needs before that clause.
const std::string kMain = "package main\n\nfunc main() {}\n";
// The last path element gives a main package in the module root its name, hence "acme" in the
// cases that put main.go beside this go.mod.
const std::string kModule = "module example.com/acme\n\ngo 1.19\n";

// GoogleTest builds a new fixture for each test, so no test sees another's files. Within one test,
// repeated calls of write work on the same tree.
class DiscoverTest : public ::testing::Test {
 protected:
  // Adds to the tree or replaces files in it; files of earlier calls that are not named again
  // stay. The limit tests rely on this to change one file between two discoveries.
  void write(const Files& files) {
    for (const auto& [path, content] : files) dir.WriteFile(path, content);
  }
  // The target is stored as written, so a relative one is resolved from the directory that holds
  // the link, not from the project root. That directory must exist already. The "::" is needed
  // because this member hides the system call of the same name.
  void symlink(const std::string& target, const std::string& rel) {
    ASSERT_EQ(::symlink(target.c_str(), dir.Join(rel).c_str()), 0) << rel;
  }
  Result<std::vector<Build>> discover() { return Discover(dir.path()); }

  testsupport::TempDir dir;
};

// The name becomes part of the test's name, so it must be unique in its table and hold letters and
// digits only. The order of `want` counts.
struct BuildsCase {
  std::string name;
  Files files;
  std::vector<Build> want;
};

// Joins the shared fixture with this table's parameter type. The refusals need a class of their
// own because their parameter type differs.
class DiscoverBuilds : public DiscoverTest, public ::testing::WithParamInterface<BuildsCase> {};

TEST_P(DiscoverBuilds, FindsTheReleasableMains) {
  write(GetParam().files);
  Result<std::vector<Build>> builds = discover();
  // An assertion rather than an expectation: the next line dereferences the result, which holds no
  // list after a failure.
  ASSERT_TRUE(builds.ok()) << builds.error().Message();
  // Compares element by element in order, so a missing, extra or wrongly sorted package fails as
  // well as a wrong field.
  EXPECT_THAT(*builds, ElementsAreArray(GetParam().want));
}

// Worked examples: "acme/tool/v2" loses its suffix and yields "tool", while "acme/tool/v1" yields
// "v1". In QuotedModulePath the bare "module" line carries no path and is passed over, the quoted
// line gives "q", and the later one is ignored. In RepeatedNamesNumbered the second "tool" in
// directory order becomes "tool-2". In NonASCIINamesMapped the two bytes of the accented letter
// become one dash, followed by the dash already there: "caf--x_1"; Main keeps the directory's
// original bytes.
INSTANTIATE_TEST_SUITE_P(
    Go, DiscoverBuilds,
    ::testing::Values(
        BuildsCase{"MajorVersionSuffixDropped", {{"go.mod", "module acme/tool/v2\n"}, {"main.go", kMain}},
                   {{"tool", "tool", "."}}},
        BuildsCase{"VersionOneKept", {{"go.mod", "module acme/tool/v1\n"}, {"main.go", kMain}}, {{"v1", "v1", "."}}},
        BuildsCase{"VersionTenDropped", {{"go.mod", "module acme/tool/v10\n"}, {"main.go", kMain}},
                   {{"tool", "tool", "."}}},
        BuildsCase{"DotsBecomeDashes", {{"go.mod", "module acme/my.tool\n"}, {"main.go", kMain}},
                   {{"my-tool", "my-tool", "."}}},
        BuildsCase{"QuotedModulePath",
                   {{"go.mod", "// comment\nmodule\nmodule \"example.com/q\" // trailing\nmodule ignored\n"},
                    {"main.go", kMain}},
                   {{"q", "q", "."}}},
        BuildsCase{"CommandsSortedByDirectory",
                   {{"go.mod", kModule}, {"cmd/b/main.go", kMain}, {"cmd/a/main.go", kMain}, {"main.go", kMain}},
                   {{"acme", "acme", "."}, {"a", "a", "./cmd/a"}, {"b", "b", "./cmd/b"}}},
        BuildsCase{"RepeatedNamesNumbered",
                   {{"go.mod", kModule}, {"cmd/tool/main.go", kMain}, {"tools/tool/main.go", kMain}},
                   {{"tool", "tool", "./cmd/tool"}, {"tool-2", "tool-2", "./tools/tool"}}},
        BuildsCase{"OneMainPerOperatingSystem",
                   {{"go.mod", kModule},
                    {"cmd/x/main_linux.go", kMain},
                    {"cmd/x/main_darwin.go", "//go:build darwin\n\n" + kMain},
                    {"cmd/x/shared.go", "package main\n\nvar version = \"dev\"\n"}},
                   {{"x", "x", "./cmd/x"}}},
        BuildsCase{"ExcludedFilesDoNotCount",
                   {{"go.mod", kModule},
                    {"cmd/x/main.go", kMain},
                    {"cmd/x/gen.go", "//go:build ignore\n\npackage gen\n\nfunc main() {}\n"},
                    {"cmd/x/win_windows.go", "package other\n"},
                    {"cmd/x/cgo_stub.go", "//go:build cgo\n\npackage main\n\nimport \"C\"\n"},
                    {"lib/gen.go", "//go:build ignore\n\npackage main\n\nfunc main(args int) {}\n"},
                    {"lib/lib.go", "package lib\n"}},
                   {{"x", "x", "./cmd/x"}}},
        BuildsCase{"IgnoredPlaces",
                   {{"go.mod", kModule},
                    {"cmd/real/main.go", kMain},
                    {"cmd/real/main_test.go", "package main\n\nfunc main() {}\n"},
                    {"cmd/testonly/main_test.go", kMain},
                    {"testdata/main.go", kMain},
                    {"vendor/example.com/dep/main.go", kMain},
                    {".git/main.go", kMain},
                    {"_build/main.go", kMain},
                    {"cmd/_x/main.go", kMain},
                    {"cmd/real/.hidden.go", "not go at all"},
                    {"cmd/real/_draft.go", "not go at all"},
                    {"nested/go.mod", "module example.com/nested\n"},
                    {"nested/main.go", kMain},
                    {"README.md", "# not go\n"}},
                   {{"real", "real", "./cmd/real"}}},
        BuildsCase{"NonASCIINamesMapped",
                   {{"go.mod", kModule}, {"cmd/caf\xC3\xA9-x_1/main.go", kMain}},
                   {{"caf--x_1", "caf--x_1", "./cmd/caf\xC3\xA9-x_1"}}},
        BuildsCase{"QuotesInDirectoryKept", {{"go.mod", kModule}, {"cmd/a\"b/main.go", kMain}},
                   {{"a-b", "a-b", "./cmd/a\"b"}}}),
    [](const auto& info) { return info.param.name; });

// `message` is the complete error text, with any prefix that tells at which stage discovery
// stopped.
struct RefusalCase {
  std::string name;
  Files files;
  std::string message;
};

class DiscoverRefusals : public DiscoverTest, public ::testing::WithParamInterface<RefusalCase> {};

// Equality makes the wording, the quoting of paths and the reported position part of what is
// tested, so a reworded message needs its row changed too.
TEST_P(DiscoverRefusals, FailWithTheirMessage) {
  write(GetParam().files);
  Result<std::vector<Build>> builds = discover();
  ASSERT_FALSE(builds.ok());
  EXPECT_EQ(builds.error().Message(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Go, DiscoverRefusals,
    ::testing::Values(
        RefusalCase{"LinuxOnlyMain",
                    {{"go.mod", kModule}, {"cmd/x/main.go", "//go:build linux\n\n" + kMain}},
                    "go main package \"cmd/x\" has 0 main functions for darwin/amd64; generated releases require "
                    "exactly one for every target"},
        RefusalCase{"TwoMains",
                    {{"go.mod", kModule}, {"cmd/x/a.go", kMain}, {"cmd/x/b.go", kMain}},
                    "go main package \"cmd/x\" has 2 main functions for linux/amd64; generated releases require "
                    "exactly one for every target"},
        RefusalCase{"MainWithParameter",
                    {{"go.mod", kModule}, {"cmd/x/main.go", "package main\n\nfunc main(n int) {}\n"}},
                    "unsupported main signature in \"cmd/x/main.go\""},
        RefusalCase{"GenericMain",
                    {{"go.mod", kModule}, {"main.go", "package main\n\nfunc main[T any]() {}\n"}},
                    "unsupported main signature in \"main.go\""},
        RefusalCase{"Cgo",
                    {{"go.mod", kModule}, {"cmd/x/main.go", kMain}, {"cmd/x/c.go", "package main\n\nimport \"C\"\n"}},
                    "go main package \"cmd/x\" uses cgo; generated releases require CGO_ENABLED=0"},
        RefusalCase{"MixedPackageNames",
                    {{"go.mod", kModule}, {"cmd/x/main.go", kMain}, {"cmd/x/lib.go", "package lib\n"}},
                    "go main package \"cmd/x\" has mixed package names for linux/amd64"},
        RefusalCase{"NoMain",
                    {{"go.mod", kModule}, {"lib/lib.go", "package lib\n"}, {"cmd/x/main_windows.go", kMain}},
                    "go release discovery found no main packages; provide a custom .goreleaser.yaml or set its "
                    "alteration to never"},
        RefusalCase{"PlusSignsOnly",
                    {{"go.mod", kModule}, {"++/main.go", kMain}},
                    "cannot derive a binary name for Go main package \"++\""},
        RefusalCase{"ModuleNameWithoutLetters",
                    {{"go.mod", "module example.com/__\n"}, {"main.go", kMain}},
                    "cannot derive a binary name for Go main package \".\""},
        RefusalCase{"TemplateDelimitersInDirectory",
                    {{"go.mod", kModule}, {"cmd/{{.Env.TOKEN}}/main.go", kMain}},
                    "go main package \"cmd/{{.Env.TOKEN}}\" has a directory name that cannot be written into a "
                    "release configuration: it holds a template delimiter, a control character or invalid UTF-8"},
        RefusalCase{"PlaceholderDelimitersInDirectory",
                    {{"go.mod", kModule}, {"cmd/[[VESTAK_GO_DOCKERS]]/main.go", kMain}},
                    "go main package \"cmd/[[VESTAK_GO_DOCKERS]]\" has a directory name that cannot be written into "
                    "a release configuration: it holds a template delimiter, a control character or invalid UTF-8"},
        RefusalCase{"ControlCharacterInDirectory",
                    {{"go.mod", kModule}, {"cmd/a\nb/main.go", kMain}},
                    "go main package \"cmd/a\\nb\" has a directory name that cannot be written into a release "
                    "configuration: it holds a template delimiter, a control character or invalid UTF-8"},
        RefusalCase{"InvalidUTF8InDirectory",
                    {{"go.mod", kModule}, {"cmd/a\xff/main.go", kMain}},
                    "go main package \"cmd/a\\xff\" has a directory name that cannot be written into a release "
                    "configuration: it holds a template delimiter, a control character or invalid UTF-8"},
        RefusalCase{"SyntaxErrorInAFileNoTargetBuilds",
                    {{"go.mod", kModule}, {"main.go", kMain}, {"old/x.go", "//go:build ignore\n\npackage old\nfunc f(a\n)\n"}},
                    "discovering Go main packages: parsing Go source \"old/x.go\": 4:9: unexpected newline, "
                    "expected ')'"},
        RefusalCase{"UnterminatedRawString",
                    {{"go.mod", kModule}, {"main.go", "package main\nvar s = `never closed\n"}},
                    "discovering Go main packages: parsing Go source \"main.go\": 2:9: raw string literal not "
                    "terminated"},
        RefusalCase{"InvalidUTF8Source",
                    {{"go.mod", kModule}, {"main.go", "package main\n// \xC0\xAF\nfunc main() {}\n"}},
                    "discovering Go main packages: parsing Go source \"main.go\": 2:4: illegal UTF-8 encoding"},
        RefusalCase{"BadConstraintInACandidate",
                    {{"go.mod", kModule}, {"main.go", "//go:build linux &&\n\n" + kMain}},
                    "checking build constraints in \"main.go\": parsing //go:build line: unexpected end of "
                    "expression at offset 8"},
        RefusalCase{"NoModuleLine",
                    {{"go.mod", "go 1.19\nmodule\n"}, {"main.go", kMain}},
                    "go release discovery requires a module declaration in go.mod"},
        RefusalCase{"BadlyQuotedModule",
                    {{"go.mod", "module \"example.com/x\n"}, {"main.go", kMain}},
                    "invalid module name: invalid syntax"}),
    [](const auto& info) { return info.param.name; });

// The end of this message is the system's text for the failed open, so the test checks the fixed
// beginning and that text separately instead of the whole.
TEST_F(DiscoverTest, MissingGoModIsNamed) {
  write({{"main.go", kMain}});
  Result<std::vector<Build>> builds = discover();
  ASSERT_FALSE(builds.ok());
  EXPECT_THAT(builds.error().Message(), StartsWith("go release discovery requires a readable root go.mod: "));
  EXPECT_THAT(builds.error().Message(), HasSubstr("no such file or directory"));
}

// The link points to a valid go.mod, so nothing but its being a link can cause the refusal.
TEST_F(DiscoverTest, LinkedGoModIsNotRegular) {
  write({{"real.mod", kModule}, {"main.go", kMain}});
  symlink("real.mod", "go.mod");
  Result<std::vector<Build>> builds = discover();
  ASSERT_FALSE(builds.ok());
  EXPECT_EQ(builds.error().Message(),
            "go release discovery requires a readable root go.mod: \"go.mod\" is not a regular file");
}

// The README is there to create cmd/linked, which must exist before a link can be placed in it. If
// links were followed, cmd/linked and cmd/alias would each add a package to the one expected here.
TEST_F(DiscoverTest, LinkedFilesAndDirectoriesAreNotFollowed) {
  write({{"go.mod", kModule}, {"cmd/real/main.go", kMain}, {"cmd/linked/README", ""}});
  symlink("../real/main.go", "cmd/linked/main.go");
  symlink("real", "cmd/alias");
  Result<std::vector<Build>> builds = discover();
  ASSERT_TRUE(builds.ok()) << builds.error().Message();
  EXPECT_THAT(*builds, ElementsAreArray(std::vector<Build>{{"real", "real", "./cmd/real"}}));
}

// A plain blocking open of a pipe that has no writer waits forever, so code that opened it that
// way would hang this test instead of failing it. The name ends in ".go" to make the pipe a
// candidate source file.
TEST_F(DiscoverTest, APipeNamedLikeAGoFileIsRefused) {
  write({{"go.mod", kModule}, {"main.go", kMain}});
  ASSERT_EQ(::mkfifo(dir.Join("pipe.go").c_str(), 0644), 0);
  Result<std::vector<Build>> builds = discover();
  ASSERT_FALSE(builds.ok());
  EXPECT_EQ(builds.error().Message(), "discovering Go main packages: \"pipe.go\" is not a regular file");
}

// A directory that cannot be examined ends discovery with an error. Skipping it quietly could
// leave a main package out of the result, although main.go in the root would still make the result
// look complete.
TEST_F(DiscoverTest, AnUnreadableNestedModuleCheckEndsTheWalk) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  write({{"go.mod", kModule}, {"main.go", kMain}, {"locked/x.go", "package x\n"}});
  // The mode is put back right after the discovery and before the assertions, since a failing
  // assertion returns early and the contents of a directory with mode 0 cannot be removed by an
  // ordinary user.
  ASSERT_EQ(::chmod(dir.Join("locked").c_str(), 0), 0);
  Result<std::vector<Build>> builds = discover();
  ::chmod(dir.Join("locked").c_str(), 0755);
  ASSERT_FALSE(builds.ok());
  EXPECT_THAT(builds.error().Message(), StartsWith("discovering Go main packages: "));
  EXPECT_THAT(builds.error().Message(), HasSubstr("permission denied"));
}

// A Go file padded with a comment to exactly `size` bytes.
std::string goFileOfSize(size_t size) {
  // The fixed part takes 31 bytes, the 29 of kMain and two slashes, so `size` must be at least 31;
  // below that the unsigned subtraction wraps round. For 1048576 bytes, 1048545 letters are added.
  // The comment ends with the file, without a newline, which Go accepts.
  std::string text = kMain + "//";
  text.append(size - text.size(), 'x');
  return text;
}

// Checks both sides of kMaxFileBytes: 1048576 bytes pass and 1048577 do not.
TEST_F(DiscoverTest, AGoFileOfOneMebibyteIsReadAndOneByteMoreIsNot) {
  write({{"go.mod", kModule}, {"main.go", goFileOfSize(1 << 20)}});
  Result<std::vector<Build>> builds = discover();
  ASSERT_TRUE(builds.ok()) << builds.error().Message();

  // Replaces main.go in the same tree; go.mod stays from the first call.
  write({{"main.go", goFileOfSize((1 << 20) + 1)}});
  builds = discover();
  ASSERT_FALSE(builds.ok());
  EXPECT_EQ(builds.error().Message(), "discovering Go main packages: \"main.go\" exceeds 1 MiB");

  // main.go returns to its small form so that go.mod is the one oversized file left. The refusal
  // then carries the go.mod prefix instead of the one used for source files.
  write({{"main.go", kMain}, {"go.mod", kModule + "//" + std::string(1 << 20, 'x')}});
  builds = discover();
  ASSERT_FALSE(builds.ok());
  EXPECT_EQ(builds.error().Message(), "go release discovery requires a readable root go.mod: \"go.mod\" exceeds 1 MiB");
}

TEST_F(DiscoverTest, SixtyFourMebibytesOfSourceAreTheLimit) {
  // 64 files of 1 MiB each are exactly the limit; one more byte passes it.
  Files files{{"go.mod", kModule}};
  // 64 times 1048576 bytes is 67108864, the value of kMaxSourceBytes. Each file is also exactly at
  // the limit for a single file, so that check does not interfere.
  for (int i = 0; i < 64; ++i) {
    std::string text = "package pad\n//";
    // The 14 bytes already in `text` are subtracted, which makes the whole file, not the padding,
    // 1 MiB long.
    text.append((1 << 20) - text.size(), 'x');
    files["pad/f" + std::to_string(100 + i) + ".go"] = text;
  }
  write(files);
  Result<std::vector<Build>> within = discover();
  // Reaching the error about missing main packages proves that the total was accepted, as "pad" is
  // a library. It also shows that the bytes of go.mod are not part of the total, which would
  // otherwise be passed here.
  ASSERT_FALSE(within.ok());
  EXPECT_THAT(within.error().Message(), StartsWith("go release discovery found no main packages"));

  // These 26 bytes form a valid main package, so without the limit the discovery would succeed;
  // the error can come from the size alone.
  write({{"main.go", "package main\nfunc main(){}"}});
  Result<std::vector<Build>> over = discover();
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().Message(), "discovering Go main packages: go release discovery exceeds 64 MiB of source");
}

// Creates `n` empty files below `rel`.
void makeEmptyFiles(const testsupport::TempDir& dir, const std::string& rel, int n) {
  // `rel` must not exist yet and its parent must, otherwise mkdir fails. A failed assertion leaves
  // this helper but not the calling test, which then continues with an incomplete tree.
  std::string base = dir.Join(rel);
  ASSERT_EQ(::mkdir(base.c_str(), 0755), 0);
  for (int i = 0; i < n; ++i) {
    std::string path = base + "/" + std::to_string(i);
    // O_EXCL makes a name that already exists an error, so the number of entries added is exactly
    // `n`. Each descriptor is closed at once, as keeping tens of thousands open would exceed the
    // usual process limit.
    int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    ::close(fd);
  }
}

TEST_F(DiscoverTest, HundredThousandEntriesAreTheLimit) {
  // The root, go.mod, main.go, the directory "fill" and its files.
  write({{"go.mod", kModule}, {"main.go", kMain}});
  // 99996 files and the four entries named above make 100000, the value of kMaxWalkEntries. Their
  // names are bare numbers, so they count as entries without being Go source.
  makeEmptyFiles(dir, "fill", 99996);
  Result<std::vector<Build>> within = discover();
  ASSERT_TRUE(within.ok()) << within.error().Message();

  // Entry 100001 is an empty file that is not Go source: the limit is on everything the walk
  // meets, not on what it reads.
  write({{"fill2", ""}});
  Result<std::vector<Build>> over = discover();
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().Message(),
            "discovering Go main packages: go release discovery exceeds 100000 filesystem entries");
}

// Characters are counted, not bytes, and a byte that is not valid UTF-8 counts as one character.
// "-_-" needs no replacement, yet gives an empty name because it holds no letter or digit.
TEST(BinaryName, MapsEveryOtherCharacterToADash) {
  EXPECT_EQ(binaryName("My_Tool-2"), "My_Tool-2");
  EXPECT_EQ(binaryName("a.b c"), "a-b-c");
  EXPECT_EQ(binaryName("\xE2\x82\xAC" "x"), "-x");  // one dash for a three-byte character
  EXPECT_EQ(binaryName("\xff" "x"), "-x");
  EXPECT_EQ(binaryName("-_-"), "");
  EXPECT_EQ(binaryName(""), "");
}

TEST(ModulePath, DropsOnlyMajorVersionSuffixes) {
  for (const auto& [gomod, want] : std::vector<std::pair<std::string, std::string>>{
           {"module a/b/v2\n", "a/b"},
           {"module a/b/v0\n", "a/b/v0"},
           {"module a/b/vx\n", "a/b/vx"},
           {"module a/b/v\n", "a/b/v"},
           {"module v3\n", "v3"},
           {"\r\nmodule\ta/b\r\n", "a/b"},
           {"module \"a/\\u00e9\"\n", "a/\xC3\xA9"}}) {
    Result<std::string> path = modulePath(gomod);
    ASSERT_TRUE(path.ok()) << gomod << ": " << path.error().Message();
    EXPECT_EQ(*path, want) << gomod;
  }
}

// The directories that Debian's Go toolchain, offline, lists as main
// packages with Go files for any of the four release targets.
std::set<std::string> goListMains(const std::string& moduleDir, const std::string& scratch) {
  // A set, because a directory that builds for several targets is listed once for each. The result
  // is the union over the four targets, so a directory with a main for one target alone would be
  // in it too.
  std::set<std::string> out;
  for (const auto& [goos, goarch] : std::vector<std::pair<std::string, std::string>>{
           {"linux", "amd64"}, {"linux", "arm64"}, {"darwin", "amd64"}, {"darwin", "arm64"}}) {
    // The go command runs cut off from the machine's setup: no proxy, no user settings file, and
    // home, module path and cache below `scratch`. CGO_ENABLED=0 matches the releases. "-mod=mod"
    // keeps the vendor directory in the tested tree from switching the command to vendor mode.
    // With "-e" a broken package does not end the listing.
    testsupport::RunOutput run = testsupport::RunCommand(
        {"go", "list", "-e", "-f", "{{if and (eq .Name \"main\") .GoFiles}}{{.Dir}}{{end}}", "./..."},
        testsupport::MinimalEnv({"GOOS=" + goos, "GOARCH=" + goarch, "CGO_ENABLED=0", "GOFLAGS=-mod=mod",
                                 "GOPROXY=off", "GO111MODULE=on", "GOENV=off", "HOME=" + scratch,
                                 "GOPATH=" + scratch + "/gopath", "GOCACHE=" + scratch + "/cache"}),
        moduleDir);
    // An expectation, because GoogleTest's fatal assertions can be used only in functions that
    // return void.
    EXPECT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
      if (line.empty()) continue;
      // Absolute directories are turned into the form of Build::Main: the module directory itself
      // becomes "." and "<module>/cmd/old" becomes "./cmd/old".
      if (line == moduleDir) {
        out.insert(".");
      } else if (line.rfind(moduleDir + "/", 0) == 0) {
        out.insert("./" + line.substr(moduleDir.size() + 1));
      } else {
        // A path that lacks the expected prefix is recorded as a failure rather than dropped,
        // since it would otherwise show up merely as a missing package.
        ADD_FAILURE() << "outside the module: " << line;
      }
    }
  }
  return out;
}

TEST_F(DiscoverTest, AgreesWithTheGoToolchain) {
  write({{"go.mod", "module example.com/agree\n\ngo 1.19\n"},
         {"main.go", kMain},
         {"cmd/plain/main.go", "package main\n\nimport \"fmt\"\n\nfunc main() { fmt.Println(version) }\n"},
         {"cmd/plain/version.go", "package main\n\nvar version = \"dev\"\n"},
         {"cmd/split/main_linux.go", kMain},
         {"cmd/split/main_darwin.go", kMain},
         {"cmd/tagged/main.go", "//go:build linux || darwin\n\n" + kMain},
         {"cmd/tagged/other.go", "//go:build !(linux || darwin)\n\npackage main\n\nfunc main() {}\n"},
         {"cmd/old/main.go", "// +build linux darwin\n\n" + kMain},
         {"cmd/windows/main_windows.go", kMain},
         {"cmd/ignored/main.go", "//go:build ignore\n\n" + kMain},
         {"internal/lib/lib.go", "package lib\n\nfunc Hello() string { return \"hi\" }\n"},
         {"internal/lib/gen.go", "//go:build ignore\n\n" + kMain},
         {"tools/testonly/main_test.go", kMain},
         {"vendor/example.com/dep/main.go", kMain},
         {"testdata/main.go", kMain},
         {"_hidden/main.go", kMain},
         {".hidden/main.go", kMain},
         {"nested/go.mod", "module example.com/nested\n\ngo 1.19\n"},
         {"nested/main.go", kMain}});
  // A second directory, so that the cache and home files written by the go command do not land in
  // the tree that Discover walks.
  testsupport::TempDir scratch;
  std::set<std::string> expected = goListMains(dir.path(), scratch.path());
  // Pins the reference itself. If the go command listed nothing, for instance, comparing two empty
  // sets would prove little.
  EXPECT_EQ(expected, (std::set<std::string>{".", "./cmd/old", "./cmd/plain", "./cmd/split", "./cmd/tagged"}));

  Result<std::vector<Build>> builds = discover();
  ASSERT_TRUE(builds.ok()) << builds.error().Message();
  std::set<std::string> found;
  // Only directories are compared, as the listing carries no binary names; collecting them in a
  // set leaves the order out of the comparison.
  for (const Build& b : *builds) found.insert(b.Main);
  EXPECT_EQ(found, expected);
}

}  // namespace
}  // namespace vestak::goproject
