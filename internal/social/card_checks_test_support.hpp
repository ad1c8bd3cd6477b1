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

namespace vestak::social::testing {

/// Reads a whole file ("" when it is missing).
inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// Runs headless Chromium with its own profile directory below `dir`.
inline testsupport::RunOutput chromium(const std::string& dir, std::vector<std::string> args) {
  std::vector<std::string> argv = {"chromium", "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                                   "--user-data-dir=" + dir + "/chromium-profile"};
  argv.insert(argv.end(), args.begin(), args.end());
  return testsupport::RunCommand(argv, std::nullopt, "", std::nullopt, 60);
}

/// The script of a page that holds cards inline: every text element of
/// every card (not of an icon nested inside it) must lie within the card's
/// own box; what does not is listed in the element "out", else "ok" and
/// the number of texts checked.
inline constexpr const char* kTextBoxScript = R"~(<pre id="out"></pre><script>
const bad = [];
let checked = 0;
document.querySelectorAll('div.card > svg').forEach((svg) => {
  const w = svg.width.baseVal.value, h = svg.height.baseVal.value;
  svg.querySelectorAll('text').forEach((t) => {
    if (t.closest('svg') !== svg) return;
    const b = t.getBBox();
    checked++;
    if (b.width === 0 || b.x < 0 || b.y < 0 || b.x + b.width > w || b.y + b.height > h) {
      bad.push(svg.parentElement.dataset.name + ': "' + t.textContent + '" at ' +
               [b.x, b.y, b.width, b.height].map((v) => v.toFixed(1)).join(' ') + ' in ' + w + 'x' + h);
    }
  });
});
document.getElementById('out').textContent = bad.length ? bad.join('\n') : 'ok ' + checked;
</script>)~";

}  // namespace vestak::social::testing
