#include "test/support/browser.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "test/support/process_helpers.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::testsupport {

namespace {

BrowserPage runChromium(std::vector<std::string> args, const std::string& file) {
  TempDir profile;
  std::vector<std::string> argv{"chromium",
                                "--headless",
                                "--no-sandbox",
                                "--disable-gpu",
                                "--no-first-run",
                                "--user-data-dir=" + profile.Join("profile"),
                                "--host-resolver-rules=MAP * ~NOTFOUND",
                                "--enable-logging=stderr",
                                "--v=0"};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back("file://" + file);
  RunOutput run = RunCommand(argv, MinimalEnv({"HOME=" + profile.path()}), "", std::nullopt, 90);
  BrowserPage page;
  page.status = run.status;
  if (args.front() == "--dump-dom") page.dom = run.out;
  page.log = run.err;
  std::istringstream lines(run.err);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(":CONSOLE") != std::string::npos) page.console.push_back(line);
  }
  return page;
}

}  // namespace

BrowserPage LoadPage(const std::string& file) { return runChromium({"--dump-dom"}, file); }

BrowserPage ScreenshotPage(const std::string& file, const std::string& png, int width, int height) {
  return runChromium({"--hide-scrollbars", "--screenshot=" + png,
                      "--window-size=" + std::to_string(width) + "," + std::to_string(height)},
                     file);
}

std::pair<unsigned, unsigned> PNGSize(const std::string& png) {
  std::ifstream in(png, std::ios::binary);
  std::string head(24, '\0');
  if (!in.read(head.data(), 24) || head.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || head.compare(12, 4, "IHDR") != 0) {
    return {0, 0};
  }
  auto be32 = [&](size_t at) {
    return (unsigned(static_cast<unsigned char>(head[at])) << 24) |
           (unsigned(static_cast<unsigned char>(head[at + 1])) << 16) |
           (unsigned(static_cast<unsigned char>(head[at + 2])) << 8) |
           unsigned(static_cast<unsigned char>(head[at + 3]));
  };
  return {be32(16), be32(20)};
}

std::string ArtefactDir(const std::string& group) {
  std::filesystem::path dir = std::filesystem::path(VESTAK_BUILD_DIR) / "test-artefacts" / group;
  std::filesystem::create_directories(dir);
  return dir.string();
}

}  // namespace vestak::testsupport
