// The ruleset list and the owned ruleset's answer, then the body a write
// of what was read would send.
#include "internal/gh/ruleset.hpp"
#include "test/fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vestak;
  fuzz::InputClient client(fuzz::text(data, size));
  Result<gh::OwnedRuleset> read = gh::ReadVestakRuleset(client, "octo", "hello");
  if (read.ok() && read->settings) (void)gh::rulesetBody(*read->settings);
  return 0;
}
