#include "internal/gh/ssh_config.hpp"

#include <glob.h>

#include <cstdlib>
#include <set>
#include <sstream>

#include "internal/platform/rootfs.hpp"
#include "internal/platform/text.hpp"

namespace vestak::gh {

namespace {

// OpenSSH's own limit: a deeper chain of Include is "too many recursive
// includes", a configuration error.
constexpr int kMaxIncludeDepth = 16;
constexpr uint64_t kMaxConfigFile = 1 << 20;

/// Glob matching with "*" and "?", as ssh matches host patterns.
bool matchPattern(std::string_view pattern, std::string_view text) {
  size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      p++;
      t++;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') p++;
  return p == pattern.size();
}

/// Splits a configuration line into keyword and arguments ("Key value",
/// "Key=value", double-quoted arguments).
std::vector<std::string> splitLine(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  auto skip = [&] {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) i++;
  };
  skip();
  // keyword, up to blank or "="
  size_t start = i;
  while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '=' && line[i] != '\r') i++;
  if (i == start) return out;
  out.push_back(line.substr(start, i - start));
  skip();
  if (i < line.size() && line[i] == '=') {
    i++;
    skip();
  }
  while (i < line.size()) {
    std::string arg;
    if (line[i] == '"') {
      i++;
      while (i < line.size() && line[i] != '"') arg += line[i++];
      if (i < line.size()) i++;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') arg += line[i++];
    }
    out.push_back(arg);
    skip();
  }
  return out;
}

std::string homeDir() {
  const char* h = std::getenv("HOME");
  return h ? std::string(h) : std::string();
}

struct Walker {
  std::string host;
  std::string hostname;  // first value found
  bool found = false;
  // An include chain deeper than OpenSSH allows, or one that comes back to
  // a file it is reading: the configuration is unusable, as it is for ssh.
  bool failed = false;
  std::vector<std::string> reading;  // the include chain, outermost first
  std::set<std::string> done;        // files read to the end without a match

  bool stopped() const { return found || failed; }

  void file(const std::string& path, bool user_config, int depth) {
    if (stopped()) return;
    if (depth > kMaxIncludeDepth) {
      failed = true;
      return;
    }
    for (const std::string& open : reading) {
      if (open == path) {
        failed = true;
        return;
      }
    }
    // Read once already, with no HostName for this host: reading it again
    // gives the same answer.
    if (done.count(path) != 0) return;
    // A named pipe or a device there must not hold the command.
    auto data = platform::ReadRegularFileLimited(path, kMaxConfigFile);
    if (!data.ok()) return;
    reading.push_back(path);
    scan(*data, user_config, depth);
    reading.pop_back();
    if (!stopped()) done.insert(path);
  }

  void scan(const std::string& data, bool user_config, int depth) {
    std::istringstream lines(data);
    std::string line;
    bool active = true;  // lines before the first Host apply to every host
    while (!stopped() && std::getline(lines, line)) {
      size_t hash = line.find('#');
      if (hash != std::string::npos) {
        // A "#" starts a comment only at the beginning of a word.
        size_t first = line.find_first_not_of(" \t");
        if (first == hash) line.clear();
      }
      std::vector<std::string> words = splitLine(line);
      if (words.empty()) continue;
      std::string key = platform::LowerASCII(words[0]);
      if (key == "host") {
        bool positive = false, negative = false;
        for (size_t i = 1; i < words.size(); i++) {
          std::string pat = platform::LowerASCII(words[i]);
          if (!pat.empty() && pat[0] == '!') {
            negative = negative || matchPattern(pat.substr(1), host);
          } else {
            positive = positive || matchPattern(pat, host);
          }
        }
        active = positive && !negative;
      } else if (key == "match") {
        active = false;
      } else if (key == "hostname" && active && words.size() >= 2) {
        hostname = expand(words[1]);
        found = true;
      } else if (key == "include" && active) {
        for (size_t i = 1; i < words.size() && !stopped(); i++) include(words[i], user_config, depth);
      }
    }
  }

  void include(std::string pattern, bool user_config, int depth) {
    if (!pattern.empty() && pattern[0] == '~') pattern = homeDir() + pattern.substr(1);
    if (pattern.empty()) return;
    if (pattern[0] != '/') pattern = (user_config ? homeDir() + "/.ssh/" : std::string("/etc/ssh/")) + pattern;
    glob_t g = {};
    if (glob(pattern.c_str(), 0, nullptr, &g) == 0) {
      for (size_t i = 0; i < g.gl_pathc && !stopped(); i++) file(g.gl_pathv[i], user_config, depth + 1);
    }
    globfree(&g);
  }

  std::string expand(const std::string& value) const {
    std::string out;
    for (size_t i = 0; i < value.size(); i++) {
      if (value[i] == '%' && i + 1 < value.size()) {
        if (value[i + 1] == 'h') {
          out += host;
          i++;
          continue;
        }
        if (value[i + 1] == '%') {
          out += '%';
          i++;
          continue;
        }
      }
      out += value[i];
    }
    return out;
  }
};

}  // namespace

std::vector<std::string> DefaultSSHConfigFiles() {
  std::vector<std::string> files;
  std::string home = homeDir();
  if (!home.empty()) files.push_back(home + "/.ssh/config");
  files.push_back("/etc/ssh/ssh_config");
  return files;
}

std::string ResolveSSHHostName(const std::string& host, const std::vector<std::string>& files) {
  Walker w;
  w.host = platform::LowerASCII(host);
  for (size_t i = 0; i < files.size() && !w.stopped(); i++) {
    bool user_config = files[i].find("/.ssh/") != std::string::npos;
    w.file(files[i], user_config, 0);
  }
  return w.found && !w.failed ? platform::LowerASCII(w.hostname) : std::string();
}

RemoteURL TranslateSSHAlias(RemoteURL url, const std::vector<std::string>& files) {
  if (url.scheme != "ssh" || url.host.empty()) return url;
  std::string real = ResolveSSHHostName(url.host, files);
  if (!real.empty() && !platform::EqualFoldASCII(real, url.host)) url.host = real;
  return url;
}

}  // namespace vestak::gh
