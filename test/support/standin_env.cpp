#include "test/support/standin_env.hpp"

#include <algorithm>

#include "test/support/process_helpers.hpp"

namespace vestak::testsupport {

std::vector<std::string> StandinUserEnv(const standin::Standin& server, const TempDir& home,
                                        const std::vector<std::string>& extra, const std::vector<std::string>& drop) {
  const std::vector<std::string> user = {
      "HOME=" + home.path(),
      "GH_CONFIG_DIR=" + home.Join("gh"),
      "GH_HOST=" + server.host(),
      "GH_ENTERPRISE_TOKEN=" + server.options().token,
      "SSL_CERT_FILE=" + server.ca_file(),
      "TERM=dumb",
  };
  std::vector<std::string> vars;
  for (const auto& v : user) {
    // The "=" makes the whole name match: dropping "GH" leaves GH_HOST in place.
    bool dropped = std::any_of(drop.begin(), drop.end(), [&](const std::string& d) { return v.rfind(d + "=", 0) == 0; });
    if (!dropped) vars.push_back(v);
  }
  // Added after the filter, so a variable can be dropped above and given another value here.
  vars.insert(vars.end(), extra.begin(), extra.end());
  return MinimalEnv(vars);
}

}  // namespace vestak::testsupport
