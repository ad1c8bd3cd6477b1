#pragma once
// The machinery of the crash tests: the built binary run under strace,
// killed (or signalled) at the N-th call of a kind of system call, the
// calls of a traced run read back, and the state of a working tree taken
// so that what a killed run left can be held against the states before
// and after a complete run.

#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "test/support/process_helpers.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::testsupport {

/// The system calls to kill at, and the shard of kill points one test
/// takes (the shard-th, shard + shards-th, ... of them), so that each test
/// stays short and ctest runs the shards side by side.
struct KillSet {
  const char* calls;
  int shard = 1;
  int shards = 1;
  /// Whether kill point number `n` (from 1) is this shard's.
  bool Takes(int n) const { return n >= shard && (n - shard) % shards == 0; }
};
void PrintTo(const KillSet& k, std::ostream* os);
/// A test-name suffix: the first call's name and the shard ("rename_1").
std::string KillSetName(const KillSet& k);

/// How strace runs a program.
struct Strace {
  /// The calls traced (`-e trace=`); empty: strace's default.
  std::string trace;
  /// An injection (`-e inject=`), such as "write:signal=SIGKILL:when=3";
  /// empty: none.
  std::string inject;
  /// Where the trace goes.
  std::string log = "/dev/null";
  /// Follows forks and threads (`-f`); with `detachOnExec` a child is left
  /// alone once it runs a program of its own (`-b execve`), so that only
  /// the binary's own calls are traced, counted and injected into.
  bool follow = false;
  bool detachOnExec = false;
  /// Prints the path behind each descriptor (`-y`).
  bool decodeFds = false;
  /// Leaves out strace's own messages (`-qq`).
  bool quiet = false;
};

/// The strace command line that runs `program` (argv) as `s` says.
std::vector<std::string> StraceArgv(const Strace& s, const std::vector<std::string>& program);

/// Runs the built vestak binary with `args` under strace.
RunOutput RunVestakTraced(const Strace& s, const std::vector<std::string>& args,
                          const std::optional<std::vector<std::string>>& env, const std::string& cwd,
                          int timeoutSeconds = 120);

/// An injection expression: `signal` ("SIGKILL") at the `n`-th call of
/// each of `calls` (strace counts per call name and per process).
std::string KillAt(const std::string& calls, const std::string& signal, int n);

/// One system call of a trace log.
struct TracedCall {
  /// The process (thread) that made it; 0 in a log of one process.
  int pid = 0;
  std::string name;
  /// Its number among the calls of its name by the same process, from 1:
  /// what an injection's `when=` counts.
  int ordinal = 0;
  std::string line;
};

/// The calls of a trace log, in order (a call split by another process's
/// line is counted where it starts).
std::vector<TracedCall> ReadTrace(const std::string& log);

/// Whether a call of a log written with decoded descriptors (`-y`) acts on
/// an entry below `dir` (a real path, no final slash): through a
/// descriptor of it, a path below it, or a relative path from a working
/// directory below it.
bool TouchesTree(const TracedCall& call, const std::string& dir);

/// Whether a traced open creates the file when it is missing (O_CREAT).
bool CreatingOpen(const TracedCall& call);

/// What a working tree holds: each entry by its path relative to the
/// root, a file as its permission bits and bytes, a link as its target, a
/// directory as its permission bits. `.git` is left out.
using TreeState = std::map<std::string, std::string>;
TreeState ReadTree(const std::string& root);

/// The entries of `now` that hold neither what they held in `before` nor
/// what they hold in `after` (an absent entry is a state of its own), as
/// "PATH holds ..." lines. Entries in neither `before` nor `after` are
/// reported only when `strays` is set.
std::vector<std::string> NeitherOldNorNew(const TreeState& now, const TreeState& before, const TreeState& after,
                                          bool strays);

/// The paths of `now` that are not in `expected` or hold something else,
/// and those of `expected` that `now` lacks.
std::vector<std::string> TreeDifferences(const TreeState& now, const TreeState& expected);

/// A fresh copy of the tree at `from` (`cp -a`), in a temporary directory
/// of its own.
std::unique_ptr<TempDir> CopyTree(const std::string& from);

/// The names in a directory that start with `prefix`.
std::vector<std::string> EntriesWithPrefix(const std::string& dir, const std::string& prefix);

/// Every entry below `root` (relative paths, `.git` left out).
std::vector<std::string> EntriesBelow(const std::string& root);

/// What a run's backups in the recovery storage of the Git directory
/// `gitDir` should be, and what of a killed run's may be left there.
struct BackupRules {
  /// The bytes every backup holds (privately: 0600, a single name).
  std::string bytes;
  /// Temporary files beside them (which may be other names of them);
  /// directories that hold nothing.
  bool temporaries = false;
  bool emptyDirectories = false;
};

/// The entries of the recovery storage below `gitDir` that break `rules`,
/// one line each.
std::vector<std::string> BackupProblems(const std::string& gitDir, const BackupRules& rules);

/// The backups below `gitDir` (temporary files left out), relative to it.
std::vector<std::string> BackupFiles(const std::string& gitDir);

}  // namespace vestak::testsupport
