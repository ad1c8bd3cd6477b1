#pragma once
// Loading a page from disk in headless Chromium (Debian's `chromium`),
// offline: every host name fails to resolve, so nothing is fetched.

#include <string>
#include <vector>

namespace vestak::testsupport {

/// What the browser made of a page.
struct BrowserPage {
  /// The exit status of the browser (-1 when it could not be started).
  int status = -1;
  /// The document after its scripts ran (--dump-dom), or empty.
  std::string dom;
  /// Every message the page wrote to its console, errors included.
  std::vector<std::string> console;
  /// The browser's own diagnostics.
  std::string log;
};

/// Loads the page at the absolute path `file` and dumps its DOM.
BrowserPage LoadPage(const std::string& file);

/// A window of `width` x `height` pixels whose system colour scheme is
/// dark or light.
struct Viewport {
  int width = 1280;
  int height = 800;
  bool dark = false;
};

/// Loads the page in `viewport` and dumps its DOM (scrollbars overlay the
/// page, as on a phone).
BrowserPage LoadPageIn(const std::string& file, const Viewport& viewport);
/// Loads the page in `viewport` and writes a screenshot to `png`.
BrowserPage ScreenshotPageIn(const std::string& file, const std::string& png, const Viewport& viewport);

/// Loads the page in a window of `width` x `height` pixels and writes a
/// screenshot to `png` (absolute path).
BrowserPage ScreenshotPage(const std::string& file, const std::string& png, int width, int height);

/// The width and height from the header of a PNG file; {0, 0} when it is
/// not one.
std::pair<unsigned, unsigned> PNGSize(const std::string& png);

/// A directory below the build tree for the artefacts of one test group
/// (created when missing): screenshots and the like, never in the sources.
std::string ArtefactDir(const std::string& group);

}  // namespace vestak::testsupport
