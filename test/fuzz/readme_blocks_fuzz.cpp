// The marked social blocks of a README.md: every block filled, then filled
// again with the same bodies, which must change nothing.
#include "internal/social/readme_blocks.hpp"
#include "test/fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vestak;
  social::readmeBlockTable blocks;
  for (const std::string& name : social::readmeBlockNames()) {
    blocks[name] = name == "demo" ? "" : social::FormatPicture("dark/" + name + ".svg", "light/" + name + ".svg", name);
  }
  Result<social::readmeUpdate> once = social::UpdateReadmeMarkers(fuzz::text(data, size), blocks);
  if (!once.ok()) return 0;
  Result<social::readmeUpdate> twice = social::UpdateReadmeMarkers(once->text, blocks);
  fuzz::require(twice.ok(), "an updated README updates again");
  fuzz::require(!twice->changed && twice->text == once->text, "a second update changes nothing");
  return 0;
}
