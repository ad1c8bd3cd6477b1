/*
 * Succeeds with an empty optional, meaning no licence row, whatever the arguments; the project
 * directory, the client and the warnings writer are left untouched.
 */
#include "internal/alter/licence.hpp"

namespace vestak::alter {

Result<std::optional<SwatchResult>> ProcessLicence(const config::Config* cfg, const std::string& projectDir,
                                                   ApplyMode mode, gh::RESTClient* client,
                                                   platform::Writer* warnings) {
  (void)cfg;
  (void)projectDir;
  (void)mode;
  (void)client;
  (void)warnings;
  return std::optional<SwatchResult>();
}

}  // namespace vestak::alter
