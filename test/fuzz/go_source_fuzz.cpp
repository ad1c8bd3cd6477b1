// A Go source file as release discovery reads it: its syntax and its
// build constraints for the four release targets.
#include "internal/goproject/build_constraints.hpp"
#include "internal/goproject/go_source.hpp"
#include "test/fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vestak;
  std::string_view input = fuzz::text(data, size);
  (void)goproject::parseGoSource(input);
  Result<goproject::Constraint> c = goproject::Constraint::FromSource(input);
  if (c.ok()) {
    for (const goproject::BuildTarget& t : goproject::BuildTarget::releaseTargets()) (void)c->matches(t);
  }
  return 0;
}
