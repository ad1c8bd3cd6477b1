#pragma once
// Small readers for the addresses a configuration may hold: https URLs,
// bare e-mail addresses, IP addresses and domain names. Each answers yes or
// no; the checks that use them own the messages.

#include <string_view>

namespace vestak::config {

/// A URL with the scheme https (any letter case), a non-empty host, no user
/// information and no backslash anywhere. The host may carry a port and may
/// be a bracketed IPv6 address; percent escapes in host, path and fragment
/// must be well formed.
bool isHTTPSURLWithoutCredentials(std::string_view url);

/// One bare address `local@domain` and nothing else: the local part a
/// dot-atom, the domain a dot-atom or a bracketed IP address. Display
/// names, angle brackets, comments, quoted local parts and white space are
/// refused.
bool isBareEmailAddress(std::string_view address);

/// A dotted-decimal IPv4 address or an IPv6 address.
bool isIPAddress(std::string_view text);

/// A domain for a custom Pages domain: at most 253 bytes, at least one
/// ".", no IP address, and every label 1 to 63 bytes of ASCII letters,
/// digits and "-" that neither begins nor ends with "-".
bool isCustomDomain(std::string_view domain);

}  // namespace vestak::config
