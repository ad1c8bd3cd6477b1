/*
 * Checks addresses by cutting them into parts and testing each part by its own grammar, without
 * resolving or contacting anything. A URL loses its fragment first, then its authority is split
 * from the path and handed to validHost, which separates the port from a host name or bracketed
 * IPv6 literal. E-mail domains in brackets and custom domains both go through isIPAddress, the
 * first to require an address and the second to refuse one.
 */
#include "internal/config/web_address.hpp"

#include <arpa/inet.h>

#include <cstring>
#include <string>

#include "internal/config/validate_text.hpp"
#include "internal/platform/utf8.hpp"

namespace vestak::config {
namespace {

bool equalsFoldASCII(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Every "%" is followed by two hexadecimal digits.
bool wellFormedEscapes(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') continue;
    // Both digits must lie inside the text: "%2" has size 2, so i + 2 reaches the end and fails,
    // while "%20" has size 3 and passes.
    if (i + 2 >= s.size() || !isHexDigit(static_cast<unsigned char>(s[i + 1])) ||
        !isHexDigit(static_cast<unsigned char>(s[i + 2]))) {
      return false;
    }
    i += 2;
  }
  return true;
}

bool isIPv6(std::string_view text) {
  // inet_pton needs a terminated string, which a string_view does not promise, hence the copy. It
  // returns 1 only for a well-formed address.
  std::string s(text);
  unsigned char buf[sizeof(struct in6_addr)];
  return inet_pton(AF_INET6, s.c_str(), buf) == 1;
}

bool isIPv4(std::string_view text) {
  std::string s(text);
  unsigned char buf[sizeof(struct in_addr)];
  return inet_pton(AF_INET, s.c_str(), buf) == 1;
}

// A port after the host: empty, or digits only.
bool validOptionalPort(std::string_view port) {
  if (port.empty()) return true;
  if (port[0] != ':') return false;
  for (char c : port.substr(1)) {
    if (!isASCIIDigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Characters a registered host name may hold as they are: unreserved and
// sub-delimiters of the URL syntax, and any non-ASCII byte.
bool hostByte(unsigned char c) {
  if (c >= 0x80) return true;
  if (isASCIIDigit(c) || isASCIILetter(c)) return true;
  // strchr also finds the terminating zero of its list, so a zero byte has to be excluded
  // separately.
  return std::strchr("-._~!$&'()*+,;=", c) != nullptr && c != 0;
}

bool validHostName(std::string_view host) {
  if (host.empty()) return false;
  // hostByte accepts any byte from 0x80 up, so broken UTF-8 must be caught here.
  if (!platform::ValidUTF8(host)) return false;
  for (size_t i = 0; i < host.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(host[i]);
    if (c == '%') {
      if (i + 2 >= host.size() || !isHexDigit(static_cast<unsigned char>(host[i + 1])) ||
          !isHexDigit(static_cast<unsigned char>(host[i + 2]))) {
        return false;
      }
      i += 2;
      continue;
    }
    if (!hostByte(c)) return false;
  }
  return true;
}

bool validHost(std::string_view hostport) {
  if (!hostport.empty() && hostport[0] == '[') {
    size_t close = hostport.find(']');
    if (close == std::string_view::npos) return false;
    // For "[::1]:443" the bracket closes at index 4, so the literal is the 3 bytes "::1" and
    // ":443" is left as the port.
    std::string_view literal = hostport.substr(1, close - 1);
    if (!isIPv6(literal)) return false;
    return validOptionalPort(hostport.substr(close + 1));
  }
  // The last colon starts the port: "example.com:8443" gives the host "example.com". An IPv6
  // address without brackets fails, since "::1" leaves the host ":" and hostByte refuses a colon.
  size_t colon = hostport.rfind(':');
  std::string_view host = hostport;
  if (colon != std::string_view::npos) {
    if (!validOptionalPort(hostport.substr(colon))) return false;
    host = hostport.substr(0, colon);
  }
  return validHostName(host);
}

// atext of an e-mail address: printable ASCII except the specials, and any
// non-ASCII code point.
bool isAtext(char32_t r) {
  if (r >= 0x80) return true;
  if (r < '!' || r > '~') return false;
  return std::strchr("()<>[]:;@\\,\".", static_cast<int>(r)) == nullptr;
}

// One or more atoms of atext separated by single dots.
bool isDotAtom(std::string_view s) {
  if (s.empty() || s.front() == '.' || s.back() == '.') return false;
  bool lastDot = false;
  while (!s.empty()) {
    platform::DecodedRune d = platform::DecodeRune(s);
    if (!d.valid) return false;
    if (d.rune == '.') {
      if (lastDot) return false;
      lastDot = true;
    } else {
      if (!isAtext(d.rune)) return false;
      lastDot = false;
    }
    s.remove_prefix(d.size);
  }
  return true;
}

}  // namespace

bool isIPAddress(std::string_view text) { return isIPv4(text) || isIPv6(text); }

bool isHTTPSURLWithoutCredentials(std::string_view url) {
  // Browsers read a backslash in an https URL as a slash, so a host followed by one could end at
  // different places for different readers.
  if (url.find('\\') != std::string_view::npos) return false;
  if (containsControl(url)) return false;
  size_t colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  std::string_view scheme = url.substr(0, colon);
  if (!equalsFoldASCII(scheme, "https")) return false;
  std::string_view rest = url.substr(colon + 1);

  std::string_view fragment;
  // The fragment goes first because a "/", "?" or "@" after the "#" belongs to it and must not
  // shape the authority.
  if (size_t hash = rest.find('#'); hash != std::string_view::npos) {
    fragment = rest.substr(hash + 1);
    rest = rest.substr(0, hash);
  }
  if (!wellFormedEscapes(fragment)) return false;

  if (!rest.starts_with("//")) return false;  // no authority: no host
  rest.remove_prefix(2);
  size_t end = rest.find_first_of("/?");
  std::string_view authority = rest.substr(0, end);
  std::string_view tail = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  if (authority.find('@') != std::string_view::npos) return false;  // user information
  if (!validHost(authority)) return false;

  std::string_view path = tail.substr(0, tail.find('?'));
  return wellFormedEscapes(path);
}

bool isBareEmailAddress(std::string_view address) {
  // Of several "@" the last one splits: "a@b@c" gives the local part "a@b", which isAtext then
  // refuses.
  size_t at = address.rfind('@');
  if (at == std::string_view::npos) return false;
  std::string_view local = address.substr(0, at);
  std::string_view domain = address.substr(at + 1);
  if (!isDotAtom(local)) return false;
  if (!domain.empty() && domain.front() == '[') {
    if (domain.size() < 2 || domain.back() != ']') return false;
    return isIPAddress(domain.substr(1, domain.size() - 2));
  }
  return isDotAtom(domain);
}

bool isCustomDomain(std::string_view domain) {
  if (domain.size() > 253) return false;
  if (domain.find('.') == std::string_view::npos) return false;
  if (isIPAddress(domain)) return false;
  size_t start = 0;
  while (true) {
    // In "a..b" the second round starts at index 2, finds the dot there and gets an empty label; a
    // trailing dot likewise leaves an empty last label.
    size_t dot = domain.find('.', start);
    std::string_view label = domain.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (label.empty() || label.size() > 63) return false;
    if (label.front() == '-' || label.back() == '-') return false;
    if (!allBytes(label, [](unsigned char c) { return isASCIILetter(c) || isASCIIDigit(c) || c == '-'; })) {
      return false;
    }
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return true;
}

}  // namespace vestak::config
