/*
 * Runs real children, mostly through /bin/sh, and checks what RunProcess, CheckExit and the PATH
 * lookup report about them. A test typically builds a ProcessOptions with Sh, adjusts a field or
 * two, and asserts that the Result holds a value before reading it. A non-zero exit or a fatal
 * signal is part of that value and becomes an Error only through CheckExit, while a failed Result
 * means the child could not be started or waited for. The environment and SIGCHLD tests change
 * state of the whole test process and restore it before they assert on the outcome.
 */
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "internal/platform/process.hpp"
#include "internal/platform/rootfs.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::platform {
namespace {

using namespace std::chrono_literals;
using testsupport::TempDir;

// A file that cannot be opened gives an empty string, not a failure; Alive relies on this for a
// pid that is already gone.
std::string ReadText(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The script travels as one argv element. Because the program name has a "/", no PATH lookup takes
// place, so replacing the child's environment does not affect finding the shell.
ProcessOptions Sh(const std::string& script) {
  ProcessOptions o;
  o.argv = {"/bin/sh", "-c", script};
  return o;
}

TEST(ProcessTest, CapturesOutputsAndExitStatus) {
  auto r = RunProcess(Sh("printf 'out'; printf 'err' >&2; exit 3"));
  ASSERT_TRUE(r.ok()) << r.error().Message();
  EXPECT_EQ(r->out, "out");
  EXPECT_EQ(r->err, "err");
  EXPECT_EQ(r->exitCode, 3);
  EXPECT_EQ(r->signal, 0);
  EXPECT_FALSE(r->timedOut);
  EXPECT_FALSE(r->Success());

  Error err = CheckExit(*r);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Message(), "exit status 3");
  EXPECT_EQ(err.ExitCode(), 3);
  auto* ee = err.As<ErrExit>();
  ASSERT_NE(ee, nullptr);
  EXPECT_EQ(ee->exitCode(), 3);
  // ErrExit derives from ExitCodeError, so callers can match on the base type without knowing that
  // a child process was involved.
  EXPECT_TRUE(err.Is<ExitCodeError>());

  auto ok = RunProcess(Sh("true"));
  ASSERT_TRUE(ok.ok());
  EXPECT_TRUE(ok->Success());
  EXPECT_FALSE(CheckExit(*ok));
}

TEST(ProcessTest, ArgumentsReachTheProgramUntouchedByAnyShell) {
  ProcessOptions o;
  // printf repeats its format for each argument, so five arguments give five "|"; the empty last
  // one shows up as the doubled "|" at the end.
  o.argv = {"printf", "%s|", "a b", "$HOME", "*", "'q'", ""};
  auto r = RunProcess(o);
  ASSERT_TRUE(r.ok()) << r.error().Message();
  EXPECT_EQ(r->out, "a b|$HOME|*|'q'||");
}

TEST(ProcessTest, SignalEndsCarryExitCodeOne) {
  // $$ is the shell's own pid, so the signal ends the direct child and not some process below it.
  auto r = RunProcess(Sh("kill -TERM $$"));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->signal, SIGTERM);
  EXPECT_EQ(r->exitCode, -1);
  Error err = CheckExit(*r);
  EXPECT_EQ(err.Message(), "signal: terminated");
  EXPECT_EQ(err.ExitCode(), 1);
}

TEST(ProcessTest, EnvironmentIsExplicitOrInherited) {
  // ${HOME-unset} prints "unset" only if HOME is absent, which shows that an explicit environment
  // replaces the inherited one instead of adding to it.
  ProcessOptions o = Sh("printf '%s,%s' \"$ONLY\" \"${HOME-unset}\"");
  o.env = std::vector<std::string>{"ONLY=yes"};
  auto r = RunProcess(o);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->out, "yes,unset");

  ::setenv("VESTAK_PROCESS_TEST_VAR", "inherited", 1);
  auto inh = RunProcess(Sh("printf '%s' \"$VESTAK_PROCESS_TEST_VAR\""));
  ::unsetenv("VESTAK_PROCESS_TEST_VAR");
  ASSERT_TRUE(inh.ok());
  EXPECT_EQ(inh->out, "inherited");
}

TEST(ProcessTest, WorkingDirectory) {
  TempDir dir;
  ProcessOptions o = Sh("pwd -P");
  o.dir = dir.path();
  auto r = RunProcess(o);
  ASSERT_TRUE(r.ok());
  char real[4096];
  // pwd -P prints the path with symbolic links resolved, so the expected path has to be resolved
  // too in case the temporary directory is reached through a link.
  ASSERT_NE(::realpath(dir.path().c_str(), real), nullptr);
  EXPECT_EQ(r->out, std::string(real) + "\n");

  o.dir = dir.Join("missing");
  auto missing = RunProcess(o);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().Message(), "chdir " + dir.Join("missing") + ": no such file or directory");

  // A relative program name with "/" is found from the working directory.
  dir.WriteFile("tool.sh", "#!/bin/sh\necho from-tool\n");
  ASSERT_EQ(::chmod(dir.Join("tool.sh").c_str(), 0755), 0);
  ProcessOptions rel;
  rel.argv = {"./tool.sh"};
  rel.dir = dir.path();
  auto t = RunProcess(rel);
  ASSERT_TRUE(t.ok()) << t.error().Message();
  EXPECT_EQ(t->out, "from-tool\n");
}

TEST(ProcessTest, StandardInputIsNullOrGivenBytes) {
  auto none = RunProcess(Sh("wc -c"));
  ASSERT_TRUE(none.ok());
  // Some versions of wc pad the count with spaces; stoi skips them, where a string comparison
  // would fail.
  EXPECT_EQ(std::stoi(none->out), 0);

  ProcessOptions o = Sh("cat");
  o.stdinData = std::string("line one\nline two\n");
  auto r = RunProcess(o);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->out, "line one\nline two\n");

  // Several megabytes both ways: input and output must flow together.
  std::string big(4 << 20, 'z');
  o.stdinData = big;
  // 4 MiB is more than a pipe holds by default. If all input were written before any output was
  // read, cat would block on its full stdout, stop reading, and both sides would wait forever.
  auto b = RunProcess(o);
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(b->out.size(), big.size());
  EXPECT_TRUE(b->out == big);
}

TEST(ProcessTest, ChildThatIgnoresInputDoesNotHurtUs) {
  ProcessOptions o = Sh("exit 0");
  // The input exceeds a default pipe's capacity, so writing it runs into a closed read end. That
  // must neither kill this process with SIGPIPE nor turn the run into an error.
  o.stdinData = std::string(1 << 20, 'x');
  auto r = RunProcess(o);
  ASSERT_TRUE(r.ok()) << r.error().Message();
  EXPECT_TRUE(r->Success());
}

TEST(ProcessTest, OutputBeyondTheCapIsReadAndDropped) {
  ProcessOptions o = Sh("head -c 1000000 /dev/zero; head -c 300 /dev/zero >&2; echo done >&2");
  o.stdoutLimit = 100;
  o.stderrLimit = 1000;
  auto r = RunProcess(o);
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r->Success());  // the child was never blocked on a full pipe
  EXPECT_EQ(r->out.size(), 100u);
  EXPECT_TRUE(r->outTruncated);
  // 300 zero bytes plus "done\n" make 305, below this stream's cap of 1000; each stream is cut by
  // its own limit.
  EXPECT_EQ(r->err.size(), 305u);
  EXPECT_FALSE(r->errTruncated);
}

// Running, that is: neither gone nor a zombie waiting to be reaped.
bool Alive(pid_t pid) {
  std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
  // The line reads "pid (name) state ...", and the name may itself contain ")" or spaces, so the
  // last ")" is the one to search for. In "123 (sleep) S" it is at index 10 and the state letter
  // at 12.
  size_t paren = stat.rfind(')');
  if (paren == std::string::npos || paren + 2 >= stat.size()) return false;
  return stat[paren + 2] != 'Z' && stat[paren + 2] != 'X';
}

TEST(ProcessTest, DeadlineKillsTheWholeProcessGroup) {
  TempDir dir;
  // The grandchild writes its pid, then both sleep.
  ProcessOptions o = Sh("sleep 30 & echo $! > '" + dir.Join("pid") + "'; wait");
  o.timeout = 300ms;
  o.waitDelay = 100ms;  // a surviving grandchild would otherwise hold the pipes for 30 s
  auto start = std::chrono::steady_clock::now();
  auto r = RunProcess(o);
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(r.ok()) << r.error().Message();
  EXPECT_TRUE(r->timedOut);
  // This is the shell's signal; the grandchild's end is checked separately below through its pid.
  EXPECT_EQ(r->signal, SIGKILL);
  EXPECT_LT(took, 5s);
  Error err = CheckExit(*r);
  EXPECT_EQ(err.Message(), "signal: killed");
  EXPECT_EQ(err.ExitCode(), 1);
  ASSERT_TRUE(err.As<ErrExit>()->timedOut());

  std::string pidText = dir.ReadFile("pid");
  ASSERT_FALSE(pidText.empty());
  pid_t grandchild = std::stoi(pidText);
  // SIGKILL takes effect at once; allow the scheduler a moment.
  for (int i = 0; i < 100 && Alive(grandchild); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(Alive(grandchild));
}

TEST(ProcessTest, WaitDelayBoundsOutputHeldOpenByAGrandchild) {
  // The child exits at once; a grandchild in another group keeps stdout.
  ProcessOptions o;
  // setsid moves the sleep out of the child's process group, yet it still holds the stdout pipe,
  // so end of file would come only after 3 s. No timeout is set, so waitDelay alone has to end the
  // reading.
  o.argv = {"/bin/sh", "-c", "setsid sleep 3 & echo started"};
  o.waitDelay = 200ms;
  auto start = std::chrono::steady_clock::now();
  auto r = RunProcess(o);
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r->Success());
  EXPECT_EQ(r->out, "started\n");
  EXPECT_LT(took, 2s);
}

TEST(ProcessTest, DeadlineNotReachedLeavesResultAlone) {
  ProcessOptions o = Sh("echo quick");
  o.timeout = 10s;
  auto r = RunProcess(o);
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r->Success());
  EXPECT_EQ(r->out, "quick\n");
}

TEST(ProcessTest, ChildReapedElsewhereIsAnErrorNotAHang) {
  struct sigaction ign {}, old {};
  ign.sa_handler = SIG_IGN;
  // While SIGCHLD is ignored the kernel reaps children by itself, and waiting for one fails with
  // ECHILD. The old disposition is put back before the assertions, since a failing ASSERT returns
  // early.
  ASSERT_EQ(::sigaction(SIGCHLD, &ign, &old), 0);
  ProcessOptions o = Sh("echo hi");
  o.timeout = 5s;
  auto r = RunProcess(o);
  ::sigaction(SIGCHLD, &old, nullptr);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().Message(), "waiting for /bin/sh: no child processes");
}

TEST(ProcessTest, ChildInheritsOnlyItsStandardDescriptors) {
  TempDir dir;
  auto root = RootFS::Open(dir.path());
  ASSERT_TRUE(root.ok());
  dir.WriteFile("held", "x");
  auto held = root->OpenRead("held");
  ASSERT_TRUE(held.ok());
  // root and held are still in scope during the run, so a descriptor leaked from them would appear
  // here as a link containing the directory's path.
  auto r = RunProcess(Sh("for f in /proc/$$/fd/*; do readlink \"$f\"; done"));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->out.find(dir.path()), std::string::npos) << r->out;
  // 0 is /dev/null, 1 and 2 our pipes.
  EXPECT_NE(r->out.find("/dev/null"), std::string::npos) << r->out;
}

TEST(ProcessTest, MissingProgramIsNotFound) {
  ProcessOptions o;
  o.argv = {"vestak-no-such-program-xyz"};
  auto r = RunProcess(o);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().Is<ErrNotFound>());
  EXPECT_EQ(r.error().Message(), "exec: \"vestak-no-such-program-xyz\": executable file not found in $PATH");

  // With a "/" in the name there is no PATH search, so the failure comes from starting the program
  // and has a different message.
  o.argv = {"/nonexistent/prog"};
  auto abs = RunProcess(o);
  ASSERT_FALSE(abs.ok());
  EXPECT_EQ(abs.error().Message(), "fork/exec /nonexistent/prog: no such file or directory");
}

TEST(ProcessTest, LookPathSkipsRelativeEntriesAndNonExecutables) {
  TempDir dir;
  dir.WriteFile("bin/tool", "#!/bin/sh\n");
  dir.WriteFile("bin/plain", "x");
  ASSERT_EQ(::chmod(dir.Join("bin/tool").c_str(), 0755), 0);
  // A directory with mode 0755 has its execute bits set, so checking permissions alone would
  // wrongly accept it.
  ASSERT_EQ(::mkdir(dir.Join("bin/dir").c_str(), 0755), 0);

  auto t = LookPathIn("tool", "/nonexistent:" + dir.Join("bin"));
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(*t, dir.Join("bin/tool"));
  EXPECT_FALSE(LookPathIn("plain", dir.Join("bin")).ok());
  EXPECT_FALSE(LookPathIn("dir", dir.Join("bin")).ok());
  // Covers a relative entry, "." and the empty entry after the last colon.
  EXPECT_FALSE(LookPathIn("tool", "bin:.:").ok());
  EXPECT_TRUE(LookPath("sh").ok());
}

}  // namespace
}  // namespace vestak::platform
