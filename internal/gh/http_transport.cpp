/*
 * Performs one HTTP request at a time over a libcurl easy handle that an HTTPConnection keeps for
 * its lifetime. Perform resets the handle, sets its options from the request and lets libcurl call
 * onHeader and onBody, which fill the caller's answer through a Sink on Perform's stack. The
 * result is empty on success, or else an HTTPFailure that says whether the cause was a timeout,
 * TLS or an oversized body. An HTTP error status is not a failure here; it is reported in
 * answer.status.
 */
#include "internal/gh/http_transport.hpp"

#include <cstdlib>

#include <curl/curl.h>

#include "internal/platform/beside.hpp"
#include "internal/platform/text.hpp"

namespace vestak::gh {

namespace {

// Shared by the warm-up and each connection: whoever comes second waits in call_once until the
// first has finished.
void curlGlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isTLSFailure(CURLcode code) {
  switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
      return true;
    default:
      return false;
  }
}

// What the callbacks know of the running request. With cut set, an oversized body is shortened and
// accepted; otherwise it sets tooLarge and the request fails.
struct Sink {
  HTTPAnswer* answer;
  size_t max;
  bool cut;
  bool tooLarge = false;
};

size_t onHeader(char* data, size_t size, size_t n, void* user) {
  HTTPAnswer* answer = static_cast<Sink*>(user)->answer;
  std::string_view line(data, size * n);
  line = platform::Trim(line, platform::kHeaderSpace);
  if (line.starts_with("HTTP/")) {
    // A new status line (after a 100 Continue or a redirect) starts over.
    answer->headers = HeaderMap();
    // "HTTP/1.1 200 OK" leaves "200 OK"; a line without a blank leaves an empty status line.
    size_t sp = line.find(' ');
    answer->statusLine = sp == std::string_view::npos ? std::string() : std::string(platform::Trim(line.substr(sp + 1), platform::kHeaderSpace));
  } else if (size_t colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
    answer->headers.Add(std::string(platform::Trim(line.substr(0, colon), platform::kHeaderSpace)), std::string(platform::Trim(line.substr(colon + 1), platform::kHeaderSpace)));
  }
  // Any other count would make libcurl abort the transfer.
  return size * n;
}

size_t onBody(char* data, size_t size, size_t n, void* user) {
  auto* sink = static_cast<Sink*>(user);
  std::string& body = sink->answer->body;
  size_t len = size * n;
  // The comparison keeps the unsigned subtraction from wrapping round. With max 10 and 8 bytes
  // stored, room is 2: a chunk of 2 still fits, a chunk of 3 does not.
  size_t room = sink->max > body.size() ? sink->max - body.size() : 0;
  if (len > room) {
    if (sink->cut) {
      body.append(data, room);
      sink->answer->truncated = true;
    } else {
      sink->tooLarge = true;
    }
    return 0;  // stop reading: the rest is not wanted
  }
  body.append(data, len);
  return len;
}

bool changesState(const std::string& upper) { return upper != "GET" && upper != "HEAD"; }

}  // namespace

TrustSettings TrustSettings::FromEnvironment() {
  TrustSettings t;
  // A variable that is set but empty counts as unset, so libcurl's own default stays in force.
  if (const char* f = std::getenv("SSL_CERT_FILE"); f && *f) t.caFile = f;
  if (const char* d = std::getenv("SSL_CERT_DIR"); d && *d) t.caDir = d;
  return t;
}

TransportWarmup::TransportWarmup() : done_(platform::RunBeside(curlGlobalInit)) {}

// Waits so that the initialisation is not still running once this object is gone.
TransportWarmup::~TransportWarmup() {
  if (done_.valid()) done_.wait();
}

HTTPConnection::HTTPConnection() : trust_(TrustSettings::FromEnvironment()) {
  curlGlobalInit();
  handle_ = curl_easy_init();
}

HTTPConnection::~HTTPConnection() {
  if (handle_) curl_easy_cleanup(static_cast<CURL*>(handle_));
}

std::optional<HTTPFailure> HTTPConnection::Perform(const HTTPRequest& request, HTTPAnswer& answer) {
  // An easy handle must not be used by two threads at once, so requests on one connection run one
  // after another.
  std::lock_guard<std::mutex> lock(mu_);
  CURL* h = static_cast<CURL*>(handle_);
  if (!h) return HTTPFailure{"curl initialisation failed"};
  answer = HTTPAnswer();
  answer.url = request.url;
  // Clears the options of the previous request but keeps open connections for reuse.
  curl_easy_reset(h);
  char errbuf[CURL_ERROR_SIZE] = {0};
  Sink sink{&answer, request.maxBody, request.cutBody};

  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, request.protocols.c_str());
  // Redirects are held to the same protocols as the first request.
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, request.protocols.c_str());
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, request.followRedirects > 0 ? 1L : 0L);
  if (request.followRedirects > 0) curl_easy_setopt(h, CURLOPT_MAXREDIRS, long(request.followRedirects));
  curl_easy_setopt(h, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  long ms = long(request.timeout.count());
  // Zero would mean no time limit to libcurl, so the shortest timeout is 1 ms.
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, ms < 1 ? 1L : ms);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
  if (!trust_.caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, trust_.caFile.c_str());
  if (!trust_.caDir.empty()) curl_easy_setopt(h, CURLOPT_CAPATH, trust_.caDir.c_str());

  std::string upper(request.method);
  for (char& c : upper) c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  // Declared at this level because libcurl does not copy the POSTFIELDS data; it must outlive the
  // perform call.
  const std::string empty;
  if (upper == "GET" && !request.body) {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, upper.c_str());
    const std::string& data = request.body ? *request.body : empty;
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, data.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(data.size()));
  }
  // Sent once: never on a kept connection that may have died meanwhile,
  // from which libcurl would silently send it again.
  if (changesState(upper)) curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);

  curl_slist* list = nullptr;
  for (const std::string& line : request.headers) list = curl_slist_append(list, line.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &onHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &sink);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &onBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);

  CURLcode code = curl_easy_perform(h);
  // Header lines (a token among them) must not linger in the handle.
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
  // Freed only after the transfer and after the handle has let go of it, since libcurl uses the
  // list without copying it.
  curl_slist_free_all(list);
  // errbuf ends with this call, but the handle lives on and would keep pointing to it.
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);

  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  // Stays 0 when no response arrived.
  answer.status = int(status);
  char* effective = nullptr;
  if (request.followRedirects > 0 && curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) {
    // Copied, because the handle owns the string.
    answer.url = effective;
  }
  // onBody stops a cut body by returning 0, which libcurl reports as a write error; with truncated
  // set that is the wanted end, not a failure.
  if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && answer.truncated)) return std::nullopt;
  HTTPFailure failure;
  failure.detail = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(code));
  failure.timedOut = code == CURLE_OPERATION_TIMEDOUT;
  failure.tls = isTLSFailure(code);
  failure.tooLarge = sink.tooLarge;
  return failure;
}

}  // namespace vestak::gh
