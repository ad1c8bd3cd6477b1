// The owned fragments as a user meets them: `vestak baste` and `vestak
// alter` in a real git working tree whose origin is the stand-in GitHub
// server.

#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "test/standin/fixture.hpp"
#include "test/support/gitrepo.hpp"
#include "test/support/plain_rows.hpp"
#include "test/support/process_helpers.hpp"
#include "test/support/standin_env.hpp"
#include "test/support/tempdir.hpp"

namespace vestak {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testsupport::RunOutput;

// Runs the built program in a git working tree and compares its printed rows with the files it
// leaves and with what git reports. Each test commits a configuration first, so that later output
// can be traced to the program and to the files the test planted. Previews and real runs use the
// same helper and the same tree, one after the other. The tests differ in what already stands at a
// destination: nothing, an unmarked file, a client's settings, a link or hand-written root files.
const std::vector<std::string> kCore = {"just/loader.just", "nix/loader.nix",   "nix/hooks.nix",
                                        "nix/hooks/core.nix", "just/vestak.just", "nix/quelvarn.nix"};
// These two follow the Rust switch: the first test expects them copied when it is true and removed
// when it is false.
const std::vector<std::string> kRust = {"just/rust.just", "nix/rust.nix"};

using testsupport::PlainRowOf;

class ManagedE2ETest : public testsupport::StandinCloneTest {
 protected:
  // The first argument is pasted below the `languages:` key, so it must be indented and end in a
  // newline; the second starts again at column zero with its own top-level key. Everything in the
  // tree is committed, so a file that should stay uncommitted has to be written after this call.
  void configure(const std::string& languages, const std::string& extra = "") {
    repo.WriteFile(".vestak.yml", "languages:\n" + languages + extra);
    ASSERT_TRUE(testsupport::CommitAll(repo.path(), "configure"));
  }
  // Takes the arguments by value in order to put the format option in front: `baste` is run as
  // `--format plain baste`, whose rows PlainRowOf can then look up by path.
  RunOutput vestak(std::vector<std::string> args) {
    args.insert(args.begin(), {"--format", "plain"});
    return testsupport::RunBinary(args, testsupport::StandinUserEnv(server, home), repo.path());
  }
  // Untracked files are listed one by one instead of being folded into their directory. An empty
  // result means that the tree matches the last commit, apart from ignored files.
  std::string status() {
    return testsupport::RunGit(repo.path(), {"status", "--porcelain", "--untracked-files=all"}).out;
  }
  // Uses lstat because stat would follow the link and describe its target. A missing path gives
  // false.
  bool isLink(const std::string& rel) const {
    struct stat st {};
    return ::lstat(repo.Join(rel).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  }
  testsupport::TempDir outside;
};

// One tree goes through the whole life of the fragments: preview, write, repeat, then removal.
// Each stage relies on the state the one before it left.
TEST_F(ManagedE2ETest, RustFragmentsArePreviewedWrittenKeptAndRemovedWhenRustIsSwitchedOff) {
  configure("  rust: true\n");
  RunOutput preview = vestak({"baste"});
  ASSERT_EQ(preview.status, 0) << preview.err;
  std::vector<std::string> all = kCore;
  all.insert(all.end(), kRust.begin(), kRust.end());
  for (const std::string& path : all) EXPECT_EQ(PlainRowOf(preview.out, path), "would copy: " + path) << preview.out;
  // The configuration is already committed, so any output here would be a file that the preview
  // wrote.
  EXPECT_EQ(status(), "");

  RunOutput applied = vestak({"alter"});
  ASSERT_EQ(applied.status, 0) << applied.err;
  for (const std::string& path : all) {
    EXPECT_EQ(PlainRowOf(applied.out, path), "copied: " + path) << applied.out;
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. The marker line names the file's own path, so a fragment written to the wrong place
    // fails too.
    EXPECT_EQ(repo.ReadFile(path).rfind("# Managed by Vestak: " + path + "\n", 0), 0u) << path;
  }
  EXPECT_THAT(repo.ReadFile("just/vestak.just"), HasSubstr("cargo build --workspace --locked --release"));
  // The expected text stops after the first file name, which leaves the rest of the list open.
  EXPECT_THAT(applied.out, HasSubstr("Optional: review and add new Nix files to Git before using the development "
                                     "shell, because Nix flakes exclude untracked files: `nix/hooks.nix`, "));
  // Without this commit the new fragments would show up as untracked, and the empty status after
  // the repeated run could not be checked.
  ASSERT_TRUE(testsupport::CommitAll(repo.path(), "fragments"));

  RunOutput again = vestak({"alter"});
  ASSERT_EQ(again.status, 0) << again.err;
  for (const std::string& path : all) EXPECT_EQ(PlainRowOf(again.out, path), "no change: " + path);
  EXPECT_EQ(status(), "");

  // A user's file in the same directory as the owned fragments. It must outlive their removal.
  repo.WriteFile("nix/mine.nix", "{ pkgs }: [ ]\n");
  repo.WriteFile(".vestak.yml", "languages:\n  rust: false\n");
  RunOutput off = vestak({"alter"});
  ASSERT_EQ(off.status, 0) << off.err;
  for (const std::string& path : kRust) {
    EXPECT_EQ(PlainRowOf(off.out, path), "removed: " + path) << off.out;
    EXPECT_FALSE(repo.Exists(path)) << path;
  }
  // A core fragment stays when Rust goes, but its cargo recipe does not, so it is rewritten and
  // not removed.
  EXPECT_EQ(PlainRowOf(off.out, "just/vestak.just"), "overwritten: just/vestak.just");
  EXPECT_THAT(repo.ReadFile("just/vestak.just"), Not(HasSubstr("cargo")));
  EXPECT_EQ(repo.ReadFile("nix/mine.nix"), "{ pkgs }: [ ]\n");
  EXPECT_TRUE(repo.Exists("nix/quelvarn.nix"));
}

// The file begins with a comment, yet not with the ownership marker, so it counts as the user's.
// One such conflict has to stop the run before the other fragments are written.
TEST_F(ManagedE2ETest, AnUnmarkedCoreFileStopsTheRunAndNothingIsWritten) {
  configure("  rust: true\n");
  const std::string mine = "# my recipes\nbuild:\n    make\n";
  repo.WriteFile("just/vestak.just", mine);
  // Both commands can share the tree because neither may change it. The preview must fail with the
  // same message and status as the real run.
  for (const char* command : {"baste", "alter"}) {
    RunOutput r = vestak({command});
    EXPECT_EQ(r.status, 1) << command;
    EXPECT_THAT(r.err, HasSubstr("vestak: error: managed destination \"just/vestak.just\" is not owned by Vestak\n"))
        << command;
    EXPECT_EQ(PlainRowOf(r.out, "just/vestak.just"), "conflict: just/vestak.just (not owned by Vestak)") << r.out;
  }
  EXPECT_EQ(repo.ReadFile("just/vestak.just"), mine);
  // Two core fragments and a Rust one, all of which a run without the conflict would have created.
  for (const std::string& path : {"just/loader.just", "nix/loader.nix", "just/rust.just"}) {
    EXPECT_FALSE(repo.Exists(path)) << path;
  }
}

// An existing client file is no conflict, unlike an unmarked core file: the run succeeds, leaves
// the file alone and prints what to add by hand.
TEST_F(ManagedE2ETest, APreservedClientFileGetsItsAdoptionSteps) {
  configure("  rust: false\n", "mcp:\n  playwright: true\n");
  // The `mcpServers` object exists but holds another entry, so the advice is to merge one entry
  // into it.
  const std::string mine = "{\n  \"mcpServers\": {\n    \"mine\": {\"command\": \"x\"}\n  }\n}\n";
  repo.WriteFile(".mcp.json", mine);
  RunOutput r = vestak({"alter"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(PlainRowOf(r.out, ".mcp.json"), "skipped: .mcp.json (existing shared settings preserved)");
  EXPECT_EQ(repo.ReadFile(".mcp.json"), mine);
  EXPECT_THAT(r.out, HasSubstr("Add Vestak's `mcpServers.playwright` starter entry to the preserved `.mcp.json`.\n"
                               "Location: `mcpServers`. Merge only the missing entry shown below.\n"));
  // The other client files do not exist yet, so they are created in the same run.
  for (const char* path : {".codex/config.toml", "opencode.json", ".pi/mcp.json"}) {
    EXPECT_EQ(PlainRowOf(r.out, path), std::string("copied: ") + path);
  }

  // The rich report shows the steps as code.
  RunOutput verbose = testsupport::RunBinary({"--verbose", "baste"}, testsupport::StandinUserEnv(server, home),
                                             repo.path());
  ASSERT_EQ(verbose.status, 0) << verbose.err;
  EXPECT_THAT(verbose.out, HasSubstr("Add Vestak's `mcpServers.playwright` starter entry"));
  EXPECT_THAT(verbose.out, HasSubstr("\"command\": \"playwright-mcp\""));
}

TEST_F(ManagedE2ETest, ALinkAtAnOwnedDestinationIsReplacedAndItsTargetKept) {
  configure("  rust: true\n");
  outside.WriteFile("loader", "outside\n");
  // The parent directory has to exist first, since symlink does not create it.
  ASSERT_EQ(::mkdir(repo.Join("just").c_str(), 0755), 0);
  ASSERT_EQ(::symlink(outside.Join("loader").c_str(), repo.Join("just/loader.just").c_str()), 0);
  RunOutput preview = vestak({"baste"});
  ASSERT_EQ(preview.status, 0) << preview.err;
  // The link's target carries no marker, yet this is an overwrite and not a conflict: the link
  // itself is what gets replaced.
  EXPECT_EQ(PlainRowOf(preview.out, "just/loader.just"), "would overwrite: just/loader.just");
  RunOutput applied = vestak({"alter"});
  ASSERT_EQ(applied.status, 0) << applied.err;
  EXPECT_FALSE(isLink("just/loader.just"));
  EXPECT_THAT(repo.ReadFile("just/loader.just"), HasSubstr("import? \"rust.just\""));
  EXPECT_EQ(outside.ReadFile("loader"), "outside\n");
  // The listing includes hidden names, so it also shows that no temporary file was left in the
  // target's directory.
  EXPECT_EQ(testsupport::RunCommand({"ls", "-A", outside.path()}).out, "loader\n");
}

// With `first-fit`, root files that already exist are kept byte for byte, and the report names the
// lines that would load the fragments.
TEST_F(ManagedE2ETest, PreservedRootFilesGetTheEditsThatWireInTheLoaders) {
  configure("  rust: false\n", "swatches:\n  - path: justfile\n    alteration: first-fit\n"
                               "  - path: flake.nix\n    alteration: first-fit\n");
  const std::string justfile = "build:\n    make\n";
  const std::string flake =
      "{\n  outputs = { self, nixpkgs }: {\n    devShells.x86_64-linux = {\n      default = pkgs.mkShell {\n"
      "        packages = with pkgs; [ go ];\n      };\n    };\n  };\n}\n";
  repo.WriteFile("justfile", justfile);
  repo.WriteFile("flake.nix", flake);
  RunOutput r = vestak({"alter"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(PlainRowOf(r.out, "justfile"), "skipped: justfile (existing root preserved)");
  EXPECT_EQ(PlainRowOf(r.out, "flake.nix"), "skipped: flake.nix (existing root preserved)");
  EXPECT_THAT(r.out, HasSubstr("Add `import 'just/loader.just'` to the preserved `justfile`.\n"));
  // The flake needs two separate edits, one for the packages and one for the shell hook, so two
  // sentences are expected.
  EXPECT_THAT(r.out, HasSubstr("Append `++ import ./nix/loader.nix { inherit pkgs; }` to the existing package list "
                               "in `flake.nix`.\n"));
  EXPECT_THAT(r.out, HasSubstr("Add `shellHook = import ./nix/hooks.nix { inherit pkgs; };` to the development shell "
                               "in `flake.nix`.\n"));
  EXPECT_EQ(repo.ReadFile("justfile"), justfile);
  EXPECT_EQ(repo.ReadFile("flake.nix"), flake);

  RunOutput rich = testsupport::RunBinary({"--verbose", "baste"}, testsupport::StandinUserEnv(server, home),
                                          repo.path());
  ASSERT_EQ(rich.status, 0) << rich.err;
  EXPECT_THAT(rich.out, HasSubstr("import 'just/loader.just'"));

  // Once the files load the loaders, nothing more is asked.
  repo.WriteFile("justfile", "import 'just/loader.just'\n" + justfile);
  repo.WriteFile("flake.nix",
                 "{\n  outputs = { self, nixpkgs }: {\n    devShells.x86_64-linux = {\n      default = pkgs.mkShell {\n"
                 "        packages = with pkgs; [ go ] ++ import ./nix/loader.nix { inherit pkgs; };\n"
                 "        shellHook = import ./nix/hooks.nix { inherit pkgs; };\n      };\n    };\n  };\n}\n");
  // A preview is enough here because it prints the same steps as a real run.
  RunOutput wired = vestak({"baste"});
  ASSERT_EQ(wired.status, 0) << wired.err;
  EXPECT_THAT(wired.out, Not(HasSubstr("just/loader.just'` to")));
  // Both flake sentences end in this text, so its absence rules out the two of them at once.
  EXPECT_THAT(wired.out, Not(HasSubstr("flake.nix`.")));
}

}  // namespace
}  // namespace vestak
