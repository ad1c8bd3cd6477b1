/*
 * Builds strace command lines, reads their logs back and compares snapshots of directory trees.
 * ReadTrace numbers the calls of a log the way strace counts them, so an ordinal can go into
 * KillAt, whose text becomes the `inject` of the next Strace. ReadTree turns a tree into a map of
 * strings, which the comparison functions hold against other snapshots. The checks return readable
 * lines, and an empty list means that nothing differed.
 */
#include "test/support/crash.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

namespace vestak::testsupport {

namespace fs = std::filesystem;

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, for example as
// "rename,link 2/4".
void PrintTo(const KillSet& k, std::ostream* os) { *os << k.calls << " " << k.shard << "/" << k.shards; }

// GoogleTest takes letters, digits and underscores in such names, so the list is cut at its first
// comma: "rename,link" with shard 2 becomes "rename_2". Without a comma the whole text is kept.
// Sets used in one suite must differ in first call or shard to get distinct names.
std::string KillSetName(const KillSet& k) {
  std::string name = k.calls;
  return name.substr(0, name.find(',')) + "_" + std::to_string(k.shard);
}

std::vector<std::string> StraceArgv(const Strace& s, const std::vector<std::string>& program) {
  std::vector<std::string> argv = {"strace"};
  if (s.follow) argv.push_back("-f");
  if (s.detachOnExec) argv.insert(argv.end(), {"-b", "execve"});
  if (s.decodeFds) argv.push_back("-y");
  if (s.quiet) argv.push_back("-qq");
  argv.insert(argv.end(), {"-o", s.log});
  if (!s.trace.empty()) argv.insert(argv.end(), {"-e", "trace=" + s.trace});
  if (!s.inject.empty()) argv.insert(argv.end(), {"-e", "inject=" + s.inject});
  // The program goes last: strace takes the first word that is no option as the command and leaves
  // the rest to it.
  argv.insert(argv.end(), program.begin(), program.end());
  return argv;
}

// strace ends as the traced program did, with the same exit status or by the same signal, so the
// result can be read as that of the binary itself.
RunOutput RunVestakTraced(const Strace& s, const std::vector<std::string>& args,
                          const std::optional<std::vector<std::string>>& env, const std::string& cwd,
                          int timeoutSeconds) {
  std::vector<std::string> program = {VestakBinary()};
  program.insert(program.end(), args.begin(), args.end());
  return RunCommand(StraceArgv(s, program), env, cwd, std::nullopt, timeoutSeconds);
}

// ("rename,unlink", "SIGKILL", 3) gives "rename,unlink:signal=SIGKILL:when=3". `n` counts from 1,
// like TracedCall::ordinal.
std::string KillAt(const std::string& calls, const std::string& signal, int n) {
  return calls + ":signal=" + signal + ":when=" + std::to_string(n);
}

std::vector<TracedCall> ReadTrace(const std::string& log) {
  // An optional process number, then a name directly followed by "(". Lines such as "<... write
  // resumed>", "+++ exited" and "--- SIGCHLD" do not match, so a split call is not counted twice.
  static const std::regex call(R"(^(?:(\d+) +)?([a-z0-9_]+)\()");
  std::ifstream in(log);
  std::string line;
  std::map<std::pair<int, std::string>, int> seen;
  std::vector<TracedCall> out;
  while (std::getline(in, line)) {
    std::smatch m;
    if (!std::regex_search(line, m, call)) continue;
    TracedCall c;
    c.pid = m[1].matched ? std::stoi(m[1]) : 0;
    c.name = m[2];
    // A new key starts at 0, so the first call gets 1. If process 10 writes, then 11, then 10
    // again, the ordinals are 1, 1 and 2.
    c.ordinal = ++seen[{c.pid, c.name}];
    c.line = line;
    out.push_back(std::move(c));
  }
  return out;
}

namespace {

// The slash test keeps siblings apart: "/tmp/a/x" is below "/tmp/a", but "/tmp/ab" is not. The
// directory counts as below itself.
bool below(const std::string& path, const std::string& dir) {
  return path == dir || (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 && path[dir.size()] == '/');
}

}  // namespace

bool TouchesTree(const TracedCall& call, const std::string& dir) {
  // The arguments only: what the call returned (a new descriptor's path)
  // comes after " = ".
  std::string args = call.line.substr(0, call.line.rfind(") = "));
  // Descriptors other than the working directory, decoded as N</path>.
  static const std::regex fd(R"((\d+)<([^>]*)>)");
  for (auto it = std::sregex_iterator(args.begin(), args.end(), fd); it != std::sregex_iterator(); ++it) {
    if (below((*it)[2].str(), dir)) return true;
  }
  // A write's or a flush's only path is its descriptor's.
  static const std::set<std::string> byDescriptor = {"write", "pwrite64", "writev", "pwritev", "pwritev2",
                                                     "fsync", "fdatasync", "fchmod", "ftruncate", "close"};
  // Without this exit the quoted data of a write would be taken for a path: writing the text
  // "/repo/a" to a file elsewhere would seem to touch /repo.
  if (byDescriptor.count(call.name)) return false;
  // Quoted path arguments: absolute ones below the tree, or relative ones
  // from a working directory below it.
  static const std::regex cwd(R"(AT_FDCWD<([^>]*)>)");
  std::smatch m;
  bool fromCwd = std::regex_search(args, m, cwd) && below(m[1].str(), dir);
  static const std::regex quoted(R"re(\(.*?"([^"]*)")re");
  if (std::regex_search(args, m, quoted)) {
    std::string path = m[1];
    // An absolute path ignores the working directory. With `dir` "/repo" and that as working
    // directory, "a.txt" counts and "/etc/hosts" does not.
    if (!path.empty() && path[0] == '/') return below(path, dir);
    return fromCwd;
  }
  return false;
}

bool CreatingOpen(const TracedCall& call) {
  if (call.name != "open" && call.name != "openat" && call.name != "openat2" && call.name != "creat") return false;
  // The flags stand at different places in open, openat and openat2, so the whole line is
  // searched; creat has no flags and implies creation.
  return call.name == "creat" || call.line.find("O_CREAT") != std::string::npos;
}

namespace {

// A file that cannot be opened gives an empty string, the same as one without bytes.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The mask keeps the setuid, setgid and sticky bits beside the permissions, and drops the file
// type: a plain 0644 file gives "0644".
std::string modeText(mode_t mode) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04o", unsigned(mode & 07777));
  return buf;
}

}  // namespace

// A root that cannot be opened gives an empty state, and an error during the walk ends it with the
// entries found so far.
TreeState ReadTree(const std::string& root) {
  TreeState out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string rel = fs::relative(it->path(), root).string();
    // Just the entry at the top is left out; a ".git" deeper in the tree is recorded. Without
    // stopping the recursion its contents would still be visited.
    if (rel == ".git") {
      it.disable_recursion_pending();
      continue;
    }
    struct stat st {};
    // lstat describes a link itself, not its target. An entry that is gone by now is skipped.
    if (::lstat(it->path().c_str(), &st) != 0) continue;
    if (S_ISLNK(st.st_mode)) {
      out[rel] = "link -> " + fs::read_symlink(it->path(), ec).string();
    } else if (S_ISDIR(st.st_mode)) {
      out[rel] = "directory " + modeText(st.st_mode);
    } else if (S_ISREG(st.st_mode)) {
      out[rel] = "file " + modeText(st.st_mode) + "\n" + slurp(it->path());
    } else {
      out[rel] = "special " + modeText(st.st_mode);
    }
  }
  return out;
}

namespace {

std::string shown(const TreeState& t, const std::string& path) {
  auto it = t.find(path);
  if (it == t.end()) return "nothing";
  std::string s = it->second;
  // Keeps failure messages short. The size given is that of the whole state, including its leading
  // type and mode.
  if (s.size() > 200) s = s.substr(0, 200) + "... (" + std::to_string(it->second.size()) + " bytes)";
  return "\"" + s + "\"";
}

}  // namespace

std::vector<std::string> NeitherOldNorNew(const TreeState& now, const TreeState& before, const TreeState& after,
                                          bool strays) {
  // The union of the three is needed so that an entry missing from `now` is examined too.
  std::set<std::string> paths;
  for (const auto* t : {&now, &before, &after}) {
    for (const auto& [path, _] : *t) paths.insert(path);
  }
  std::vector<std::string> out;
  for (const std::string& path : paths) {
    bool known = before.count(path) || after.count(path);
    if (!known && !strays) continue;
    // Absence is nullopt, which equals itself: a file that the complete run deletes may be gone,
    // or still there as before. A stray is absent on both sides, so its presence matches neither.
    auto state = [&](const TreeState& t) { return t.count(path) ? std::optional(t.at(path)) : std::nullopt; };
    if (state(now) == state(before) || state(now) == state(after)) continue;
    out.push_back(path + " holds " + shown(now, path) + " (before: " + shown(before, path) +
                  ", after: " + shown(after, path) + ")");
  }
  return out;
}

std::vector<std::string> TreeDifferences(const TreeState& now, const TreeState& expected) {
  std::vector<std::string> out;
  for (const auto& [path, state] : now) {
    auto it = expected.find(path);
    if (it == expected.end()) {
      out.push_back(path + " is left over: " + shown(now, path));
    } else if (it->second != state) {
      out.push_back(path + " holds " + shown(now, path) + " instead of " + shown(expected, path));
    }
  }
  // The first pass cannot see what `now` lacks, hence this second one.
  for (const auto& [path, _] : expected) {
    if (!now.count(path)) out.push_back(path + " is missing");
  }
  return out;
}

std::unique_ptr<TempDir> CopyTree(const std::string& from) {
  auto dir = std::make_unique<TempDir>();
  // The "/." copies the contents, hidden entries included, straight into the new directory instead
  // of making a subdirectory there. A failed copy marks the test as failed but still returns the
  // directory.
  RunOutput cp = RunCommand({"cp", "-a", from + "/.", dir->path()});
  EXPECT_EQ(cp.status, 0) << cp.err;
  return dir;
}

std::vector<std::string> EntriesWithPrefix(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> out;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    // Matches at the start of the name only. The names come in directory order, which is
    // unspecified, and "." and ".." are among them if the prefix fits.
    if (name.rfind(prefix, 0) == 0) out.push_back(name);
  }
  ::closedir(d);
  return out;
}

std::vector<std::string> EntriesBelow(const std::string& root) {
  std::vector<std::string> out;
  // The paths come out sorted, being the keys of a map.
  for (const auto& [path, _] : ReadTree(root)) out.push_back(path);
  return out;
}

namespace {

constexpr const char* kBackupStorage = "vestak/backups";

bool temporaryName(const std::string& name) { return name.find(".tmp-") != std::string::npos; }

}  // namespace

// The order of the tests matters: a temporary name is dealt with before the content, because such
// a file may be half written. Each entry gives at most one line, for the first rule it breaks.
// Storage that does not exist has no problems.
std::vector<std::string> BackupProblems(const std::string& gitDir, const BackupRules& rules) {
  std::vector<std::string> out;
  const fs::path storage = fs::path(gitDir) / kBackupStorage;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(storage, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string rel = fs::relative(it->path(), gitDir).string();
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (!rules.emptyDirectories && fs::is_empty(it->path(), ec)) out.push_back(rel + " is an empty directory");
    } else if (temporaryName(it->path().filename().string())) {
      if (!rules.temporaries) out.push_back(rel + " is a temporary file left over");
    } else if (!S_ISREG(st.st_mode)) {
      out.push_back(rel + " is no regular file");
    } else if (std::string held = slurp(it->path()); held != rules.bytes) {
      out.push_back(rel + " holds \"" + held + "\" instead of \"" + rules.bytes + "\"");
    } else if ((st.st_mode & 07777) != 0600 || (st.st_nlink != 1 && !rules.temporaries)) {
      // The link count is relaxed along with `temporaries`, since a leftover temporary file can be
      // a second name of a finished backup. With it set, mode 0600 and two names pass; mode 0644
      // is still reported.
      out.push_back(rel + " has mode " + modeText(st.st_mode) + " and " + std::to_string(st.st_nlink) + " names");
    }
  }
  return out;
}

std::vector<std::string> BackupFiles(const std::string& gitDir) {
  std::vector<std::string> out;
  std::error_code ec;
  // Storage that does not exist gives an empty list. The order is that of the directory walk, so
  // sort before comparing lists.
  for (auto it = fs::recursive_directory_iterator(fs::path(gitDir) / kBackupStorage, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (!it->is_directory() && !temporaryName(it->path().filename().string())) {
      out.push_back(fs::relative(it->path(), gitDir).string());
    }
  }
  return out;
}

}  // namespace vestak::testsupport
