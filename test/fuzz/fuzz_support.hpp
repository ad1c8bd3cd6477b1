#pragma once
// Helpers of the fuzz targets: the input as text, a REST client that
// answers with the input, and a private scratch directory for readers that
// only read files.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "internal/gh/client.hpp"

namespace vestak::fuzz {

inline std::string_view text(const uint8_t* data, size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

/// The input cut at every line "--page--": the answers of successive
/// requests.
std::vector<std::string> pages(std::string_view input);

/// A REST client whose answers are the input's pages, one per request, as
/// status 200; a raw answer carries a `Link` header with rel="next" while
/// pages remain. Past the last page every request fails. JSON is decoded
/// as the real client decodes it.
class InputClient : public gh::RESTClient {
 public:
  explicit InputClient(std::string_view input) : pages_(pages(input)) {}
  Error Do(std::string_view method, std::string_view path, const std::optional<std::string>& body,
           nlohmann::json* out) override;
  Result<gh::RawResponse> Request(std::string_view method, std::string_view path,
                                  const std::optional<std::string>& body) override;

 private:
  std::vector<std::string> pages_;
  size_t next_ = 0;
};

/// A directory of this process's own below the system temporary
/// directory, made on first use.
const std::string& scratchDir();

/// Replaces `name` in the scratch directory with `content`; its path.
std::string writeScratch(const std::string& name, std::string_view content);

/// Aborts the run (a finding) when `ok` is false.
void require(bool ok, const char* what);

}  // namespace vestak::fuzz
