#include "internal/alter/pages_stage.hpp"

#include "internal/pages/pages_files.hpp"
#include "internal/pages/pages_prepare.hpp"

namespace vestak::alter {

namespace {

static_assert(int(pages::ApplyMode::ModePreview) == int(ApplyMode::ModePreview) &&
              int(pages::ApplyMode::ModeApply) == int(ApplyMode::ModeApply) &&
              int(pages::ApplyMode::ModeRecut) == int(ApplyMode::ModeRecut));

static_assert(int(pages::ApplyMode::ModePreview) == int(ApplyMode::ModePreview) &&
              int(pages::ApplyMode::ModeApply) == int(ApplyMode::ModeApply) &&
              int(pages::ApplyMode::ModeRecut) == int(ApplyMode::ModeRecut));

pages::ApplyMode pagesMode(ApplyMode mode) { return static_cast<pages::ApplyMode>(static_cast<int>(mode)); }

SwatchResult fileRow(const pages::SwatchResult& row) { return SwatchResult{row.Path, row.Category, row.Reason}; }

RepoSettingResult settingRow(const pages::RepoSettingResult& row) {
  RepoSettingResult out;
  out.Section = row.Section;
  out.Field = row.Field;
  out.Category = row.Category;
  out.Value = row.Value;
  out.Before = row.Before;
  out.Annotation = row.Annotation;
  out.Operation = row.Operation;
  return out;
}

std::vector<RepoSettingResult> settingRows(const std::vector<pages::RepoSettingResult>& rows) {
  std::vector<RepoSettingResult> out;
  for (const pages::RepoSettingResult& row : rows) out.push_back(settingRow(row));
  return out;
}

pages::RepoTarget pagesTarget(const RepoTarget& target) {
  pages::RepoTarget out;
  out.Client = target.Client;
  out.Host = target.Host;
  out.Owner = target.Owner;
  out.Repo = target.Repo;
  out.Found = target.Found;
  out.Stderr = target.Stderr;
  return out;
}

}  // namespace

bool pagesEnabled(const config::Config* cfg) { return config::PagesEnabled(cfg); }

Result<std::shared_ptr<pagesPreparation>> preparePagesSource(const config::Config* cfg, const std::string& projectDir,
                                                             ApplyMode mode) {
  if (!cfg) return std::shared_ptr<pagesPreparation>();
  return pages::preparePagesSource(*cfg, projectDir, pagesMode(mode));
}

Result<std::shared_ptr<pagesRun>> preflightPages(const config::Config* cfg, const std::string& projectDir,
                                                 ApplyMode mode, const std::shared_ptr<pagesPreparation>& preparation,
                                                 const RepoTarget& target) {
  if (!cfg) return std::shared_ptr<pagesRun>();
  return pages::preflightPages(*cfg, projectDir, pagesMode(mode), preparation, pagesTarget(target));
}

pagesProcessResult processPagesWithParentObserver(const config::Config* cfg, const std::string& projectDir,
                                                  ApplyMode mode, pagesRun* run, const files::parentObserver* observer,
                                                  const RepoTarget& target) {
  pagesProcessResult out;
  if (!cfg || !run) return out;
  pages::pagesProcessResult done =
      pages::processPagesWithParentObserver(*cfg, projectDir, pagesMode(mode), run, observer, pagesTarget(target));
  out.settings = settingRows(done.settings);
  if (done.workflow) out.workflow = fileRow(*done.workflow);
  out.err = done.err;
  return out;
}

RowsResult<SwatchResult> processPagesFiles(const config::Config* cfg, const std::string& projectDir, ApplyMode mode,
                                           const pagesPreparation* preparation) {
  RowsResult<SwatchResult> out;
  if (!cfg) return out;
  pages::FileRows done = pages::processPagesFiles(*cfg, projectDir, pagesMode(mode), preparation);
  for (const pages::SwatchResult& row : done.rows) out.rows.push_back(fileRow(row));
  out.err = done.err;
  return out;
}

}  // namespace vestak::alter
