// Answers of any nesting through the read-reusing client of a run: the
// reads that keep and hand out decoded answers (repository settings read
// twice, so that the second comes from the cache, Actions permissions,
// the code scanning setup and the owned ruleset). A decoded answer never
// nests deeper than the bound.
#include <vector>

#include "internal/gh/actions.hpp"
#include "internal/gh/code_setups.hpp"
#include "internal/gh/json_decode.hpp"
#include "internal/gh/read_reuse.hpp"
#include "internal/gh/repo_settings.hpp"
#include "internal/gh/ruleset.hpp"
#include "test/fuzz/fuzz_support.hpp"

namespace {

/// The nesting of a value, walked without recursion.
int depthOf(const nlohmann::json& value) {
  int deepest = 0;
  std::vector<std::pair<const nlohmann::json*, int>> stack{{&value, 0}};
  while (!stack.empty()) {
    auto [at, depth] = stack.back();
    stack.pop_back();
    if (!at->is_structured()) continue;
    deepest = std::max(deepest, depth + 1);
    for (const auto& child : *at) stack.emplace_back(&child, depth + 1);
  }
  return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vestak;
  std::string_view input = fuzz::text(data, size);
  for (const std::string& page : fuzz::pages(input)) {
    Result<nlohmann::json> decoded = gh::DecodeJSON(page);
    if (decoded.ok()) fuzz::require(depthOf(*decoded) <= gh::kMaxJSONDepth, "decoded answer deeper than the bound");
  }
  std::shared_ptr<gh::RESTClient> client = gh::NewReadReusingClient(std::make_shared<fuzz::InputClient>(input));
  (void)gh::ReadRepoSettings(*client, "octo", "hello");
  (void)gh::ReadRepoSettings(*client, "octo", "hello");
  (void)gh::ReadActionsPolicy(*client, "octo", "hello", true);
  (void)gh::ReadCodeScanningSetup(*client, "octo", "hello");
  (void)gh::ReadVestakRuleset(*client, "octo", "hello");
  return 0;
}
