#pragma once
// The display title of a repository, shared by the cards and the Open
// Graph recipe.

#include <string>
#include <string_view>

namespace vestak::platform {

/// The display title of a repository name: "owner/hello-world" gives
/// "Hello World"; a name with a part of two characters or fewer is kept.
std::string ProjectTitle(std::string_view name);

}  // namespace vestak::platform
