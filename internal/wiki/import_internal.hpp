#pragma once
// Helpers shared by the files of the wiki import.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "internal/wiki/import.hpp"

namespace vestak::wiki {

std::string hexSHA256(std::string_view content);
std::optional<wikiIdentity> identityOf(const platform::FileInfo& info);
bool sameIdentity(const std::optional<wikiIdentity>& a, const std::optional<wikiIdentity>& b);
/// The entry's status; none when it is missing.
Result<std::optional<platform::FileInfo>> lstatMaybe(const platform::RootFS& root, std::string_view path);
/// The directories above `path`, nearest first, up to and including ".".
std::vector<std::string> ancestorsOf(std::string_view path);
/// Visits every entry below `dir` depth-first, names in byte order;
/// directories are entered, links are not followed.
Error walkWiki(const platform::RootFS& root, const std::string& dir,
               const std::function<Error(const std::string& path, const platform::FileInfo& info)>& visit);

}  // namespace vestak::wiki
