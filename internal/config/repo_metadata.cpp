/*
 * Settles description and homepage in place: one function lets the GitHub values replace what is
 * there, the other only fills gaps. Both write an adopted homepage to InferredHomepage too, so
 * that a later merge can tell it from a declared one.
 */
#include "internal/config/repo_metadata.hpp"

namespace vestak::config {

void MergeRepoMetadata(Config& cfg, const model::RepositorySettings& metadata,
                       const std::optional<std::string>& description) {
  if (!cfg.Repository) cfg.Repository.emplace();
  // Must be asked before Homepage and InferredHomepage are overwritten below.
  const bool ownHomepage = HomepageDeclared(cfg);
  cfg.Repository->Description = metadata.Description.value_or("");
  if (description) cfg.Repository->Description = *description;
  if (!ownHomepage) {
    std::string homepage = metadata.Homepage.value_or("");
    cfg.Repository->Homepage = homepage;
    cfg.InferredHomepage = homepage;
  }
}

void ApplyRepoDefaults(Config& cfg, std::string_view description, std::string_view homepage) {
  if (!cfg.Repository) cfg.Repository.emplace();
  if (!cfg.Repository->Description && !description.empty()) cfg.Repository->Description = std::string(description);
  if (!cfg.Repository->Homepage && !homepage.empty()) {
    cfg.Repository->Homepage = std::string(homepage);
    cfg.InferredHomepage = std::string(homepage);
  }
}

}  // namespace vestak::config
