#pragma once
// A small hostile HTTPS server on loopback that stands between vestak and
// the stand-in: it passes every exchange on over kept connections, and
// per request line may answer in the stand-in's place or drop the
// connection once the stand-in has carried a request out.

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include "test/standin/cert.hpp"

namespace vestak::testsupport {

/// What the proxy does with one request.
struct ProxyAction {
  /// Sent back instead of passing the request on (a whole HTTP answer).
  std::optional<std::string> answer;
  /// Passes the request on, then closes the connection unanswered.
  bool dropAfterPassing = false;
};

class HostileProxy {
 public:
  /// `rule` sees each request line ("POST /api/v3/... HTTP/1.1").
  HostileProxy(int upstreamPort, std::function<ProxyAction(const std::string& requestLine)> rule);
  ~HostileProxy();
  HostileProxy(const HostileProxy&) = delete;
  HostileProxy& operator=(const HostileProxy&) = delete;

  /// Makes a CA of its own (written to `caFile`) and starts serving.
  ::testing::AssertionResult Start(const std::string& caFile);
  /// "127.0.0.1:PORT".
  std::string host() const;
  /// How many connections were dropped by the rule.
  int dropped() const { return dropped_; }
  /// Every request line received, in order.
  std::vector<std::string> Lines() const;

 private:
  int Connect() const;
  void Serve(int fd);

  int upstream_;
  std::function<ProxyAction(const std::string&)> rule_;
  standin::Certificates certs_;
  SSL_CTX* server_ = nullptr;
  SSL_CTX* client_ = nullptr;
  int listen_ = -1;
  int port_ = 0;
  std::thread acceptor_;
  std::vector<std::thread> conns_;
  std::atomic<int> dropped_{0};
  mutable std::mutex mu_;
  std::vector<std::string> lines_;
};

}  // namespace vestak::testsupport
