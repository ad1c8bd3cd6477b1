// One //go:build expression, and the input as a file name.
#include "internal/goproject/build_constraints.hpp"
#include "test/fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vestak;
  std::string_view input = fuzz::text(data, size);
  Result<goproject::Constraint> c = goproject::Constraint::ParseExpression(input);
  for (const goproject::BuildTarget& t : goproject::BuildTarget::releaseTargets()) {
    // A failed parse skips only the matching; the file name check needs no constraint, so input
    // that is no valid expression still exercises it for each target.
    if (c.ok()) (void)c->matches(t);
    (void)goproject::matchFileName(input, t);
  }
  return 0;
}
