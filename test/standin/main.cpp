// vestak-standin: the stand-in GitHub server as a program, for end-to-end
// runs and the demo. It prints one JSON line with its host, port, CA file
// and REST root (and writes the same to --state-file), reports every
// request the REST description does not allow on standard error, and runs
// until it is killed or --exit-after seconds have passed. It ends with
// status 0, or 3 when some request broke the REST description.
//
// Besides GitHub's own routes it answers a few requests of the harness
// (not logged, not checked):
//   GET  /_standin/log          every request so far, as JSON
//   GET  /_standin/violations   every refused request, as a JSON list
//   GET  /_standin/model        the repository model
//   POST /_standin/script       {"method", "path" (below /api/v3), "responses":
//                                [{"status", "headers": {...}, "body"}]}
//   POST /_standin/clear        forgets the log and the violations

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "test/standin/server.hpp"

namespace {

std::atomic<bool> stop_requested{false};

void onSignal(int) { stop_requested = true; }

int usage(const std::string& why) {
  std::cerr << "vestak-standin: " << why << "\n"
            << "usage: vestak-standin [--state-file PATH] [--owner O] [--repo R] [--login L] [--token T]\n"
            << "                      [--scopes S] [--seed FILE] [--dir DIR] [--description FILE]\n"
            << "                      [--exit-after SECONDS] [--latency-ms MS]\n";
  return 2;
}

bool writeAtomically(const std::string& path, const std::string& data) {
  std::string tmp = path + ".tmp-" + std::to_string(getpid());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << data;
    if (!out) return false;
  }
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  vestak::standin::Options options;
  std::string state_file, seed_file;
  double exit_after = 0;
  for (int i = 1; i < argc; i++) {
    std::string arg = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--state-file" && value(v)) state_file = v;
    else if (arg == "--owner" && value(v)) options.owner = v;
    else if (arg == "--repo" && value(v)) options.repo = v;
    else if (arg == "--login" && value(v)) options.login = v;
    else if (arg == "--token" && value(v)) options.token = v;
    else if (arg == "--scopes" && value(v)) options.scopes = v;
    else if (arg == "--seed" && value(v)) seed_file = v;
    else if (arg == "--dir" && value(v)) options.dir = v;
    else if (arg == "--description" && value(v)) options.description = v;
    else if (arg == "--latency-ms" && value(v)) {
      try {
        options.latency_ms = std::stoi(v);
      } catch (...) {
        return usage("invalid --latency-ms " + v);
      }
    } else if (arg == "--exit-after" && value(v)) {
      try {
        exit_after = std::stod(v);
      } catch (...) {
        return usage("invalid --exit-after " + v);
      }
    } else {
      return usage("unknown or incomplete argument " + arg);
    }
  }

  vestak::standin::Standin server(options);
  server.OnViolation([](const std::string& v) { std::cerr << "vestak-standin: violation: " << v << std::endl; });
  if (auto err = server.Start()) {
    std::cerr << "vestak-standin: " << err.Message() << "\n";
    return 1;
  }
  if (!seed_file.empty()) {
    std::ifstream in(seed_file);
    std::stringstream ss;
    ss << in.rdbuf();
    auto seed = nlohmann::json::parse(ss.str(), nullptr, false);
    if (!in || seed.is_discarded()) {
      std::cerr << "vestak-standin: reading seed \"" << seed_file << "\" failed\n";
      return 1;
    }
    if (auto err = server.Seed(seed)) {
      std::cerr << "vestak-standin: " << err.Message() << "\n";
      return 1;
    }
  }
  nlohmann::json state = {{"host", server.host()},       {"port", server.port()},
                          {"ca_file", server.ca_file()}, {"api_root", server.api_root()},
                          {"remote_url", server.remote_url()}, {"owner", options.owner},
                          {"repo", options.repo},        {"login", options.login},
                          {"pid", int(getpid())}};
  if (!state_file.empty() && !writeAtomically(state_file, state.dump() + "\n")) {
    std::cerr << "vestak-standin: writing state file \"" << state_file << "\" failed\n";
    return 1;
  }
  std::cout << state.dump() << std::endl;

  signal(SIGTERM, onSignal);
  signal(SIGINT, onSignal);
  auto start = std::chrono::steady_clock::now();
  while (!stop_requested) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (exit_after > 0 &&
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= exit_after) {
      break;
    }
  }
  server.Stop();
  auto violations = server.Violations();
  if (!state_file.empty()) std::remove(state_file.c_str());
  return violations.empty() ? 0 : 3;
}
