#include "internal/social/web_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>

namespace vestak::social {

namespace {

struct sink {
  std::string body;
  size_t max = 0;
  bool truncated = false;
};

size_t onBody(char* data, size_t size, size_t n, void* user) {
  auto* s = static_cast<sink*>(user);
  size_t len = size * n;
  size_t room = s->max > s->body.size() ? s->max - s->body.size() : 0;
  if (len > room) {
    s->body.append(data, room);
    s->truncated = true;
    return 0;  // stop reading: the rest is not wanted
  }
  s->body.append(data, len);
  return len;
}

class curlWebClient : public webClient {
 public:
  explicit curlWebClient(std::chrono::milliseconds limit) : limit_(limit) {}

  Result<webResponse> Get(std::string_view url, const std::map<std::string, std::string>& headers,
                          std::chrono::milliseconds timeout, size_t maxBytes) override {
    CURL* h = curl_easy_init();
    if (!h) return Error::New("starting a web request failed");
    std::string u(url);
    sink s;
    s.max = maxBytes;
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_slist* list = nullptr;
    list = curl_slist_append(list, "User-Agent: vestak");
    for (const auto& [k, v] : headers) list = curl_slist_append(list, (k + ": " + v).c_str());
    long ms = static_cast<long>(std::min(timeout, limit_).count());
    curl_easy_setopt(h, CURLOPT_URL, u.c_str());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https,http");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https,http");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, ms < 1 ? 1L : ms);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &s);
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    if (const char* f = std::getenv("SSL_CERT_FILE"); f && *f) curl_easy_setopt(h, CURLOPT_CAINFO, f);
    if (const char* d = std::getenv("SSL_CERT_DIR"); d && *d) curl_easy_setopt(h, CURLOPT_CAPATH, d);
    CURLcode rc = curl_easy_perform(h);
    webResponse out;
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    char* final = nullptr;
    curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &final);
    out.status = static_cast<int>(status);
    out.finalURL = final ? final : u;
    curl_slist_free_all(list);
    curl_easy_cleanup(h);
    if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && s.truncated)) {
      return Error::New("GET " + u + ": " + (errbuf[0] ? std::string(errbuf) : curl_easy_strerror(rc)));
    }
    out.body = std::move(s.body);
    out.truncated = s.truncated;
    return out;
  }

 private:
  std::chrono::milliseconds limit_;
};

}  // namespace

std::shared_ptr<webClient> NewWebClient(std::chrono::milliseconds limit) {
  return std::make_shared<curlWebClient>(limit);
}

}  // namespace vestak::social
