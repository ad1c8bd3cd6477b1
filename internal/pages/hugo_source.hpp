#pragma once
// The checks of a Hugo Pages source before any network call: a Hugo
// configuration, every theme present, a pinned module or a pinned Git
// submodule, and modules pinned to exact versions with checksums, as the
// Pages workflow builds the site offline from what the repository pins.

#include <string>
#include <vector>

#include "internal/platform/error.hpp"
#include "internal/platform/rootfs.hpp"

namespace vestak::pages {

/// The whole check of the source directory `source`; `projectDir` is where
/// `git` looks for a theme submodule.
Error validateHugoSource(const platform::RootFS& root, const std::string& projectDir, const std::string& source);

/// The configuration files to read, project-relative, in reading order.
Result<std::vector<std::string>> hugoConfigFiles(const platform::RootFS& root, const std::string& source);

/// The pinned module paths of `<source>/go.mod`, checked against `go.sum`.
Result<std::vector<std::string>> validateHugoModules(const platform::RootFS& root, const std::string& source);

/// A theme directory without local files must be a submodule declared in
/// `.gitmodules` with a stage-0 gitlink in the index.
Error validateHugoSubmodule(const platform::RootFS& root, const std::string& projectDir, const std::string& themeDir);

}  // namespace vestak::pages
