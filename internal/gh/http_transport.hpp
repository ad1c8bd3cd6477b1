#pragma once
// The one HTTPS transport of the program: a libcurl handle kept for the
// life of a connection object, the run's trust settings read once when it
// is made, and one option set-up for every request. What differs between
// its users (the body cap and what happens past it, redirects, the
// schemes allowed) is a parameter of the request.
//
// A request that changes state (anything but GET and HEAD) always goes out
// on a fresh connection: libcurl resends a request on a new connection
// when a reused one turns out dead, and a write GitHub has already read
// must never arrive twice. Such a request is sent once; a dropped
// connection is the request's transport failure.

#include <chrono>
#include <cstddef>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "internal/gh/client.hpp"

namespace vestak::gh {

/// The certificate authorities the run trusts: SSL_CERT_FILE and
/// SSL_CERT_DIR when set, else the library's defaults.
struct TrustSettings {
  std::string caFile;
  std::string caDir;
  static TrustSettings FromEnvironment();
};

struct HTTPRequest {
  std::string method = "GET";  ///< any letter case
  std::string url;
  std::optional<std::string> body;
  /// Request header lines ("Name: value", or "Name:" to drop a default).
  std::vector<std::string> headers;
  std::chrono::milliseconds timeout{30000};
  /// At most this many bytes of answer body.
  size_t maxBody = 64u << 20;
  /// Past the cap: true keeps the first maxBody bytes and ends the answer
  /// there; false fails the request.
  bool cutBody = false;
  /// Redirects followed by the transport (to any host, at most this many);
  /// 0 returns every answer as it came.
  int followRedirects = 0;
  /// The schemes allowed, also for redirects ("https" or "https,http").
  std::string protocols = "https";
};

struct HTTPAnswer {
  int status = 0;
  std::string statusLine;  ///< "404 Not Found"
  HeaderMap headers;
  std::string body;
  std::string url;  ///< the address of the last request (after redirects)
  bool truncated = false;
};

/// A request that got no complete answer.
struct HTTPFailure {
  std::string detail;  ///< the library's own words
  bool timedOut = false;
  bool tls = false;
  bool tooLarge = false;  ///< the body passed its cap (and cutting was off)
};

class HTTPConnection {
 public:
  HTTPConnection();
  ~HTTPConnection();
  HTTPConnection(const HTTPConnection&) = delete;
  HTTPConnection& operator=(const HTTPConnection&) = delete;

  /// False when the library could not be loaded or started.
  bool ok() const { return handle_ != nullptr; }

  /// Sends the request once and reads its answer, whatever its status.
  /// Serialised: one request at a time per connection.
  std::optional<HTTPFailure> Perform(const HTTPRequest& request, HTTPAnswer& answer);

 private:
  void* handle_ = nullptr;
  std::mutex mu_;
  TrustSettings trust_;
};

/// Loads the HTTPS library and lets it set up TLS beside the caller, so
/// that a command's first request does not wait for them after its local
/// work (git, the configuration). The destructor waits for the loading,
/// so nothing of it outlives the command.
class TransportWarmup {
 public:
  TransportWarmup();
  ~TransportWarmup();
  TransportWarmup(const TransportWarmup&) = delete;
  TransportWarmup& operator=(const TransportWarmup&) = delete;

 private:
  std::future<void> done_;
};

}  // namespace vestak::gh
