// libcrypto is loaded when a digest is first taken, not when the program
// starts: binding it took a third of the start-up of every command, and a
// copy linked into the program would sit beside the one the HTTPS library
// loads for itself, which a run that talks to GitHub then carries twice.
//
// The few libcrypto functions vestak calls are defined here under their
// own names and forward to the library opened with dlopen; the program
// does not export them. libcrypto is as much a part of the installation
// as the libraries the dynamic loader maps at start: when it cannot be
// loaded, the program stops as the loader would, rather than go on with a
// digest it could not take.

#include <dlfcn.h>

#include <mutex>

#include <openssl/evp.h>
#include <openssl/sha.h>

#include "internal/platform/shared_library.hpp"

namespace {

struct CryptoFunctions {
  decltype(&::EVP_MD_CTX_new) md_ctx_new = nullptr;
  decltype(&::EVP_MD_CTX_free) md_ctx_free = nullptr;
  decltype(&::EVP_DigestInit_ex) digest_init = nullptr;
  decltype(&::EVP_DigestUpdate) digest_update = nullptr;
  decltype(&::EVP_DigestFinal_ex) digest_final = nullptr;
  decltype(&::EVP_sha1) sha1 = nullptr;
  decltype(&::EVP_sha256) sha256 = nullptr;
  decltype(&::EVP_EncodeBlock) encode_block = nullptr;
  decltype(&::SHA256) sha256_oneshot = nullptr;
};

using vestak::platform::ResolveSymbol;

[[noreturn]] void unavailable(const char* why) {
  vestak::platform::ExitLibraryUnavailable(why ? why : "libcrypto.so.3");
}

const CryptoFunctions& crypto() {
  static CryptoFunctions fns;
  static std::once_flag once;
  std::call_once(once, [] {
    void* lib = ::dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!lib) unavailable(::dlerror());
    CryptoFunctions f;
    bool ok = ResolveSymbol(lib, "EVP_MD_CTX_new", f.md_ctx_new) &&
              ResolveSymbol(lib, "EVP_MD_CTX_free", f.md_ctx_free) &&
              ResolveSymbol(lib, "EVP_DigestInit_ex", f.digest_init) &&
              ResolveSymbol(lib, "EVP_DigestUpdate", f.digest_update) &&
              ResolveSymbol(lib, "EVP_DigestFinal_ex", f.digest_final) && ResolveSymbol(lib, "EVP_sha1", f.sha1) &&
              ResolveSymbol(lib, "EVP_sha256", f.sha256) && ResolveSymbol(lib, "EVP_EncodeBlock", f.encode_block) &&
              ResolveSymbol(lib, "SHA256", f.sha256_oneshot);
    if (!ok) unavailable("libcrypto.so.3: a digest function is missing");
    fns = f;
  });
  return fns;
}

}  // namespace

extern "C" {

EVP_MD_CTX* EVP_MD_CTX_new(void) { return crypto().md_ctx_new(); }

void EVP_MD_CTX_free(EVP_MD_CTX* ctx) {
  if (ctx) crypto().md_ctx_free(ctx);
}

int EVP_DigestInit_ex(EVP_MD_CTX* ctx, const EVP_MD* type, ENGINE* impl) { return crypto().digest_init(ctx, type, impl); }

int EVP_DigestUpdate(EVP_MD_CTX* ctx, const void* data, size_t count) {
  return crypto().digest_update(ctx, data, count);
}

int EVP_DigestFinal_ex(EVP_MD_CTX* ctx, unsigned char* md, unsigned int* size) {
  return crypto().digest_final(ctx, md, size);
}

const EVP_MD* EVP_sha1(void) { return crypto().sha1(); }

const EVP_MD* EVP_sha256(void) { return crypto().sha256(); }

int EVP_EncodeBlock(unsigned char* out, const unsigned char* in, int n) { return crypto().encode_block(out, in, n); }

unsigned char* SHA256(const unsigned char* data, size_t count, unsigned char* md) {
  return crypto().sha256_oneshot(data, count, md);
}

}  // extern "C"
