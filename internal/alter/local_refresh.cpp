#include "internal/alter/local_refresh.hpp"

#include <set>

#include "internal/alter/config_repair.hpp"
#include "internal/platform/quote.hpp"

namespace vestak::alter {

namespace {

bool supportedLocalPath(const std::string& path) {
  return path == ".github/dependabot.yml" || path == "just/vestak.just" || path == "nix/hooks/go.nix";
}

Error unsupported(const std::string& path) {
  return Error::New("path " + platform::Quote(path) + " is not supported by local-only alteration");
}

}  // namespace

LocalRefreshResult ApplyLocal(const config::Config* cfg, const std::string& projectDir,
                              const std::vector<std::string>& paths) {
  (void)projectDir;
  if (!cfg || paths.empty()) {
    return {{}, Error::New("local-only alteration requires a config and at least one path")};
  }
  if (Error err = validateConfig(*cfg)) return {{}, err};
  std::set<std::string> seen;
  for (const std::string& path : paths) {
    if (!supportedLocalPath(path)) return {{}, unsupported(path)};
    if (!seen.insert(path).second) {
      return {{}, Error::New("duplicate local-only path " + platform::Quote(path))};
    }
  }
  // The refresh of the owned files themselves is not part of this build:
  // every path is refused until it is.
  return {{}, unsupported(paths.front())};
}

}  // namespace vestak::alter
