/*
 * Keeps one generated workflow file in a project in step with the social settings. Planning
 * renders the wanted text, inspects what is on disk and picks a result row; applying plans afresh
 * and then writes or removes the file as that row says. Ownership rests on a marker in the first
 * line: a file without it is neither overwritten nor removed. Rendering checks the same marker, so
 * that a file written now is recognised on the next run.
 */
#include "internal/wiki/social_workflow.hpp"

#include "internal/config/validate_social.hpp"
#include "internal/platform/quote.hpp"
#include "internal/swatch/registry.hpp"

namespace vestak::wiki {

using platform::Quote;

namespace {

// Counts matches that do not overlap. `part` must not be empty, because the search moves on by its
// length.
size_t countOf(std::string_view s, std::string_view part) {
  size_t n = 0;
  for (size_t at = s.find(part); at != std::string_view::npos; at = s.find(part, at + part.size())) n++;
  return n;
}

bool unsafeValue(std::string_view v) {
  // The length 4 is given because a view made from the bare literal would stop before the NUL. A
  // quote or line break could end a YAML value early, and "${{" would open a workflow expression.
  return v.find_first_of(std::string_view("'\r\n\0", 4)) != std::string_view::npos || v.find("${{") != std::string_view::npos;
}

void replaceOnce(std::string& s, std::string_view from, std::string_view to) {
  size_t at = s.find(from);
  if (at != std::string::npos) s.replace(at, from.size(), to);
}

}  // namespace

// The marker must fill the whole first line: longer text after it, or a file that ends right
// behind it, does not count. The prefix test comes first and ensures that the content is long
// enough for the second substr, which would otherwise throw.
bool ownedBy(std::string_view content, std::string_view marker) {
  if (content.substr(0, marker.size()) != marker) return false;
  std::string_view rest = content.substr(marker.size());
  return rest.substr(0, 1) == "\n" || rest.substr(0, 2) == "\r\n";
}

Result<std::string> renderSocialWorkflow(const config::Config& cfg) {
  if (Error err = config::ValidateSocial(cfg)) return Error::Wrap("validating social workflow: ", err);
  std::string schedule = config::EffectiveSocialLiveSchedule(&cfg);
  std::string branch = config::EffectiveSocialLiveBranch(&cfg);
  if (unsafeValue(schedule)) return Error::New("unsafe social workflow schedule " + Quote(schedule));
  if (unsafeValue(branch)) return Error::New("unsafe social workflow branch " + Quote(branch));
  auto tmpl = swatch::Content("social/vestak-social.yml");
  if (!tmpl.ok()) return Error::Wrap("reading social workflow template: ", tmpl.error());
  std::string out = *tmpl;
  if (!ownedBy(out, kSocialMarker)) return Error::New("social workflow template lacks " + Quote(kSocialMarker));
  // replaceOnce fills only the first match, so a second placeholder would be left in the output,
  // and with none the setting would be lost silently.
  if (countOf(out, "{{SCHEDULE}}") != 1) return Error::New("social workflow template must contain one {{SCHEDULE}} placeholder");
  if (countOf(out, "{{BRANCH}}") != 1) return Error::New("social workflow template must contain one {{BRANCH}} placeholder");
  replaceOnce(out, "{{SCHEDULE}}", schedule);
  replaceOnce(out, "{{BRANCH}}", branch);
  if (!ownedBy(out, kSocialMarker)) return Error::New("rendered social workflow lacks " + Quote(kSocialMarker));
  return out;
}

// An empty optional means that social is not declared. A plan without a Result means that it is
// declared but off and there is no file to deal with.
Result<std::optional<SocialWorkflowPlan>> planSocialWorkflow(const config::Config& cfg, const std::string& projectDir) {
  if (!config::SocialDeclared(&cfg)) return std::optional<SocialWorkflowPlan>();
  SocialWorkflowPlan plan;
  plan.Enabled = config::SocialEnabled(&cfg);
  // Rendering comes before the project is opened, so bad settings or a bad template end the plan
  // without touching the disk.
  if (plan.Enabled) {
    auto content = renderSocialWorkflow(cfg);
    if (!content.ok()) return content.error();
    plan.Content = std::move(*content);
  }
  auto root = platform::RootFS::Open(projectDir);
  if (!root.ok()) return Error::Wrap("opening social project: ", root.error());
  const std::string path(kSocialWorkflowPath);
  if (Error err = files::checkParents(*root, path, "social workflow parent")) return err;
  auto info = root->Lstat(path);
  if (!info.ok()) {
    // Only "does not exist" counts as absence; another failure, such as a denied permission, must
    // not be taken for a free path.
    if (!platform::IsNotExist(info.error())) return Error::Wrap("checking social workflow: ", info.error());
    if (plan.Enabled) plan.Result = stage::SwatchResult{path, "would copy", ""};
    return std::optional<SocialWorkflowPlan>(std::move(plan));
  }
  // Lstat does not follow links, so a symlink is seen as itself and refused here, before its
  // target could be read.
  if (!info->IsRegular()) return Error::New("social workflow must be a regular file, not a directory or symlink");
  auto text = root->ReadFileLimited(path, 16 << 20);
  if (!text.ok()) return Error::Wrap("reading social workflow: ", text.error());
  bool owned = ownedBy(*text, kSocialMarker);
  if (owned && plan.Enabled) {
    plan.Result = stage::SwatchResult{
        path, files::contentHash(*text) == files::contentHash(plan.Content) ? "no change" : "would overwrite", ""};
  } else if (owned) {
    plan.Result = stage::SwatchResult{path, "would remove", ""};
  } else if (plan.Enabled) {
    // An enabled workflow needs this path, so a foreign file is an error. A disabled one needs
    // nothing, so below the file is left alone with a note.
    return Error::New("social workflow ownership conflict: " + path + " lacks " + Quote(kSocialMarker));
  } else {
    plan.Result =
        stage::SwatchResult{path, "skipped", "not managed by Vestak, remove manually to disable social workflow"};
  }
  return std::optional<SocialWorkflowPlan>(std::move(plan));
}

Result<std::optional<stage::SwatchResult>> applySocialWorkflow(const config::Config& cfg, const std::string& projectDir,
                                                               const files::parentObserver* observer) {
  auto plan = planSocialWorkflow(cfg, projectDir);
  if (!plan.ok()) return plan.error();
  // Dereferencing twice is valid only in this order: the plan first, then its row.
  if (!*plan || !(*plan)->Result) return std::optional<stage::SwatchResult>();
  auto root = platform::RootFS::Open(projectDir);
  if (!root.ok()) return Error::Wrap("opening social project: ", root.error());
  const stage::SwatchResult& row = *(*plan)->Result;
  // These words must match the planner's exactly. "no change" and "skipped" fall through both
  // branches, leave the disk alone and are still returned as the row.
  if (row.Category == "would remove") {
    if (Error err = root->RemoveFile(row.Path)) return Error::Wrap("removing social workflow: ", err);
  } else if (row.Category == "would copy" || row.Category == "would overwrite") {
    if (Error err = files::writeFileWithParentObserver(*root, row.Path, (*plan)->Content, observer)) return err;
  }
  return std::optional<stage::SwatchResult>(row);
}

}  // namespace vestak::wiki
