/*
 * Checks the social preview image at the configured path and answers with at most one health row.
 * CheckSocialOG first judges the path as text, then walks its parent directories, then looks at
 * the file, and only then reads and decodes the header. A missing image or parent gives no row,
 * while something present but unusable gives a warning.
 */
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "internal/files/rooted_files.hpp"
#include "internal/measure/health.hpp"
#include "internal/measure/png_header.hpp"
#include "internal/platform/text.hpp"

namespace vestak::measure {

namespace {

// One byte more than the largest accepted size: a file of 1048575 bytes passes, one of 1048576 is
// reported.
constexpr uint64_t kImageReadLimit = 1048576;
constexpr uint64_t kImageSizeLimit = 1048575;

std::vector<HealthResult> warn(const std::string& path, const char* detail) {
  return {HealthResult{path, HealthStatus::Warning, detail}};
}

}  // namespace

std::vector<HealthResult> CheckSocialOG(const platform::RootFS* root, const std::string& configured) {
  if (!root) return {};
  const std::string path = platform::Trim(configured).empty() ? "pages/og.png" : configured;
  const std::string clean = files::cleanPath(path);
  // Tested after cleaning, so pages/.. is caught as a plain dot. The backslash is looked for in
  // the path as configured.
  if (clean == "." || clean == ".." || clean.starts_with("/") || clean.starts_with("../") ||
      path.find('\\') != std::string::npos) {
    return warn(path, "(unsafe output path)");
  }
  // The parents from the top down, each looked at itself.
  for (size_t slash = clean.find('/'); slash != std::string::npos; slash = clean.find('/', slash + 1)) {
    // For a/b/og.png this looks at a, then at a/b; the last element is left to the checks below.
    Result<platform::FileInfo> info = root->Lstat(clean.substr(0, slash));
    if (!info.ok()) {
      if (platform::IsNotExist(info.error())) return {};
      return warn(path, "(not inspected: read failed)");
    }
    if (info->IsSymlink()) return warn(path, "(parent directory is a symlink)");
    // A parent that is a file cannot hold the image, so this counts as no image.
    if (!info->IsDir()) return {};
  }
  Result<platform::FileInfo> info = root->Lstat(clean);
  if (!info.ok()) {
    if (platform::IsNotExist(info.error())) return {};
    return warn(path, "(not inspected: read failed)");
  }
  if (info->IsSymlink()) return warn(path, "(symlink is not allowed)");
  if (!info->IsRegular()) return warn(path, "(not a regular file)");

  Result<platform::File> file = root->OpenRead(clean);
  if (!file.ok()) return warn(path, "(not inspected: read failed)");
  // Asks the open file again, because the entry may have changed since the Lstat. The size used
  // below comes from here too.
  Result<platform::FileInfo> opened = file->Stat();
  if (!opened.ok()) return warn(path, "(not inspected: read failed)");
  if (!opened->IsRegular()) return warn(path, "(not a regular file)");
  // Only the header is decoded: read up to the limit, and tolerate a file
  // that is larger (its size is a problem of its own below).
  std::string head(std::min<uint64_t>(opened->size, kImageReadLimit), '\0');
  size_t got = 0;
  while (got < head.size()) {
    ssize_t n = ::read(file->Fd(), head.data() + got, head.size() - got);
    if (n < 0 && errno == EINTR) continue;
    // A read error and an early end both stop the loop; whatever arrived is decoded, and fewer
    // than 33 bytes make an invalid PNG.
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  head.resize(got);
  (void)file->Close();
  Result<pngHeader> png = decodePNGHeader(head);
  if (!png.ok()) return warn(path, "(invalid PNG)");

  // Both problems are gathered into one row, so an 800x600 image of 2000000 bytes reports its
  // dimensions and its size together.
  std::vector<std::string> problems;
  if (!((png->width == 1280 && png->height == 640) || (png->width == 1200 && png->height == 630))) {
    problems.push_back("dimensions " + std::to_string(png->width) + "x" + std::to_string(png->height) +
                       "; expected 1280x640 or 1200x630");
  }
  if (opened->size > kImageSizeLimit) problems.push_back("exceeds 1 MB limit (" + std::to_string(opened->size) + " bytes)");
  if (problems.empty()) return {HealthResult{path, HealthStatus::Present, ""}};
  std::string detail = "(";
  for (size_t i = 0; i < problems.size(); ++i) detail += (i ? "; " : "") + problems[i];
  return {HealthResult{path, HealthStatus::Warning, detail + ")"}};
}

}  // namespace vestak::measure
