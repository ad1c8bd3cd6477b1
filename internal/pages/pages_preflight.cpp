#include "internal/pages/pages_preflight.hpp"

#include <string>

#include "internal/pages/pages_files.hpp"
#include "internal/pages/pages_starter.hpp"

namespace vestak::pages {

RepoSettingResult pagesNoRepositoryResult() {
  RepoSettingResult row;
  row.Section = "pages";
  row.Field = "enabled";
  row.Category = std::string(kWouldSkip);
  row.Annotation = "no repository";
  return row;
}

Result<std::shared_ptr<pagesRun>> preflightPages(const config::Config& cfg, const std::string& projectDir,
                                                 ApplyMode mode, const std::shared_ptr<pagesPreparation>& preparation,
                                                 const RepoTarget& target) {
  (void)mode;
  if (!preparation) return std::shared_ptr<pagesRun>();
  auto run = std::make_shared<pagesRun>();
  run->prepared = preparation;
  if (target.missingRepo("Pages")) {
    run->skipped.push_back(pagesNoRepositoryResult());
    return run;
  }
  pagesPreparation& prep = *preparation;
  prep.ProjectName = target.Repo;
  prep.RepoURL = "https://" + std::string(kPublicGitHubHost) + "/" + target.Owner + "/" + target.Repo;
  if (prep.Starter) {
    FileRows dry = processPagesStarter(cfg, projectDir, ApplyMode::ModePreview, prep);
    if (dry.err) return dry.err;
  } else if (prep.Navigation) {
    Result<std::optional<SwatchResult>> dry = processStaticPages(cfg, projectDir, ApplyMode::ModePreview, &prep);
    if (!dry.ok()) return dry.error();
  }
  return run;
}

}  // namespace vestak::pages
