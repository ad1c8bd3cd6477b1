#pragma once
// What the card tests ask of a drawn document: written into the build
// tree's artefact directory, well-formed by xmllint, and rendered by
// rsvg-convert to a PNG without a word on standard error.

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "test/support/process_helpers.hpp"

namespace vestak::social::testing {

/// The directory below the build tree where cards and their renderings
/// are kept for a person to look at.
inline std::string artefactDir(const std::string& group) {
  std::string dir = std::string(VESTAK_BINARY_DIR) + "/social-artefacts/" + group;
  std::filesystem::create_directories(dir);
  return dir;
}

inline std::string writeArtefact(const std::string& group, const std::string& name, const std::string& content) {
  std::string path = artefactDir(group) + "/" + name;
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

/// Checks the SVG at `path` with both tools; the PNG goes beside it.
inline void expectRenders(const std::string& path) {
  auto lint = testsupport::RunCommand({"xmllint", "--noout", path});
  EXPECT_EQ(lint.status, 0) << path << "\n" << lint.err;
  EXPECT_EQ(lint.err, "") << path;
  std::string png = path.substr(0, path.size() - 4) + ".png";
  auto rsvg = testsupport::RunCommand({"rsvg-convert", "-o", png, path});
  EXPECT_EQ(rsvg.status, 0) << path << "\n" << rsvg.err;
  EXPECT_EQ(rsvg.err, "") << path;
}

}  // namespace vestak::social::testing
