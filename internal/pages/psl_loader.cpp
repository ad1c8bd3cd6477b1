// libpsl (with the IDN and Unicode libraries it brings) is loaded when a
// Pages domain is first checked, not when the program starts: the three
// cost every command, even `--version`, their mapping and binding, and
// only a run with a custom Pages domain asks for a registrable domain.
//
// The two libpsl functions vestak calls are defined here under their own
// names and forward to the library opened with dlopen; the program does
// not export them. libpsl is as much a part of the installation as the
// libraries the dynamic loader maps at start: when it cannot be loaded,
// the program stops as the loader would, rather than go on without the
// public-suffix check.

#include <dlfcn.h>

#include <mutex>

#include <libpsl.h>

#include "internal/platform/shared_library.hpp"

namespace {

struct PSLFunctions {
  decltype(&::psl_builtin) builtin = nullptr;
  decltype(&::psl_registrable_domain) registrable_domain = nullptr;
};

const PSLFunctions& psl() {
  static PSLFunctions fns;
  static std::once_flag once;
  std::call_once(once, [] {
    void* lib = ::dlopen("libpsl.so.5", RTLD_NOW | RTLD_LOCAL);
    const char* why = lib ? nullptr : ::dlerror();
    PSLFunctions f;
    if (lib) {
      bool ok = vestak::platform::ResolveSymbol(lib, "psl_builtin", f.builtin) &&
                vestak::platform::ResolveSymbol(lib, "psl_registrable_domain", f.registrable_domain);
      if (!ok) why = "libpsl.so.5: a public-suffix function is missing";
    }
    if (why) vestak::platform::ExitLibraryUnavailable(why);
    fns = f;
  });
  return fns;
}

}  // namespace

extern "C" {

const psl_ctx_t* psl_builtin(void) { return psl().builtin(); }

const char* psl_registrable_domain(const psl_ctx_t* psl_ctx, const char* domain) {
  return psl().registrable_domain(psl_ctx, domain);
}

}  // extern "C"
