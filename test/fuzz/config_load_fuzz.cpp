// `.vestak.yml` from bytes to a validated configuration; a configuration
// that loads is written in its fixed layout and must load again.
#include "internal/config/load.hpp"
#include "internal/config/writer.hpp"
#include "test/fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vestak;
  Result<config::Config> cfg = config::parseAndValidate(fuzz::text(data, size), "config");
  if (!cfg.ok()) return 0;
  Result<std::string> written = config::RenderConfig(*cfg, "2026-01-01", "Fitted");
  if (!written.ok()) return 0;
  Result<config::Config> again = config::parseAndValidate(*written, "config");
  fuzz::require(again.ok(), "a written configuration loads again");
  return 0;
}
