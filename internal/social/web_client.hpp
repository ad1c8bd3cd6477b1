#pragma once
// The plain web client of the live figures: GET requests to public pages
// and community services, without any credentials, with a time limit, a
// cap on the body and (when asked) redirects followed.

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "internal/platform/error.hpp"

namespace vestak::social {

struct webResponse {
  int status = 0;
  std::string finalURL;  ///< the address of the last request, after redirects
  std::string body;      ///< at most the cap; longer bodies are cut
  bool truncated = false;
};

class webClient {
 public:
  virtual ~webClient() = default;
  /// GETs `url` (http or https only) with the headers and "User-Agent"
  /// "vestak"; a transport failure is an error, any status an answer.
  virtual Result<webResponse> Get(std::string_view url, const std::map<std::string, std::string>& headers,
                                  std::chrono::milliseconds timeout, size_t maxBytes) = 0;
};

/// The curl client; `limit` caps every request's time.
std::shared_ptr<webClient> NewWebClient(std::chrono::milliseconds limit);

}  // namespace vestak::social
