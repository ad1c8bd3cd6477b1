#pragma once
// A certificate authority and a server certificate for 127.0.0.1, made
// fresh for every stand-in server, so that no key is ever committed.

#include <string>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include "internal/platform/error.hpp"

namespace vestak::standin {

/// The CA and the server certificate (for IP 127.0.0.1 and "localhost"),
/// freed with the value.
class Certificates {
 public:
  Certificates() = default;
  ~Certificates();
  Certificates(const Certificates&) = delete;
  Certificates& operator=(const Certificates&) = delete;
  Certificates(Certificates&& o) noexcept;
  Certificates& operator=(Certificates&& o) noexcept;

  /// Makes a new CA key and certificate and a server key and certificate
  /// signed by it, valid for a week.
  static Result<Certificates> Make();

  X509* server_cert() const { return server_cert_; }
  EVP_PKEY* server_key() const { return server_key_; }
  /// The CA certificate in PEM form, for SSL_CERT_FILE.
  std::string CAPem() const;
  /// Writes the CA certificate to `path`.
  Error WriteCA(const std::string& path) const;

 private:
  void reset();
  X509* ca_cert_ = nullptr;
  EVP_PKEY* ca_key_ = nullptr;
  X509* server_cert_ = nullptr;
  EVP_PKEY* server_key_ = nullptr;
};

}  // namespace vestak::standin
