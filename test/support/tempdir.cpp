/*
 * Creates a uniquely named directory and removes it with its contents when the object goes; the
 * file methods resolve their paths below it.
 */
#include "test/support/tempdir.hpp"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vestak::testsupport {

TempDir::TempDir() {
  const char* base = getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/vestak-test-XXXXXX";
  // mkdtemp overwrites the X's in place, so tmpl then holds the real path.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Make everything writable again so removal cannot fail on modes a test set.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Runs before the iterator steps into the directory, so one with mode 0 can still be entered.
    // Links are skipped because chmod would follow them to a target outside the tree.
    if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0700);
  }
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Join(const std::string& rel) const { return path_ + "/" + rel; }

void TempDir::WriteFile(const std::string& rel, const std::string& content) const {
  std::filesystem::path p = Join(rel);
  std::filesystem::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << content;
}

std::string TempDir::ReadFile(const std::string& rel) const {
  std::ifstream f(Join(rel), std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

bool TempDir::Exists(const std::string& rel) const {
  struct stat st;
  // lstat does not follow links, so a dangling symlink counts as existing.
  return ::lstat(Join(rel).c_str(), &st) == 0;
}

}  // namespace vestak::testsupport
