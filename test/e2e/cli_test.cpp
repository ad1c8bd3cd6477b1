// The built program, run as a user runs it: exit status and the bytes on
// its two standard streams.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

struct Ran {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the program with the arguments, stdin from /dev/null, and collects
// both streams.
Ran runVestak(const std::vector<std::string>& args) {
  Ran r;
  int outPipe[2], errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe2 failed";
    return r;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&fa, errPipe[1], 2);

  std::vector<std::string> argvStore = {VESTAK_BINARY_PATH};
  argvStore.insert(argvStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argvStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  int rc = posix_spawn(&pid, VESTAK_BINARY_PATH, &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(outPipe[1]);
  close(errPipe[1]);
  if (rc != 0) {
    ADD_FAILURE() << "posix_spawn failed: " << rc;
    close(outPipe[0]);
    close(errPipe[0]);
    return r;
  }

  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&r.out, &r.err};
  int open = 2;
  while (open > 0) {
    if (poll(fds, 2, 10000) <= 0) {
      if (errno == EINTR) continue;
      ADD_FAILURE() << "the program did not finish its output";
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (pollfd& p : fds) {
    if (p.fd >= 0) close(p.fd);
  }
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return r;
}

TEST(CommandLine, VersionPrintsTheVersion) {
  Ran r = runVestak({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "0.8.2\n");
  EXPECT_EQ(r.err, "");
}

TEST(CommandLine, NoCommandPrintsHelpAndOneErrorLine) {
  Ran r = runVestak({});
  EXPECT_EQ(r.status, 80);
  EXPECT_THAT(r.out, StartsWith("Usage: vestak "));
  ASSERT_GE(r.out.size(), 2u);
  EXPECT_EQ(r.out.substr(r.out.size() - 2), "\n\n");
  EXPECT_THAT(r.err, StartsWith("vestak: error: "));
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  for (const char* c : {"fit", "alter", "baste", "measure", "docket", "social"}) {
    EXPECT_THAT(r.err, HasSubstr(std::string("\"") + c + "\"")) << c;
  }
}

TEST(CommandLine, SocialHelp) {
  Ran r = runVestak({"social", "--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, StartsWith("Usage: vestak social"));
  EXPECT_THAT(r.out, HasSubstr("--dry-run"));
  EXPECT_EQ(r.err, "");
}

TEST(CommandLine, RejectedCommandLinesEndWithStatus80) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--format", "json", "measure"}, {"--color", "true", "docket"}, {"fit"}, {"unknown-command"}}) {
    Ran r = runVestak(args);
    EXPECT_EQ(r.status, 80) << args.front();
    EXPECT_THAT(r.out, StartsWith("Usage: vestak")) << args.front();
    EXPECT_THAT(r.err, StartsWith("vestak: error: ")) << args.front();
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
}

TEST(CommandLine, AlterPathWithoutLocalOnlyIsACommandError) {
  Ran r = runVestak({"alter", "--path", "x"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "vestak: error: --path and --directory require --local-only\n");
}

TEST(CommandLine, EscapeSequenceInAnArgumentNeverReachesTheTerminalRaw) {
  Ran r = runVestak({"measure", "\x1b]0;pwned\x07"});
  EXPECT_EQ(r.status, 80);
  EXPECT_EQ(r.err, "vestak: error: unexpected argument \\x1b]0;pwned\\x07\n");
}

}  // namespace
