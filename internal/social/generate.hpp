#pragma once
// The engine of `vestak social`: the theme, the project's display facts,
// the static and live card sets and the README marker blocks of one run.

#include <memory>
#include <string>

#include "internal/config/config.hpp"
#include "internal/platform/error.hpp"
#include "internal/social/asset_result.hpp"
#include "internal/social/live_fetcher.hpp"

namespace vestak::social {

struct GenerateOptions {
  std::string Dir;                        ///< blank: "."
  const config::Config* Config = nullptr;  ///< none: loaded from Dir
  bool Static = false;
  bool Live = false;
  bool DryRun = false;
  std::string OutputDir;
  bool UpdateReadme = false;
  std::string AssetsSHA;
  /// The repository's GitHub host; empty: github.com.
  std::string Host;
  std::string Owner;
  std::string Repo;
  std::shared_ptr<LiveFetcher> Fetcher;
};

/// Runs one generation. With an error the rows gathered are not to be used.
Result<GenerateResult> Generate(const LiveContext& ctx, const GenerateOptions& options);

}  // namespace vestak::social
