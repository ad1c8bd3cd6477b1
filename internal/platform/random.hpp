#pragma once
// Random names from the system's cryptographic source (getrandom).

#include <cstddef>
#include <string>
#include <string_view>

#include "internal/platform/error.hpp"

namespace vestak::platform {

/// The alphabet of random names: RFC 4648 base-32, "A".."Z" then "2".."7".
inline constexpr std::string_view kBase32Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

/// `n` bytes from the cryptographic random source.
Result<std::string> RandomBytes(size_t n);
/// `n` characters of kBase32Alphabet, each one random byte taken modulo 32.
Result<std::string> RandomBase32(size_t n);
/// `nbytes` random bytes written as 2*nbytes lower-case hexadecimal digits,
/// high nibble first.
Result<std::string> RandomHex(size_t nbytes);

/// `prefix`, then 26 random base-32 characters.
Result<std::string> RandomName(std::string_view prefix);
/// Whether `name` is `prefix` followed by exactly 26 characters of
/// kBase32Alphabet: a name RandomName may have made.
bool IsRandomName(std::string_view name, std::string_view prefix);

/// The name of a temporary sibling of `path`: `path`, then `infix`, then 26
/// random base-32 characters ("a/b.yml" -> "a/b.yml.tmp-QX3...").
Result<std::string> TempSiblingName(std::string_view path, std::string_view infix = ".tmp-");
/// A temporary name in the directory of `path`: that directory, then
/// `prefix`, then 26 random base-32 characters ("wiki/Home.md",
/// ".vestak-wiki-tmp-" -> "wiki/.vestak-wiki-tmp-QX3...").
Result<std::string> TempNameBeside(std::string_view path, std::string_view prefix);

}  // namespace vestak::platform
