/*
 * Runs headless Chromium on a local page and hands back what it printed. The page functions differ
 * in the flags they choose; runChromium adds the common ones, starts the browser and sorts its
 * output into a BrowserPage. The DOM comes from standard output and the console messages from the
 * log on standard error. PNGSize reads the dimensions back from a screenshot, and ArtefactDir
 * gives a place to keep one.
 */
#include "test/support/browser.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "test/support/process_helpers.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::testsupport {

namespace {

// `args` must not be empty, since its first element decides below whether standard output is a
// document.
BrowserPage runChromium(std::vector<std::string> args, const std::string& file) {
  // The profile directory doubles as HOME, so settings and caches of the user or of an earlier run
  // do not reach the page.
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
  // Callers that want the DOM must put --dump-dom first; in any other position the output is
  // dropped.
  if (args.front() == "--dump-dom") page.dom = run.out;
  page.log = run.err;
  std::istringstream lines(run.err);
  for (std::string line; std::getline(lines, line);) {
    // The whole log line is kept, prefix included, so tests should search for their text in it
    // rather than compare for equality.
    if (line.find(":CONSOLE") != std::string::npos) page.console.push_back(line);
  }
  return page;
}

}  // namespace

BrowserPage LoadPage(const std::string& file) { return runChromium({"--dump-dom"}, file); }

namespace {

// A dark 390 x 844 viewport gives "--window-size=390,844" and "preferredColorScheme=0"; light is
// 1.
std::vector<std::string> viewportArgs(const Viewport& v) {
  return {"--window-size=" + std::to_string(v.width) + "," + std::to_string(v.height),
          // The colour scheme the page's prefers-color-scheme queries see.
          std::string("--blink-settings=preferredColorScheme=") + (v.dark ? "0" : "1")};
}

}  // namespace

BrowserPage LoadPageIn(const std::string& file, const Viewport& viewport) {
  // A headless window is never narrower than 500 pixels: the page is laid
  // out in a frame of the viewport's size instead, and once loaded its
  // document takes the place of the frame's host, which is then dumped.
  TempDir host;
  std::string src = "file://" + file;
  // The address goes into a double-quoted HTML attribute, where a quote would end it and an
  // ampersand could start a character reference. A refused page keeps status -1 and says why in
  // its log.
  for (char c : src) {
    if (c == '"' || c == '&' || c == '<') {
      BrowserPage refused;
      refused.log = "unusual character in page path " + file;
      return refused;
    }
  }
  host.WriteFile("host.html",
                 "<!doctype html><html><head><meta charset=\"utf-8\"></head><body style=\"margin:0\">"
                 "<iframe id=\"framed\" src=\"" + src + "\" width=\"" + std::to_string(viewport.width) +
                     "\" height=\"" + std::to_string(viewport.height) +
                     "\" style=\"border:0;display:block\"></iframe><script>"
                     "document.getElementById(\"framed\").addEventListener(\"load\", function () {"
                     "  var page = this.contentDocument.documentElement;"
                     "  document.replaceChild(document.importNode(page, true), document.documentElement);"
                     "});</script></body></html>\n");
  // Chromium treats file pages as separate origins by default; without the file-access flag the
  // host's script could not read the frame's document, and the dump would show the host instead.
  std::vector<std::string> args{"--dump-dom", "--allow-file-access-from-files", "--hide-scrollbars"};
  for (std::string& a : viewportArgs(viewport)) args.push_back(std::move(a));
  return runChromium(args, host.Join("host.html"));
}

BrowserPage ScreenshotPageIn(const std::string& file, const std::string& png, const Viewport& viewport) {
  std::vector<std::string> args{"--hide-scrollbars", "--screenshot=" + png};
  for (std::string& a : viewportArgs(viewport)) args.push_back(std::move(a));
  return runChromium(args, file);
}

BrowserPage ScreenshotPage(const std::string& file, const std::string& png, int width, int height) {
  return runChromium({"--hide-scrollbars", "--screenshot=" + png,
                      "--window-size=" + std::to_string(width) + "," + std::to_string(height)},
                     file);
}

std::pair<unsigned, unsigned> PNGSize(const std::string& png) {
  std::ifstream in(png, std::ios::binary);
  std::string head(24, '\0');
  // The 24 bytes are the signature (0-7), the chunk length (8-11), "IHDR" (12-15), the width
  // (16-19) and the height (20-23). A missing or shorter file fails the read and gives {0, 0} too.
  if (!in.read(head.data(), 24) || head.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || head.compare(12, 4, "IHDR") != 0) {
    return {0, 0};
  }
  // Going through unsigned char keeps bytes from 0x80 up from being sign-extended. The bytes 00 00
  // 05 00 give 5 * 256 = 1280.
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
  // An existing directory is kept with its contents, so a file from an earlier run may still be
  // there.
  std::filesystem::create_directories(dir);
  return dir.string();
}

}  // namespace vestak::testsupport
