/*
 * Performs GET requests through one HTTP connection held by the client and turns each answer into
 * a webResponse. A transport failure becomes an error that names the address, while an HTTP error
 * status such as 404 is returned as an ordinary answer for the caller to judge.
 */
#include "internal/social/web_client.hpp"

#include <algorithm>

#include "internal/gh/http_transport.hpp"

namespace vestak::social {

namespace {

class curlWebClient : public webClient {
 public:
  explicit curlWebClient(std::chrono::milliseconds limit) : limit_(limit) {}

  Result<webResponse> Get(std::string_view url, const std::map<std::string, std::string>& headers,
                          std::chrono::milliseconds timeout, size_t maxBytes) override {
    std::string u(url);
    if (!conn_.ok()) return Error::New("starting a web request failed");
    gh::HTTPRequest request;
    request.url = u;
    request.headers.push_back("User-Agent: vestak");
    for (const auto& [k, v] : headers) request.headers.push_back(k + ": " + v);
    // The shorter of the two limits wins: a 30 s timeout under a 10 s client limit gives 10 s.
    request.timeout = std::min(timeout, limit_);
    request.maxBody = maxBytes;
    // An oversized body is cut at maxBytes and flagged as truncated instead of failing the
    // request.
    request.cutBody = true;
    request.followRedirects = 5;
    request.protocols = "https,http";
    gh::HTTPAnswer answer;
    if (auto failure = conn_.Perform(request, answer)) return Error::New("GET " + u + ": " + failure->detail);
    webResponse out;
    out.status = answer.status;
    out.finalURL = answer.url;
    out.body = std::move(answer.body);
    out.truncated = answer.truncated;
    return out;
  }

 private:
  std::chrono::milliseconds limit_;
  gh::HTTPConnection conn_;
};

}  // namespace

std::shared_ptr<webClient> NewWebClient(std::chrono::milliseconds limit) {
  return std::make_shared<curlWebClient>(limit);
}

}  // namespace vestak::social
