// libcurl is loaded when the first HTTPS client starts, not when the
// program starts: it brings some thirty shared libraries with it, and
// loading them took most of the start-up time of every command, even of
// `--version` and `--help`, which never talk to a server.
//
// The libcurl functions vestak calls are defined here under their own
// names and forward to the library opened with dlopen. The program does
// not export them, so the library's own calls never land here. libcurl
// (with the libraries it brings) is as much a part of the installation as
// the libraries the dynamic loader maps at start: when it cannot be
// loaded, the program stops as the loader would, naming the library that
// failed, rather than report a transport that never started.

#include <dlfcn.h>

#include <cstdarg>
#include <mutex>

#include <curl/curl.h>

#include "internal/platform/shared_library.hpp"

// curl.h may wrap these in type-checking macros.
#undef curl_easy_setopt
#undef curl_easy_getinfo

namespace {

struct CurlFunctions {
  decltype(&::curl_global_init) global_init = nullptr;
  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&::curl_easy_reset) easy_reset = nullptr;
  decltype(&::curl_easy_perform) easy_perform = nullptr;
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&::curl_easy_strerror) easy_strerror = nullptr;
  decltype(&::curl_slist_append) slist_append = nullptr;
  decltype(&::curl_slist_free_all) slist_free_all = nullptr;
  decltype(&::curl_free) free = nullptr;
  decltype(&::curl_url) url = nullptr;
  decltype(&::curl_url_cleanup) url_cleanup = nullptr;
  decltype(&::curl_url_set) url_set = nullptr;
  decltype(&::curl_url_get) url_get = nullptr;
};

using vestak::platform::ResolveSymbol;

const CurlFunctions& curl() {
  static CurlFunctions fns;
  static std::once_flag once;
  std::call_once(once, [] {
    void* lib = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      const char* why = ::dlerror();
      vestak::platform::ExitLibraryUnavailable(why ? why : "libcurl.so.4");
    }
    CurlFunctions f;
    bool ok = ResolveSymbol(lib, "curl_global_init", f.global_init) &&
              ResolveSymbol(lib, "curl_easy_init", f.easy_init) &&
              ResolveSymbol(lib, "curl_easy_cleanup", f.easy_cleanup) &&
              ResolveSymbol(lib, "curl_easy_reset", f.easy_reset) &&
              ResolveSymbol(lib, "curl_easy_perform", f.easy_perform) &&
              ResolveSymbol(lib, "curl_easy_setopt", f.easy_setopt) &&
              ResolveSymbol(lib, "curl_easy_getinfo", f.easy_getinfo) &&
              ResolveSymbol(lib, "curl_easy_strerror", f.easy_strerror) &&
              ResolveSymbol(lib, "curl_slist_append", f.slist_append) &&
              ResolveSymbol(lib, "curl_slist_free_all", f.slist_free_all) && ResolveSymbol(lib, "curl_free", f.free) &&
              ResolveSymbol(lib, "curl_url", f.url) && ResolveSymbol(lib, "curl_url_cleanup", f.url_cleanup) &&
              ResolveSymbol(lib, "curl_url_set", f.url_set) && ResolveSymbol(lib, "curl_url_get", f.url_get);
    if (!ok) vestak::platform::ExitLibraryUnavailable("libcurl.so.4: a transfer function is missing");
    fns = f;
  });
  return fns;
}

}  // namespace

extern "C" {

CURLcode curl_global_init(long flags) { return curl().global_init(flags); }

CURL* curl_easy_init(void) { return curl().easy_init(); }

void curl_easy_cleanup(CURL* handle) { curl().easy_cleanup(handle); }

void curl_easy_reset(CURL* handle) { curl().easy_reset(handle); }

CURLcode curl_easy_perform(CURL* handle) { return curl().easy_perform(handle); }

// Every option takes one argument whose type follows from the option's
// number range, as in libcurl itself.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
  va_list ap;
  va_start(ap, option);
  CURLcode rc;
  const auto& c = curl();
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    rc = c.easy_setopt(handle, option, va_arg(ap, long));
  } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
    rc = c.easy_setopt(handle, option, va_arg(ap, void*));
  } else if (option < CURLOPTTYPE_OFF_T) {
    using anyFunction = void (*)(void);
    rc = c.easy_setopt(handle, option, va_arg(ap, anyFunction));
  } else if (option < CURLOPTTYPE_BLOB) {
    rc = c.easy_setopt(handle, option, va_arg(ap, curl_off_t));
  } else {
    rc = c.easy_setopt(handle, option, va_arg(ap, void*));
  }
  va_end(ap);
  return rc;
}

CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
  va_list ap;
  va_start(ap, info);
  CURLcode rc = curl().easy_getinfo(handle, info, va_arg(ap, void*));
  va_end(ap);
  return rc;
}

const char* curl_easy_strerror(CURLcode code) { return curl().easy_strerror(code); }

struct curl_slist* curl_slist_append(struct curl_slist* list, const char* text) {
  return curl().slist_append(list, text);
}

void curl_slist_free_all(struct curl_slist* list) {
  if (list) curl().slist_free_all(list);
}

void curl_free(void* p) {
  if (p) curl().free(p);
}

CURLU* curl_url(void) { return curl().url(); }

void curl_url_cleanup(CURLU* handle) {
  if (handle) curl().url_cleanup(handle);
}

CURLUcode curl_url_set(CURLU* handle, CURLUPart part, const char* content, unsigned int flags) {
  if (!handle) return CURLUE_BAD_HANDLE;
  return curl().url_set(handle, part, content, flags);
}

CURLUcode curl_url_get(CURLU* handle, CURLUPart part, char** content, unsigned int flags) {
  if (!handle) return CURLUE_BAD_HANDLE;
  return curl().url_get(handle, part, content, flags);
}

}  // extern "C"
