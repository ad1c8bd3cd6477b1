#pragma once
// What the managed rows add to a built report: next steps for preserved
// root and MCP client files, the optional notes on new Nix files and
// `.envrc`, and the warnings for MCP servers switched off.

#include <string>
#include <vector>

#include "internal/config/config.hpp"
#include "internal/managed/execution.hpp"
#include "internal/managed/mcp_registry.hpp"
#include "internal/output/document.hpp"
#include "internal/stage/results.hpp"
#include "internal/stage/run_report.hpp"

namespace vestak::managed {

/// The additions, each list in the order the report takes it: warnings
/// (notices), then guidance (ordinary steps, each added once), then notes
/// (optional steps, each added unless already present).
struct managedReportAdditions {
  std::vector<std::string> warnings;
  std::vector<std::string> guidance;
  std::vector<std::string> notes;
};

/// The additions for the rows of a run with the fixed MCP server registry.
/// `doc` is the report built so far (read for the `.envrc` row).
managedReportAdditions managedReporting(const config::Config* cfg, const std::vector<managedResult>& rows,
                                        const std::string& projectRoot, const output::Document& doc);

managedReportAdditions managedReportingFromMCPRegistry(const config::Config* cfg,
                                                       const std::vector<managedResult>& rows,
                                                       const std::string& projectRoot, const output::Document& doc,
                                                       const std::vector<managedMCPServerDefinition>& servers);

/// The steps that bring a preserved client file the enabled servers it
/// lacks (or the request to verify it by hand).
std::vector<std::string> managedMCPAdoptionGuidance(const config::Config* cfg, const std::string& path,
                                                    const std::vector<managedMCPServerDefinition>& servers,
                                                    const std::string& projectRoot);

/// The steps that make a preserved `justfile` or `flake.nix` load the
/// owned loaders.
std::vector<std::string> managedRootGuidance(const config::Config* cfg, const std::string& projectRoot,
                                             const std::string& path);

/// Each path between backticks, joined by ", ".
std::string managedPathList(const std::vector<std::string>& paths);

/// Adds the managed guidance, notes and warnings for the file rows of a
/// run to its built report.
void appendManagedReporting(stage::ExecuteResult& result, const config::Config* cfg,
                            const std::vector<stage::SwatchResult>& rows, const std::string& projectRoot = "");

/// Adds each non-empty text as an ordinary step unless the report already
/// holds exactly that text.
void appendManagedGuidance(stage::ExecuteResult& result, const std::vector<std::string>& texts);

}  // namespace vestak::managed
