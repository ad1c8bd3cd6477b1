/*
 * Terminates TLS on a loopback port with a certificate of its own and relays HTTP/1.1 messages to
 * a server on another loopback port. Start builds both TLS contexts and the listening socket, then
 * an accepting thread hands each connection to a thread of its own in Serve. Serve opens a
 * separate upstream connection and takes strict turns: read a request, record its first line, ask
 * the rule, then answer, drop or pass on. Connection threads share the line list under the mutex
 * and the atomic drop count; the rule runs outside that lock, so overlapping connections can call
 * it at the same time.
 */
#include "test/support/hostile_proxy.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vestak::testsupport {

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Buffered reading of HTTP/1.1 messages from one TLS side.
class Side {
 public:
  explicit Side(SSL* ssl) : ssl_(ssl) {}
  // The head (through the blank line) and the body of the next message;
  // false when the peer closed. Bodies are framed by Content-Length only,
  // which is all the stand-in and vestak use.
  bool ReadMessage(std::string& head, std::string& body) {
    size_t end;
    while ((end = buf_.find("\r\n\r\n")) == std::string::npos) {
      if (!Fill()) return false;
    }
    // The blank line stays in the head (the 4 is its "\r\n\r\n"), so head + body can be sent on
    // byte for byte.
    head = buf_.substr(0, end + 4);
    buf_.erase(0, end + 4);
    size_t length = 0;
    std::string lower = Lower(head);
    // The leading "\r\n" ties the match to the start of a header line; the whole pattern is 17
    // characters, so stoul starts right after the colon. Without the header the length stays 0 and
    // the body is empty.
    if (size_t at = lower.find("\r\ncontent-length:"); at != std::string::npos) {
      length = std::stoul(lower.substr(at + 17));
    }
    while (buf_.size() < length) {
      if (!Fill()) return false;
    }
    body = buf_.substr(0, length);
    // Bytes past this body stay buffered as the start of the next message on a kept connection.
    buf_.erase(0, length);
    return true;
  }
  bool Write(const std::string& data) { return SSL_write(ssl_, data.data(), int(data.size())) == int(data.size()); }

 private:
  bool Fill() {
    char chunk[16384];
    int n = SSL_read(ssl_, chunk, sizeof chunk);
    if (n <= 0) return false;
    buf_.append(chunk, size_t(n));
    return true;
  }
  SSL* ssl_;
  std::string buf_;
};

}  // namespace

HostileProxy::HostileProxy(int upstreamPort, std::function<ProxyAction(const std::string&)> rule)
    : upstream_(upstreamPort), rule_(std::move(rule)) {}

HostileProxy::~HostileProxy() {
  // Shutting the socket down wakes the blocked accept4, which ends the acceptor. It alone adds to
  // conns_, so the connection threads are joined after it, and each ends only once its connection
  // does.
  if (listen_ >= 0) ::shutdown(listen_, SHUT_RDWR);
  if (acceptor_.joinable()) acceptor_.join();
  for (auto& t : conns_) t.join();
  if (listen_ >= 0) ::close(listen_);
  if (server_) SSL_CTX_free(server_);
  if (client_) SSL_CTX_free(client_);
}

::testing::AssertionResult HostileProxy::Start(const std::string& caFile) {
  auto certs = standin::Certificates::Make();
  if (!certs.ok()) return ::testing::AssertionFailure() << certs.error().Message();
  certs_ = std::move(*certs);
  if (Error err = certs_.WriteCA(caFile)) return ::testing::AssertionFailure() << err.Message();
  server_ = SSL_CTX_new(TLS_server_method());
  client_ = SSL_CTX_new(TLS_client_method());
  SSL_CTX_use_certificate(server_, certs_.server_cert());
  SSL_CTX_use_PrivateKey(server_, certs_.server_key());
  SSL_CTX_set_verify(client_, SSL_VERIFY_NONE, nullptr);
  listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_, 16) != 0) {
    return ::testing::AssertionFailure() << "cannot listen on loopback";
  }
  // The port was left 0 for the kernel to choose, so it has to be read back before host() can name
  // it.
  socklen_t len = sizeof addr;
  ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] {
    for (;;) {
      int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) return;
      conns_.emplace_back([this, fd] { Serve(fd); });
    }
  });
  return ::testing::AssertionSuccess();
}

std::string HostileProxy::host() const { return "127.0.0.1:" + std::to_string(port_); }

std::vector<std::string> HostileProxy::Lines() const {
  std::lock_guard<std::mutex> lock(mu_);
  return lines_;
}

int HostileProxy::Connect() const {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(uint16_t(upstream_));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void HostileProxy::Serve(int fd) {
  SSL* in = SSL_new(server_);
  SSL_set_fd(in, fd);
  int upFd = Connect();
  SSL* up = SSL_new(client_);
  if (upFd >= 0) SSL_set_fd(up, upFd);
  if (upFd >= 0 && SSL_accept(in) == 1 && SSL_connect(up) == 1) {
    Side vestak(in), standin(up);
    std::string head, body, answerHead, answerBody;
    while (vestak.ReadMessage(head, body)) {
      std::string line = head.substr(0, head.find("\r\n"));
      {
        std::lock_guard<std::mutex> lock(mu_);
        // Recorded before the rule is asked, so requests it answers or drops are listed too.
        lines_.push_back(line);
      }
      ProxyAction action = rule_ ? rule_(line) : ProxyAction{};
      if (action.answer) {
        if (!vestak.Write(*action.answer)) break;
        // The upstream never sees this request, and the connection stays open for the next one.
        continue;
      }
      if (!standin.Write(head + body) || !standin.ReadMessage(answerHead, answerBody)) break;
      if (action.dropAfterPassing) {
        // The request was read and carried out: its answer never comes.
        dropped_++;
        break;
      }
      if (!vestak.Write(answerHead + answerBody)) break;
    }
  }
  // SSL_set_fd leaves the descriptors with the caller, so freeing the SSL objects does not close
  // the sockets.
  SSL_free(up);
  SSL_free(in);
  if (upFd >= 0) ::close(upFd);
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

}  // namespace vestak::testsupport
