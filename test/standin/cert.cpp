/*
 * Builds a short certificate chain with OpenSSL: a self-signed CA and a server certificate signed
 * by it. newCert fills in what both certificates share; Make then sets the issuer, adds the
 * extensions and signs last, because the signature covers everything before it. A Certificates
 * value owns the four OpenSSL objects, and only the CA certificate is exported as text, for
 * clients that have to verify the server.
 */
#include "test/standin/cert.hpp"

#include <fstream>

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

namespace vestak::standin {

namespace {

// Takes the oldest entry off the thread's OpenSSL error queue; when the queue is empty the text is
// `what` alone.
std::string opensslError(const char* what) {
  unsigned long code = ERR_get_error();
  char buf[256] = {0};
  if (code) ERR_error_string_n(code, buf, sizeof buf);
  return std::string(what) + (code ? std::string(": ") + buf : std::string());
}

bool addExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  // X509_add_ext stores a copy, so `ext` is freed here whether or not that worked.
  bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

// Returns an unsigned certificate that the caller owns, without an issuer, or null when it cannot
// be allocated.
X509* newCert(EVP_PKEY* key, const char* common_name) {
  X509* cert = X509_new();
  if (!cert) return nullptr;
  // X.509 versions count from zero: 2 means version 3, which extensions require.
  X509_set_version(cert, 2);
  unsigned char serial[16];
  RAND_bytes(serial, sizeof serial);
  // With the top bit clear, the serial's DER form needs no leading zero byte and stays within 16
  // bytes.
  serial[0] &= 0x7f;
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
  BN_free(bn);
  // Validity starts an hour ago, so a verifier whose clock lags a little still accepts the
  // certificate.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 7L * 24 * 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("vestak tests"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  return cert;
}

}  // namespace

Certificates::~Certificates() { reset(); }

Certificates::Certificates(Certificates&& o) noexcept { *this = std::move(o); }

Certificates& Certificates::operator=(Certificates&& o) noexcept {
  if (this != &o) {
    // Freeing and nulling the old objects first means the swaps leave `o` with nulls, so nothing
    // is freed twice.
    reset();
    std::swap(ca_cert_, o.ca_cert_);
    std::swap(ca_key_, o.ca_key_);
    std::swap(server_cert_, o.server_cert_);
    std::swap(server_key_, o.server_key_);
  }
  return *this;
}

// The OpenSSL free functions accept null, so this also works on an empty or half-built value.
void Certificates::reset() {
  X509_free(ca_cert_);
  EVP_PKEY_free(ca_key_);
  X509_free(server_cert_);
  EVP_PKEY_free(server_key_);
  ca_cert_ = server_cert_ = nullptr;
  ca_key_ = server_key_ = nullptr;
}

Result<Certificates> Certificates::Make() {
  // Each early return below destroys `c`, which frees whatever was made so far.
  Certificates c;
  c.ca_key_ = EVP_EC_gen("P-256");
  c.server_key_ = EVP_EC_gen("P-256");
  if (!c.ca_key_ || !c.server_key_) return Error::New(opensslError("generating keys"));

  c.ca_cert_ = newCert(c.ca_key_, "vestak stand-in CA");
  if (!c.ca_cert_) return Error::New(opensslError("creating the CA certificate"));
  X509_set_issuer_name(c.ca_cert_, X509_get_subject_name(c.ca_cert_));
  // `pathlen:0` lets this CA sign end certificates but no further CA. The subject key identifier
  // must be here before the server certificate is built, whose authority key identifier is copied
  // from it.
  if (!addExtension(c.ca_cert_, c.ca_cert_, NID_basic_constraints, "critical,CA:TRUE,pathlen:0") ||
      !addExtension(c.ca_cert_, c.ca_cert_, NID_key_usage, "critical,keyCertSign,cRLSign") ||
      !addExtension(c.ca_cert_, c.ca_cert_, NID_subject_key_identifier, "hash") ||
      X509_sign(c.ca_cert_, c.ca_key_, EVP_sha256()) == 0) {
    return Error::New(opensslError("signing the CA certificate"));
  }

  c.server_cert_ = newCert(c.server_key_, "127.0.0.1");
  if (!c.server_cert_) return Error::New(opensslError("creating the server certificate"));
  X509_set_issuer_name(c.server_cert_, X509_get_subject_name(c.ca_cert_));
  if (!addExtension(c.server_cert_, c.ca_cert_, NID_basic_constraints, "critical,CA:FALSE") ||
      !addExtension(c.server_cert_, c.ca_cert_, NID_key_usage, "critical,digitalSignature") ||
      !addExtension(c.server_cert_, c.ca_cert_, NID_ext_key_usage, "serverAuth") ||
      !addExtension(c.server_cert_, c.ca_cert_, NID_subject_key_identifier, "hash") ||
      !addExtension(c.server_cert_, c.ca_cert_, NID_authority_key_identifier, "keyid:always") ||
      !addExtension(c.server_cert_, c.ca_cert_, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") ||
      X509_sign(c.server_cert_, c.ca_key_, EVP_sha256()) == 0) {
    return Error::New(opensslError("signing the server certificate"));
  }
  return c;
}

std::string Certificates::CAPem() const {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, ca_cert_);
  char* data = nullptr;
  long n = BIO_get_mem_data(bio, &data);
  // The bytes belong to the BIO, so they are copied before it is freed.
  std::string pem(data, size_t(n));
  BIO_free(bio);
  return pem;
}

Error Certificates::WriteCA(const std::string& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << CAPem();
  out.close();
  // Testing after the close also catches a failure to flush buffered bytes.
  if (!out) return Error::New("writing CA certificate \"" + path + "\"");
  return Error();
}

}  // namespace vestak::standin
