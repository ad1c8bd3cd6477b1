#pragma once
// Helpers of the catalogue tests: running a program, and pulling the shell
// of the `run:` steps out of a workflow.

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "test/support/process_helpers.hpp"

namespace vestak::swatch::testhelpers {

struct RunResult {
  int status = -1;
  std::string output;  // standard output, then standard error
};

/// Runs `argv` in `cwd` with this process's environment, `env` set on top.
inline RunResult run(const std::vector<std::string>& argv, const std::string& cwd = "",
                     const std::vector<std::pair<std::string, std::string>>& env = {}) {
  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string v(*e);
    std::string name = v.substr(0, v.find('='));
    bool replaced = std::any_of(env.begin(), env.end(), [&](const auto& kv) { return kv.first == name; });
    if (!replaced) vars.push_back(std::move(v));
  }
  for (const auto& [k, v] : env) vars.push_back(k + "=" + v);
  auto r = testsupport::RunCommand(argv, vars, cwd);
  return {r.status, r.out + r.err};
}

inline std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
  return s;
}

// The shell of every `run:` step, with GitHub expressions replaced by a
// plain word (GitHub substitutes them before the shell runs).
inline std::vector<std::string> runSteps(const std::string& workflow) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < workflow.size()) {
    size_t nl = workflow.find('\n', start);
    if (nl == std::string::npos) nl = workflow.size();
    lines.push_back(workflow.substr(start, nl - start));
    start = nl + 1;
  }
  auto indentOf = [](const std::string& l) { return l.find_first_not_of(' '); };
  std::vector<std::string> scripts;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    size_t ind = indentOf(l);
    if (ind == std::string::npos) continue;
    std::string body = l.substr(ind);
    if (body.rfind("- ", 0) == 0) {
      body = body.substr(2);
      ind += 2;
    }
    if (body.rfind("run:", 0) != 0) continue;
    std::string value = body.substr(4);
    size_t v = value.find_first_not_of(' ');
    value = v == std::string::npos ? "" : value.substr(v);
    std::string script;
    if (value == "|" || value == "|-") {
      size_t blockIndent = std::string::npos;
      for (size_t j = i + 1; j < lines.size(); ++j) {
        size_t li = indentOf(lines[j]);
        if (li == std::string::npos) {
          script += "\n";
          continue;
        }
        if (li <= ind) break;
        if (blockIndent == std::string::npos) blockIndent = li;
        script += lines[j].substr(std::min(li, blockIndent)) + "\n";
      }
    } else {
      script = value + "\n";
    }
    std::string clean;
    for (size_t at = 0; at < script.size();) {
      size_t open = script.find("${{", at);
      if (open == std::string::npos) {
        clean += script.substr(at);
        break;
      }
      size_t close = script.find("}}", open);
      clean += script.substr(at, open - at) + "EXPRESSION";
      at = close == std::string::npos ? script.size() : close + 2;
    }
    scripts.push_back("#!/bin/bash\n" + clean);
  }
  return scripts;
}

// The shell of the `run:` step named `name` ("- name: <name>"), or "".
inline std::string runStepNamed(const std::string& workflow, const std::string& name) {
  size_t at = workflow.find("- name: " + name + "\n");
  if (at == std::string::npos) return "";
  size_t next = workflow.find("- name: ", at + 8);
  auto steps = runSteps(workflow.substr(at, next == std::string::npos ? std::string::npos : next - at));
  return steps.empty() ? "" : steps.front();
}

}  // namespace vestak::swatch::testhelpers
