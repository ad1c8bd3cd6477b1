#pragma once
// Table rows for the configuration check tests: a YAML fixture, the check
// to run on its decoded configuration and the exact message expected (empty
// for a pass).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "internal/config/config.hpp"
#include "internal/platform/error.hpp"
#include "internal/yaml/node.hpp"

namespace vestak::config::testing_fixture {

using Check = std::function<Error(const Config&)>;

struct CheckRow {
  std::string name;
  std::string yaml;
  Check check;
  std::string want;
};

/// The configuration decoded from a YAML fixture; a fixture that does not
/// decode fails the test.
inline Config Decode(std::string_view yaml) {
  auto doc = yaml::Parse(yaml);
  if (!doc.ok()) {
    ADD_FAILURE() << "fixture does not parse: " << doc.error().Message();
    return Config{};
  }
  auto cfg = DecodeConfig(doc->Root());
  if (!cfg.ok()) {
    ADD_FAILURE() << "fixture does not decode: " << cfg.error().Message();
    return Config{};
  }
  return std::move(*cfg);
}

/// Runs the checks in order and returns the first failure.
inline Check All(std::vector<Check> checks) {
  return [checks = std::move(checks)](const Config& cfg) {
    for (const Check& c : checks) {
      if (Error err = c(cfg)) return err;
    }
    return Error();
  };
}

template <size_t N>
void RunRows(const CheckRow (&rows)[N]) {
  for (const CheckRow& row : rows) {
    SCOPED_TRACE(row.name);
    Config cfg = Decode(row.yaml);
    EXPECT_EQ(row.check(cfg).Message(), row.want);
  }
}

}  // namespace vestak::config::testing_fixture
