// The marker regions of a Pages index.html: navigation, footer and licence.
#include "internal/model/settings.hpp"
#include "internal/pages/pages_regions.hpp"
#include "test/fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vestak;
  std::string_view input = fuzz::text(data, size);
  model::RepositorySettings repository;
  // Homepage, URL and licence stay fixed, so the page text is all that varies between inputs. The
  // results are dropped: a wrong replacement goes unnoticed here, while a crash ends the run.
  repository.Homepage = "https://example.org/";
  const std::string url = "https://github.com/octo/hello";
  (void)pages::replacePagesNavigation(input, &repository, url);
  (void)pages::replacePagesLicense(input, "MIT", url);
  (void)pages::hasPagesRepositoryLinks(input);
  return 0;
}
