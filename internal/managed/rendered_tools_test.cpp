// The rendered owned fragments checked by the real tools: `just` loads
// every Just file and lists the recipes, every recipe body passes `bash -n`
// and shellcheck, every Nix file parses (and the loaders evaluate against
// a stand-in package set), and the recipes run against fixture projects.
// A missing tool fails the test.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "internal/managed/render.hpp"
#include "internal/managed/test_config.hpp"
#include "internal/platform/process.hpp"
#include "internal/swatch/registry.hpp"
#include "test/support/process_helpers.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::managed {
namespace {

namespace fs = std::filesystem;
using testing::loadConfig;

// Returns the path of a tool, or an empty string after recording a failure. Callers must therefore
// assert that the result is not empty before they run it, or the run would start with an empty
// program name.
std::string tool(const std::string& name) {
  if (name == "just") {
    // The pinned just of the test set-up: its native binary when the
    // package installed one (the .bin launcher starts Node.js first).
    for (const char* rel : {"/.tools/node_modules/rust-just-linux-x64/bin/just", "/.tools/node_modules/.bin/just"}) {
      // Each candidate starts with a slash and is joined to the source directory. The first one
      // that may be executed wins, and when neither may be, the search path lookup below decides.
      std::string local = std::string(VESTAK_SOURCE_DIR) + rel;
      if (access(local.c_str(), X_OK) == 0) return local;
    }
  }
  Result<std::string> found = platform::LookPath(name);
  // The function returns a value, so an ASSERT macro cannot be used here. ADD_FAILURE marks the
  // test failed and lets the function go on to return the empty string.
  if (!found.ok()) ADD_FAILURE() << "required tool " << name << " is not installed (scripts/install-deps --test)";
  return found.ok() ? *found : "";
}

struct Ran {
  int status;
  std::string out;
  std::string err;
};

// Runs argv in cwd with the minimal environment plus the entries of `env`, each written as
// NAME=value. An entry replaces a variable of the same name instead of standing beside it, so the
// child process sees one definition.
Ran run(const std::vector<std::string>& argv, const std::string& cwd, const std::vector<std::string>& env = {}) {
  std::vector<std::string> vars = testsupport::MinimalEnv();
  for (const std::string& e : env) {
    // The name keeps its equals sign, so PATH= matches PATH=/bin but not PATH_INFO=x. An entry
    // must hold an equals sign: without one, npos + 1 wraps to 0 and the empty name would match
    // every variable.
    std::string name = e.substr(0, e.find('=') + 1);
    vars.erase(std::remove_if(vars.begin(), vars.end(), [&](const std::string& v) { return v.rfind(name, 0) == 0; }),
               vars.end());
    vars.push_back(e);
  }
  testsupport::RunOutput r = testsupport::RunCommand(argv, vars, cwd);
  return {r.status, r.out, r.err};
}

// Renders `yaml` into `dir` (every enabled destination, and the catalogue's
// root justfile when the selection leaves it out); returns the rendering.
managedRenderedFiles writeRendered(const std::string& yaml, const testsupport::TempDir& dir) {
  config::Config cfg = loadConfig(yaml);
  Result<std::vector<managedSelection>> sel = selectManagedFiles(&cfg);
  // The message after << is evaluated only when the expectation fails, so error() is not touched
  // on a good result.
  EXPECT_TRUE(sel.ok()) << sel.error().Message();
  Result<managedRenderedFiles> files =
      renderManagedFilesWithContext(&cfg, sel.ok() ? *sel : std::vector<managedSelection>{}, dir.path(), "o", "r");
  EXPECT_TRUE(files.ok()) << files.error().Message();
  // The failure is already recorded, so an empty map is enough: the loops of the callers then have
  // nothing to check.
  if (!files.ok()) return {};
  for (const auto& [path, bytes] : *files) dir.WriteFile(path, bytes);
  // The tests run just in this directory, which needs a root justfile. The catalogue's copy goes
  // only to disk and not into the returned map, so loops over that map see rendered files alone.
  if (!files->count("justfile")) dir.WriteFile("justfile", *swatch::Content("justfile"));
  return *files;
}

// One configuration to render. extraRecipes names the recipes it adds to the six that the first
// test expects everywhere.
struct Configuration {
  const char* name;
  std::string yaml;
  std::set<std::string> extraRecipes;
};

// The cases run from an empty configuration to everything switched on. The pages path holds double
// braces because Just reads them as interpolation, so a path that was not escaped would break
// loading.
std::vector<Configuration> configurations() {
  return {
      {"none", "{}\n", {}},
      {"go", "languages:\n  go: true\n", {}},
      {"go with cgo off", "languages:\n  go:\n    enabled: true\n    cgo: false\n", {}},
      {"rust", "languages:\n  rust: true\n", {}},
      {"python", "languages:\n  python: true\n", {}},
      {"shell", "languages:\n  shell: true\n", {}},
      {"javascript", "languages:\n  javascript: true\n", {}},
      {"everything off", "languages:\n  go: false\n  rust: false\n  python: false\n  shell: false\n"
                         "  javascript: false\nmcp:\n  blender: false\n  playwright: false\n", {}},
      {"pages with hugo", "pages:\n  enabled: true\n  generator: hugo\n  path: \"docs/{{x}}\"\n", {"pages"}},
      {"mcp", "mcp:\n  playwright: true\n  blender: true\n", {}},
      {"everything", testing::kEverything, {"pages", "og"}},
  };
}

// Splits at spaces and newlines and drops empty words, so "build  lint\n" gives build and lint.
std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::string word;
  // The added space ends the last word, which would otherwise be lost when the text has no
  // trailing separator.
  for (char c : text + " ") {
    if (c == ' ' || c == '\n') {
      if (!word.empty()) out.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return out;
}

// Each configuration goes through three stages: the root justfile must list exactly the expected
// recipes, each fragment must load alone, and each recipe's dry-run text is saved as a script for
// bash and shellcheck.
TEST(ManagedRenderedTools, JustLoadsEveryRecipeFileAndEveryBodyPassesBashAndShellcheck) {
  std::string just = tool("just"), shellcheck = tool("shellcheck"), bash = tool("bash");
  ASSERT_FALSE(just.empty() || shellcheck.empty() || bash.empty());
  for (const Configuration& c : configurations()) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    managedRenderedFiles files = writeRendered(c.yaml, dir);
    Ran summary = run({just, "--summary"}, dir.path());
    // A failed ASSERT leaves the whole test, so the configurations after this one are not tried.
    // Without a recipe list the later checks would mean nothing.
    ASSERT_EQ(summary.status, 0) << summary.err;
    std::set<std::string> want = {"build", "default", "lint", "release", "setup", "test"};
    want.insert(c.extraRecipes.begin(), c.extraRecipes.end());
    std::vector<std::string> got = words(summary.out);
    // Compared as sets, so the order in which just lists the recipes does not matter, while a
    // missing or an unexpected recipe fails.
    EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), want) << summary.out;
    for (const auto& [path, bytes] : files) {
      if (path.rfind("just/", 0) != 0) continue;
      // Loading a fragment by itself shows that it does not lean on definitions from the other
      // files. The working directory is given explicitly because the fragment lies in just/ and
      // not in the project root.
      Ran alone = run({just, "--justfile", dir.Join(path), "--working-directory", dir.path(), "--summary"}, dir.path());
      EXPECT_EQ(alone.status, 0) << path << ": " << alone.err;
    }
    // The scripts of all recipes are appended to this one command, so shellcheck runs once for
    // each configuration, after the loop.
    std::vector<std::string> check = {shellcheck, "--shell=bash", "--severity=style"};
    for (const std::string& recipe : want) {
      if (recipe == "default") continue;
      std::vector<std::string> argv = {just, "--dry-run", recipe};
      // The release recipe gets a version argument here, the same value that the export line below
      // gives to VERSION.
      if (recipe == "release") argv.push_back("1.2.3");
      Ran dry = run(argv, dir.path());
      ASSERT_EQ(dry.status, 0) << recipe << ": " << dry.err;
      // With --dry-run just prints the recipe to standard error and runs nothing, so the script is
      // taken from err and not from out.
      std::string script = dry.err;
      // Just exports the recipe parameters to the script.
      if (script.rfind("#!", 0) == 0) {
        size_t nl = script.find('\n');
        // The interpreter line must stay first in the file, so the exports go in after its
        // newline. Without them shellcheck could report `mode` as used but never assigned.
        script.insert(nl + 1, "export mode=check VERSION=1.2.3\n");
      } else {
        // A recipe without its own interpreter line is given one, so that each saved file is a
        // complete bash script.
        script = "#!/usr/bin/env bash\n" + script;
      }
      std::string file = "recipes/" + recipe + ".sh";
      dir.WriteFile(file, script);
      Ran syntax = run({bash, "-n", dir.Join(file)}, dir.path());
      EXPECT_EQ(syntax.status, 0) << recipe << ":\n" << script << syntax.err;
      check.push_back(dir.Join(file));
    }
    Ran lint = run(check, dir.path());
    EXPECT_EQ(lint.status, 0) << lint.out;
  }
}

TEST(ManagedRenderedTools, NixFilesParseAndTheLoadersEvaluate) {
  std::string nix = tool("nix-instantiate"), shellcheck = tool("shellcheck"), bash = tool("bash");
  ASSERT_FALSE(nix.empty() || shellcheck.empty() || bash.empty());
  // The loaders take their packages as an argument, so a small local set can replace the real one
  // and the evaluation needs no package collection.
  const std::string mock = std::string(VESTAK_SOURCE_DIR) + "/internal/managed/testdata/mock-pkgs.nix";
  for (const Configuration& c : configurations()) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    managedRenderedFiles files = writeRendered(c.yaml, dir);
    for (const auto& [path, bytes] : files) {
      // The length is tested first because size() - 4 is unsigned: for a path of three characters
      // it would wrap round and substr would throw.
      if (path.size() < 4 || path.substr(path.size() - 4) != ".nix") continue;
      Ran parsed = run({nix, "--parse", dir.Join(path)}, dir.path());
      EXPECT_EQ(parsed.status, 0) << path << ": " << parsed.err;
    }
    // Nix evaluates lazily, so --strict forces the list elements as well, and an error inside one
    // of them shows up here. The relative import is resolved from the working directory, which is
    // the rendered project.
    Ran packages = run({nix, "--eval", "--strict", "--json", "-E",
                        "import ./nix/loader.nix { pkgs = import " + mock + "; }"},
                       dir.path());
    ASSERT_EQ(packages.status, 0) << packages.err;
    nlohmann::json list = nlohmann::json::parse(packages.out);
    EXPECT_TRUE(list.is_array());
    EXPECT_NE(packages.out.find("mock-just"), std::string::npos);
    // The closing quote of the JSON string is part of the search, so a longer name that merely
    // starts with mock-go does not count. The Go package must be present exactly when nix/go.nix
    // was rendered.
    EXPECT_EQ(packages.out.find("mock-go\"") != std::string::npos, files.count("nix/go.nix") == 1);
    Ran hook = run({nix, "--eval", "--strict", "--json", "-E",
                    "import ./nix/hooks.nix { pkgs = import " + mock + "; }"},
                   dir.path());
    ASSERT_EQ(hook.status, 0) << hook.err;
    // The hook is a Nix string printed as JSON. Decoding it turns the escapes back into real
    // quotes and newlines before the text is saved as a script.
    std::string text = nlohmann::json::parse(hook.out).get<std::string>();
    dir.WriteFile("hook.sh", text);
    EXPECT_EQ(run({bash, "-n", dir.Join("hook.sh")}, dir.path()).status, 0) << text;
    Ran lint = run({shellcheck, "--shell=bash", "--severity=style", dir.Join("hook.sh")}, dir.path());
    EXPECT_EQ(lint.status, 0) << text << lint.out;
    // The helper keeps entries once, new ones first, and drops empty ones.
    Ran path = run({bash, "-c", ". ./hook.sh; X=a::b:a; vestak_prepend_path X c a; echo \"$X\""}, dir.path(),
                   {"PWD=" + dir.path()});
    EXPECT_EQ(path.out, "c:a:b\n") << path.err;
  }
}

// A Go module with main packages at `mains` (relative directories).
void goFixture(const testsupport::TempDir& dir, const std::vector<std::string>& mains) {
  dir.WriteFile("go.mod", "module example.com/fixture\n\ngo 1.19\n");
  for (const std::string& m : mains) {
    // The program prints its version variable, which the source sets to "unset". Any other output
    // shows that the build recipe replaced the value.
    dir.WriteFile(m + "/main.go",
                  "package main\n\nimport \"fmt\"\n\nvar version = \"unset\"\n\nfunc main() { fmt.Println(version) }\n");
  }
}

// Home, build cache and module path all lie inside the temporary project, so a run shares nothing
// with the user's own Go set-up. The proxy is off and the toolchain is local, so nothing is
// downloaded; the fixture needs only the standard library.
std::vector<std::string> goEnv(const testsupport::TempDir& dir) {
  return {"HOME=" + dir.Join(".home"), "GOCACHE=" + dir.Join(".home/cache"), "GOPATH=" + dir.Join(".home/go"),
          "GOFLAGS=-mod=mod", "GOPROXY=off", "GOTOOLCHAIN=local", "GO111MODULE=on"};
}

// Three separate projects are built: two that the recipe must refuse before it writes anything,
// and one that must succeed.
TEST(ManagedRenderedTools, TheGoBuildRecipeRefusesALinkedBinAndClashingExecutables) {
  std::string just = tool("just");
  ASSERT_FALSE(just.empty() || tool("go").empty() || tool("git").empty());
  {
    testsupport::TempDir dir;
    writeRendered("languages:\n  go: true\n", dir);
    // cmd/tool is named after its last directory, and tool/v2 after its parent because v2 is a
    // version suffix. Both would become bin/tool, while `other` clashes with nothing.
    goFixture(dir, {"cmd/tool", "tool/v2", "other"});
    Ran clash = run({just, "build"}, dir.path(), goEnv(dir));
    EXPECT_NE(clash.status, 0);
    EXPECT_NE(clash.err.find("would both build bin/tool"), std::string::npos) << clash.out << clash.err;
    // No bin directory may exist, which shows that the names are compared before the first
    // executable is built.
    EXPECT_FALSE(fs::exists(dir.Join("bin")));
  }
  {
    testsupport::TempDir dir;
    writeRendered("languages:\n  go: true\n", dir);
    goFixture(dir, {"cmd/tool"});
    testsupport::TempDir elsewhere;
    // bin leads to a second temporary directory. That directory must still be empty afterwards, so
    // nothing was written through the link.
    fs::create_directory_symlink(elsewhere.path(), dir.Join("bin"));
    Ran linked = run({just, "build"}, dir.path(), goEnv(dir));
    EXPECT_NE(linked.status, 0);
    EXPECT_NE(linked.err.find("Error: bin is a symbolic link"), std::string::npos) << linked.err;
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
  }
  {
    testsupport::TempDir dir;
    writeRendered("languages:\n  go: true\n", dir);
    goFixture(dir, {"cmd/tool", "v3"});
    ASSERT_EQ(run({"git", "init", "-q"}, dir.path()).status, 0);
    Ran built = run({just, "build"}, dir.path(), goEnv(dir));
    ASSERT_EQ(built.status, 0) << built.out << built.err;
    // The repository was only just initialised and has no commit or tag; the executable then
    // reports "dev" and not the "unset" of its source.
    EXPECT_EQ(run({dir.Join("bin/tool")}, dir.path()).out, "dev\n");
    // A trailing v3 is named after its parent, the module directory here.
    EXPECT_TRUE(fs::exists(dir.Join("bin/fixture"))) << built.out;
    EXPECT_FALSE(fs::exists(dir.Join("bin/v3")));
  }
}

TEST(ManagedRenderedTools, TheProjectHookRunsTheProjectsScriptWithTheLintMode) {
  std::string just = tool("just");
  ASSERT_FALSE(just.empty());
  testsupport::TempDir dir;
  // With an empty configuration no language recipe is enabled, so the output holds only the fixed
  // messages and the lines of the project scripts.
  writeRendered("{}\n", dir);
  dir.WriteFile("just/project/lint.sh", "echo \"project lint $1\"\n");
  // Prints the number of arguments. The expected 0 shows that the test recipe passes none, while
  // lint hands over its mode as the first one.
  dir.WriteFile("just/project/test.sh", "echo \"project test $#\"\n");
  Ran lint = run({just, "lint", "correct"}, dir.path());
  ASSERT_EQ(lint.status, 0) << lint.err;
  // The two lines must follow each other directly, so the project script runs after the built-in
  // lint steps.
  EXPECT_NE(lint.out.find("No GitHub workflows to check.\nproject lint correct\n"), std::string::npos) << lint.out;
  Ran test = run({just, "test"}, dir.path());
  ASSERT_EQ(test.status, 0) << test.err;
  EXPECT_EQ(test.out, "No test recipes are enabled.\nproject test 0\n");
  Ran bad = run({just, "lint", "fix"}, dir.path());
  EXPECT_NE(bad.status, 0);
  EXPECT_NE(bad.err.find("Error: lint mode must be check or correct"), std::string::npos) << bad.err;
  Ran setup = run({just, "setup"}, dir.path());
  // There is no setup.sh under just/project, so the fixed message is the whole output and the
  // absent script causes no error text here.
  EXPECT_EQ(setup.out, "No setup recipes are enabled.\n");
  // A project script that is a link is refused, not followed.
  fs::remove(dir.Join("just/project/test.sh"));
  dir.WriteFile("elsewhere.sh", "echo ran\n");
  fs::create_symlink(dir.Join("elsewhere.sh"), dir.Join("just/project/test.sh"));
  Ran linked = run({just, "test"}, dir.path());
  EXPECT_NE(linked.status, 0);
  // The link target would print "ran", so its absence shows that the script was not started before
  // the recipe stopped.
  EXPECT_EQ(linked.out.find("ran"), std::string::npos);
  EXPECT_NE(linked.err.find("just/project/test.sh must be a regular file"), std::string::npos) << linked.err;
}

// Walks through the recipe's conditions one by one: no server program, then no index page, then a
// complete site. The path holds an unclosed pair of braces, which must reach the messages and the
// command unchanged.
TEST(ManagedRenderedTools, ThePagesRecipeReportsAMissingSite) {
  std::string just = tool("just");
  ASSERT_FALSE(just.empty());
  testsupport::TempDir dir;
  writeRendered("pages:\n  enabled: true\n  path: \"a{{b\"\n", dir);
  // miniserve is not installed here: the recipe stops with its causes.
  Ran missing = run({just, "pages"}, dir.path());
  EXPECT_NE(missing.status, 0);
  EXPECT_NE(missing.err.find("miniserve is not on the search path"), std::string::npos) << missing.err;
  dir.WriteFile("bin/miniserve", "#!/bin/sh\necho \"serving $*\"\n");
  chmod(dir.Join("bin/miniserve").c_str(), 0755);
  std::vector<std::string> env = {"PATH=" + dir.Join("bin") + ":/usr/bin:/bin"};
  Ran noSite = run({just, "pages"}, dir.path(), env);
  EXPECT_NE(noSite.status, 0);
  EXPECT_NE(noSite.err.find("Error: preview requires \"a{{b/index.html\". Add that file first."), std::string::npos)
      << noSite.err;
  dir.WriteFile("a{{b/index.html", "<p>x</p>\n");
  Ran served = run({just, "pages"}, dir.path(), env);
  EXPECT_EQ(served.status, 0) << served.err;
  // $* joins the arguments with spaces, so this checks their order and text but not where one ends
  // and the next begins. The Open Graph test below checks those limits.
  EXPECT_EQ(served.out, "serving --index index.html --interfaces 127.0.0.1 --port 18473 a{{b\n");
}

TEST(ManagedRenderedTools, TheOpenGraphRecipePassesEachValueAsOneWord) {
  std::string just = tool("just");
  ASSERT_FALSE(just.empty());
  struct Case {
    const char* name;
    std::string yaml;
    std::vector<std::string> args;  // what vestak-og receives
  };
  const std::string social = "social:\n  enabled: true\n";
  // The title "Hello World" comes from the repository name hello-world. In the second case the
  // tagline loses its emoji but keeps the ü, and an empty terminal line stays an argument of its
  // own. In the third, the pages domain replaces the GitHub address in the footer.
  std::vector<Case> cases = {
      {"defaults", social, {"--output", "pages/og.png", "--theme", "dark", "--title", "Hello World", "--footer", "github.com/o/hello-world", "--force"}},
      {"quotes, dollars, backquotes and braces",
       "repository:\n  description: \"it's \\\"q\\\" $HOME `id` {{x}} {{{ ü 🚀\"\n" + social +
           "  og:\n    terminal:\n      - \"$(touch pwned)\"\n      - \"'\"\n      - \"\"\n      - \"a b }} {{\"\n",
       {"--output", "pages/og.png", "--theme", "dark", "--title", "Hello World", "--tagline",
        "it's \"q\" $HOME `id` {{x}} {{{ ü", "--footer", "github.com/o/hello-world", "--terminal-line", "$(touch pwned)", "--terminal-line", "'",
        "--terminal-line", "", "--terminal-line", "a b }} {{", "--force"}},
      {"pages and preview",
       "pages:\n  enabled: true\n  path: docs\n  cname: docs.example.org\n" + social +
           "  theme: light\n  og:\n    include_preview: true\n    output: docs/og.png\n",
       {"--output", "docs/og.png", "--theme", "light", "--style-css", "docs/style.css", "--title", "Hello World", "--footer",
        "docs.example.org", "--include-preview", "--force"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    config::Config cfg = loadConfig(c.yaml);
    Result<std::vector<managedSelection>> sel = selectManagedFiles(&cfg);
    ASSERT_TRUE(sel.ok());
    // The repository name matters for the expected title and footer, so the files are rendered
    // here directly: writeRendered always passes "r" as the name.
    Result<managedRenderedFiles> files = renderManagedFilesWithContext(&cfg, *sel, dir.path(), "o", "hello-world");
    ASSERT_TRUE(files.ok()) << files.error().Message();
    for (const auto& [path, bytes] : *files) dir.WriteFile(path, bytes);
    dir.WriteFile("justfile", *swatch::Content("justfile"));
    // A stand-in generator that prints each argument between markers.
    dir.WriteFile("bin/vestak-og", "#!/bin/sh\nfor a in \"$@\"; do printf '<%s>\\n' \"$a\"; done\n");
    chmod(dir.Join("bin/vestak-og").c_str(), 0755);
    std::vector<std::string> env = {"PATH=" + dir.Join("bin") + ":/usr/bin:/bin"};
    Ran dry = run({just, "--dry-run", "og"}, dir.path(), env);
    EXPECT_EQ(dry.status, 0) << dry.err;
    // The extra --force must come through to the generator, which is why each expected list ends
    // with it.
    Ran ran = run({just, "og", "--force"}, dir.path(), env);
    ASSERT_EQ(ran.status, 0) << ran.err;
    std::string want;
    for (const std::string& a : c.args) want += "<" + a + ">\n";
    EXPECT_EQ(ran.out, want);
    // The second case holds $(touch pwned) as plain text. If a shell had expanded it, this file
    // would exist.
    EXPECT_FALSE(dir.Exists("pwned"));
  }
}

}  // namespace
}  // namespace vestak::managed
