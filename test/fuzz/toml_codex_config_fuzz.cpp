// A user's `.codex/config.toml` through the managed client inspection and
// the TOML reader under it: the servers it declares or the reason it
// cannot be read, never both.
#include "internal/files/toml_read.hpp"
#include "internal/managed/inspection.hpp"
#include "test/fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vestak;
  std::string_view input = fuzz::text(data, size);
  managed::managedClientInspection client = managed::inspectManagedClient(input, ".codex/config.toml");
  fuzz::require(client.reason.empty() || client.servers.empty(), "a reason comes without servers");
  Result<toml::table> doc = files::readTOMLDocument(input);
  if (doc.ok()) fuzz::require(files::tomlNestingDepth(input) <= files::kTOMLDepthLimit, "a parsed file is within the bound");
  return 0;
}
