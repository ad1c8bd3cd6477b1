/*
 * Moves a homepage that still points at the repository's own page to the address of its Pages
 * site, and reports the change as rows. Early returns first rule out the runs with nothing to do,
 * such as a declared homepage or a site that does not exist. What remains is previewed as one row
 * or written through `gh::ApplyRepoSettings`, whose skipped operations then replace the "would
 * set" row.
 */
#include "internal/pages/pages_homepage.hpp"

#include <string>

#include "internal/gh/repo_settings.hpp"
#include "internal/pages/pages_preflight.hpp"
#include "internal/platform/repo_address.hpp"

namespace vestak::pages {

Result<std::vector<stage::RepoSettingResult>> processPagesHomepage(const config::Config& cfg, stage::ApplyMode mode,
                                                                   const gh::PagesRepositoryState* repository,
                                                                   const gh::PagesState* site,
                                                                   const stage::RepoTarget& target) {
  std::vector<stage::RepoSettingResult> rows;
  if (config::HomepageDeclared(cfg) || !repository || !site || !site->Exists) return rows;
  std::string current = repository->Homepage;
  std::string trimmed = current;
  if (!trimmed.empty() && trimmed.back() == '/') trimmed.pop_back();
  std::string ownPage = platform::RepoWebURL(target.Host, target.Owner, target.Repo);
  if (trimmed != ownPage) return rows;

  // A custom domain goes before the URL that the site reports.
  std::string address = !site->CNAME.empty() ? "https://" + site->CNAME + "/" : site->HTMLURL;
  stage::RepoSettingResult row;
  row.Field = "homepage";
  if (address.empty()) {
    // An apply has nothing to write yet and stays silent; a later run can move the homepage once
    // an address is known.
    if (stage::ShouldWrite(mode)) return rows;
    row.Category = stage::RepoSettingCategory::WouldSkip;
    row.Annotation = "after Pages reports its URL";
    rows.push_back(row);
    return rows;
  }
  if (address == current) return rows;
  row.Category = stage::RepoSettingCategory::WouldSet;
  row.Value = address;
  row.Before = current;
  if (!stage::ShouldWrite(mode)) {
    rows.push_back(row);
    return rows;
  }
  if (!target.Client) return Error::New("writing the homepage: no GitHub client");
  model::RepositorySettings desired;
  // `desired` and `live` carry the homepage alone, so no other setting is declared in this write.
  desired.Homepage = address;
  model::RepositorySettings live;
  live.Homepage = current;
  Result<gh::ApplyResult> applied = gh::ApplyRepoSettings(*target.Client, target.Owner, target.Repo, desired, live);
  if (!applied.ok()) return applied.error();
  if (applied->skipped.empty()) {
    rows.push_back(row);
    return rows;
  }
  for (const gh::SkippedOperation& skipped : applied->skipped) {
    stage::RepoSettingResult refused;
    refused.Category = stage::RepoSettingCategory::WouldSkipScope;
    refused.Annotation = std::string(stage::kTokenMissingScope);
    refused.Operation = skipped.operation;
    rows.push_back(refused);
  }
  return rows;
}

}  // namespace vestak::pages
