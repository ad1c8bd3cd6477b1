/*
 * Turns kernel randomness into byte strings and into names for temporary files. The names draw
 * through RandomBase32, which like RandomHex draws through RandomBytes, and a failed draw is
 * handed up unchanged. RandomName and IsRandomName share one suffix length, so a name from the
 * first passes the second for the same prefix.
 */
#include "internal/platform/random.hpp"

#include <sys/random.h>

#include <cerrno>

#include "internal/platform/rootfs.hpp"

namespace vestak::platform {

namespace {
constexpr size_t kTempRandomLength = 26;
}

Result<std::string> RandomBytes(size_t n) {
  std::string out(n, '\0');
  size_t got = 0;
  while (got < n) {
    // The kernel may return fewer bytes than asked for, so each pass fills what is left from got
    // onward.
    ssize_t r = ::getrandom(out.data() + got, n - got, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      return Error::New("getrandom: " + ErrnoText(errno));
    }
    got += static_cast<size_t>(r);
  }
  return out;
}

Result<std::string> RandomBase32(size_t n) {
  auto bytes = RandomBytes(n);
  if (!bytes.ok()) return bytes.error();
  std::string out(n, '\0');
  // 256 is a multiple of 32, so the modulo favours no letter: byte 71 gives index 7, 'H'.
  for (size_t i = 0; i < n; ++i) out[i] = kBase32Alphabet[static_cast<unsigned char>((*bytes)[i]) % 32];
  return out;
}

Result<std::string> RandomHex(size_t nbytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  auto bytes = RandomBytes(nbytes);
  if (!bytes.ok()) return bytes.error();
  std::string out;
  out.reserve(nbytes * 2);
  for (unsigned char c : *bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 0xf];
  }
  return out;
}

Result<std::string> TempSiblingName(std::string_view path, std::string_view infix) {
  auto r = RandomBase32(kTempRandomLength);
  if (!r.ok()) return r.error();
  std::string out(path);
  out += infix;
  out += *r;
  return out;
}

Result<std::string> RandomName(std::string_view prefix) {
  auto r = RandomBase32(kTempRandomLength);
  if (!r.ok()) return r.error();
  return std::string(prefix) + *r;
}

bool IsRandomName(std::string_view name, std::string_view prefix) {
  return name.size() == prefix.size() + kTempRandomLength && name.starts_with(prefix) &&
         name.substr(prefix.size()).find_first_not_of(kBase32Alphabet) == std::string_view::npos;
}

Result<std::string> TempNameBeside(std::string_view path, std::string_view prefix) {
  auto r = RandomName(prefix);
  if (!r.ok()) return r.error();
  std::string out;
  size_t slash = path.rfind('/');
  // The slash is kept: "wiki/Home.md" gives "wiki/", while "Home.md" leaves out empty.
  if (slash != std::string_view::npos) out.assign(path.substr(0, slash + 1));
  out += *r;
  return out;
}

}  // namespace vestak::platform
