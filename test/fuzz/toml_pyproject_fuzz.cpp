// `pyproject.toml` through the Python policy inspector: the input is the
// project's own `pyproject.toml`; any decision or refusal will do, a crash
// or a hang will not.
#include "internal/inspect/policy.hpp"
#include "test/fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vestak;
  fuzz::writeScratch("pyproject.toml", fuzz::text(data, size));
  for (const char* target : {"ruff.toml", "pyrightconfig.json"}) {
    Result<inspect::PythonPolicy> policy = inspect::InspectPythonPolicy(fuzz::scratchDir(), target);
    if (policy.ok()) fuzz::require(!policy->AdoptionRequired || !policy->Reason.empty(), "adoption has a reason");
  }
  return 0;
}
