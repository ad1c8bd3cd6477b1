#include <sys/stat.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "internal/gh/ssh_config.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::gh {
namespace {

using testsupport::TempDir;

// A chain of `n` files below `dir`: c0 includes c1, ..., the last one
// names the host.
std::string writeChain(const TempDir& dir, int n) {
  for (int i = 0; i < n; ++i) {
    std::string next = i + 1 < n ? "Include " + dir.Join("c" + std::to_string(i + 1)) + "\n"
                                 : "Host work\n  HostName github.com\n";
    dir.WriteFile("c" + std::to_string(i), next);
  }
  return dir.Join("c0");
}

TEST(SSHConfig, AnIncludeChainStopsAtTheDepthOpenSSHAllows) {
  TempDir dir;
  // The top file and 16 nested includes are read; one more is refused.
  EXPECT_EQ(ResolveSSHHostName("work", {writeChain(dir, 17)}), "github.com");
  TempDir deeper;
  EXPECT_EQ(ResolveSSHHostName("work", {writeChain(deeper, 18)}), "");
}

TEST(SSHConfig, AFileThatIncludesItselfIsUnusableAndReadQuickly) {
  TempDir dir;
  const std::string self = dir.Join("config");
  // Three includes of itself per file: without a guard 3^16 reads.
  dir.WriteFile("config", "Include " + self + " " + self + " " + self + "\nHost work\n  HostName github.com\n");
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ResolveSSHHostName("work", {self}), "");
  EXPECT_EQ(ResolveSSHHostName("elsewhere", {self}), "");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(SSHConfig, AFileIncludedTwiceSideBySideIsFine) {
  TempDir dir;
  dir.WriteFile("other", "Host other\n  HostName example.com\n");
  // Each level includes the next twice: a lattice, not a loop.
  for (int i = 0; i < 12; ++i) {
    std::string next = dir.Join("l" + std::to_string(i + 1));
    dir.WriteFile("l" + std::to_string(i), "Include " + next + " " + next + "\n");
  }
  dir.WriteFile("l12", "Include " + dir.Join("other") + "\n");
  dir.WriteFile("top", "Include " + dir.Join("l0") + "\nHost work\n  HostName github.com\n");
  EXPECT_EQ(ResolveSSHHostName("work", {dir.Join("top")}), "github.com");
  EXPECT_EQ(ResolveSSHHostName("other", {dir.Join("top")}), "example.com");
}

TEST(SSHConfig, ANamedPipeIsSkippedWithoutBlocking) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.Join("fifo").c_str(), 0600), 0);
  dir.WriteFile("config", "Host work\n  HostName github.com\n");
  EXPECT_EQ(ResolveSSHHostName("work", {dir.Join("fifo"), dir.Join("config")}), "github.com");
}

}  // namespace
}  // namespace vestak::gh
