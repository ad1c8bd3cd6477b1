// The wiki import journal a resumed import reads back; one that reads must
// survive its own encoding unchanged.
#include "internal/wiki/import.hpp"
#include "test/fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vestak;
  Result<wiki::wikiImportPlan> plan = wiki::decodeWikiJournal(fuzz::text(data, size));
  if (!plan.ok()) return 0;
  Result<wiki::wikiImportPlan> again = wiki::decodeWikiJournal(wiki::encodeWikiJournal(*plan));
  fuzz::require(again.ok(), "an encoded journal decodes");
  fuzz::require(wiki::sameWikiJournal(*plan, *again), "a journal survives its encoding");
  return 0;
}
