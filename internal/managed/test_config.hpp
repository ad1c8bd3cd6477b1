#pragma once
// Configurations of the managed tests, read from YAML text the way a
// project's `.vestak.yml` is.

#include <string>

#include <gtest/gtest.h>

#include "internal/config/config.hpp"
#include "internal/config/load.hpp"
#include "internal/managed/selection.hpp"

namespace vestak::managed::testing {

/// The configuration of `yaml`; fails the test when it does not load.
inline config::Config loadConfig(const std::string& yaml) {
  Result<config::Config> cfg = config::parseAndValidate(yaml, ".vestak.yml");
  EXPECT_TRUE(cfg.ok()) << cfg.error().Message() << "\n" << yaml;
  return cfg.ok() ? *cfg : config::Config{};
}

/// The fixed registry's row of `path` as a selection.
inline managedSelection selection(const std::string& path, bool enabled = true) {
  for (const managedRegistryEntry& e : fixedManagedRegistry()) {
    if (e.Path == path) return {e, enabled};
  }
  ADD_FAILURE() << "no registry row " << path;
  return {};
}

/// Every language, Pages, social cards and both MCP servers on, with both
/// root bootstraps selected.
inline constexpr const char* kEverything =
    "languages:\n"
    "  go:\n"
    "    enabled: true\n"
    "    ffmpeg-brasken: true\n"
    "    ebitengine:\n"
    "      enabled: true\n"
    "      android:\n"
    "        enabled: true\n"
    "  rust: true\n"
    "  python: true\n"
    "  shell: true\n"
    "  javascript: true\n"
    "mcp:\n"
    "  blender: true\n"
    "  playwright: true\n"
    "pages:\n"
    "  enabled: true\n"
    "social:\n"
    "  enabled: true\n"
    "swatches:\n"
    "  - path: justfile\n"
    "    alteration: first-fit\n"
    "  - path: flake.nix\n"
    "    alteration: first-fit\n";

}  // namespace vestak::managed::testing
