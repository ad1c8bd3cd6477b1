#pragma once
// What the Pages tests share: a configuration read from YAML text as the
// loader reads `.vestak.yml`, and a project directory with its handle.

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "internal/config/config.hpp"
#include "internal/config/load.hpp"
#include "internal/files/rooted_test_fixture.hpp"

namespace vestak::pages {

/// The validated configuration of `yaml`; fails the test when it is refused.
inline config::Config ConfigFrom(std::string_view yaml) {
  Result<config::Config> cfg = config::parseAndValidate(yaml, ".vestak.yml");
  EXPECT_TRUE(cfg.ok()) << cfg.error().Message();
  return cfg.ok() ? *cfg : config::Config{};
}

/// A project directory (`dir_`), a directory outside it and its handle.
using PagesDirTest = files::RootedDirTest;

}  // namespace vestak::pages
