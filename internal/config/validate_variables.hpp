#pragma once
// The semantic check of the `variables` list.

#include "internal/platform/error.hpp"

namespace vestak::config {

struct Config;

/// At most 500 variables, each with a valid name that does not begin with
/// GITHUB_, unique in any letter case, and a value of at most 49,152 bytes.
/// An absent list has no entries and passes.
Error ValidateVariables(const Config& cfg);

}  // namespace vestak::config
