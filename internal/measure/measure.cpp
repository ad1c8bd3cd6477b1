/*
 * Measures a project directory and turns the result into a report document. Measure starts from
 * the CheckHealth rows; with a config it also compares the swatches for drift, then lets the
 * shell, JavaScript, Python and social image checks append health rows. A policy inspection can
 * also remove a drift row, so CheckConfigDiff has to run before the inspectors. Inspector failures
 * become warning rows, while a failed config lookup or load ends the measure. measureDocument then
 * maps health rows first and drift rows second onto report items, without touching the disk.
 */
#include "internal/measure/measure.hpp"

#include <algorithm>

#include "internal/config/load.hpp"
#include "internal/inspect/policy.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/rootfs.hpp"

namespace vestak::measure {

namespace {

/// A language policy as `measure` needs it from any of the inspectors.
struct policyOutcome {
  // Shown as the row's detail. In Measure's loop, text here also clears the path's not-configured
  // drift, even if the file itself is absent.
  std::string reason;
  bool adoption = false;
  bool present = false;
};

using policyInspector = Result<policyOutcome> (*)(const std::string& dir, const std::string& path);

// Narrows the shell inspector's result to the shared fields, so that Measure can call it through
// the same function pointer as the JavaScript one.
Result<policyOutcome> shellOutcome(const std::string& dir, const std::string& path) {
  Result<inspect::ShellPolicy> p = inspect::InspectShellPolicy(dir, path);
  if (!p.ok()) return p.error();
  return policyOutcome{p->Reason, p->AdoptionRequired, p->Present};
}

Result<policyOutcome> javaScriptOutcome(const std::string& dir, const std::string& path) {
  Result<inspect::JavaScriptPolicy> p = inspect::InspectJavaScriptPolicy(dir, path);
  if (!p.ok()) return p.error();
  return policyOutcome{p->Reason, p->AdoptionRequired, p->Present};
}

// Removes only the not-configured rows of this one path; a row of another category, such as
// mode-differs, stays.
void dropNotConfigured(std::vector<DiffResult>& drift, const std::string& path) {
  std::erase_if(drift,
                [&](const DiffResult& d) { return d.Path == path && d.Category == DiffCategory::NotConfigured; });
}

// The Python policy files: the inspector's reason, then the file itself.
HealthResult pythonRow(const std::string& dir, const std::string& path, std::vector<DiffResult>& drift,
                       std::vector<std::string>& warnings) {
  Result<inspect::PythonPolicy> policy = inspect::InspectPythonPolicy(dir, path);
  // A failed inspection is a row of its own, and the path's drift rows stay as they were.
  if (!policy.ok()) return {path, HealthStatus::Warning, policy.error().Message()};
  for (const std::string& warning : policy->Warnings) {
    // Both Python paths add to the same list, so a sentence they share is kept once, in order of
    // first appearance.
    if (std::find(warnings.begin(), warnings.end(), warning) == warnings.end()) warnings.push_back(warning);
  }
  if (!policy->Reason.empty()) dropNotConfigured(drift, path);
  HealthResult row{path, policy->AdoptionRequired ? HealthStatus::Warning : HealthStatus::Present, policy->Reason};
  Result<platform::FileInfo> info = platform::LstatPath(dir + "/" + path);
  if (!info.ok()) {
    if (platform::IsNotExist(info.error())) {
      // An absent file counts as missing only when the inspector gave no reason. With a reason,
      // such as a conflicting pyproject.toml, the row keeps the warning or present status chosen
      // above.
      if (policy->Reason.empty()) row.Status = HealthStatus::Missing;
      return row;
    }
    return {path, HealthStatus::Warning,
            "cannot inspect Python policy " + platform::Quote(path) + ": " + info.error().Message() +
                "; check file permissions"};
  }
  // LstatPath does not follow a final symlink, so a link to a regular file ends up here too.
  if (!info->IsRegular()) {
    return {path, HealthStatus::Warning,
            "unsafe Python policy " + platform::Quote(path) +
                "; replace it with a regular file, not a directory or "
                "symlink"};
  }
  return row;
}

}  // namespace

Result<MeasureResult> Measure(const std::string& projectDir) {
  MeasureResult out;
  out.health = CheckHealth(projectDir);
  Result<bool> exists = config::Exists(projectDir);
  if (!exists.ok()) return exists.error();
  out.configExists = *exists;
  // Without a config the drift stays empty and only the CheckHealth rows are reported.
  if (out.configExists) {
    Result<config::Config> loaded = config::Load(projectDir);
    if (!loaded.ok()) return Error::Wrap("loading config: ", loaded.error());
    const config::Config& cfg = *loaded;
    out.drift = CheckConfigDiff(cfg, swatch::All());

    struct policyTable {
      bool applies;
      std::vector<std::string> paths;
      policyInspector inspector;
    };
    const policyTable tables[] = {
        {config::ShellEnabled(&cfg), {".shellcheckrc", ".editorconfig"}, shellOutcome},
        {config::JavaScriptEnabled(&cfg), {".oxlintrc.json", ".prettierrc.json", ".prettierignore"}, javaScriptOutcome},
    };
    for (const policyTable& table : tables) {
      if (!table.applies) continue;
      for (const std::string& path : table.paths) {
        // A swatch set to never gets no policy row at all, not even a missing one.
        if (config::SwatchSetToNever(cfg, path)) continue;
        Result<policyOutcome> policy = table.inspector(projectDir, path);
        const std::string detail = policy.ok() ? policy->reason : policy.error().Message();
        HealthStatus status = HealthStatus::Missing;
        // A reason without a file still counts as present: a .shellcheckrc in a parent directory
        // covers the project, so its not-configured row goes as well.
        if ((policy.ok() && policy->present) || !detail.empty()) {
          dropNotConfigured(out.drift, path);
          status = HealthStatus::Present;
        }
        // Overrides the status set above. The error test must come first, because policy has no
        // value to read after a failure.
        if (!policy.ok() || policy->adoption) status = HealthStatus::Warning;
        out.health.push_back({path, status, detail});
      }
    }
    if (config::PythonEnabled(&cfg)) {
      for (const std::string path : {"ruff.toml", "pyrightconfig.json"}) {
        if (!config::SwatchSetToNever(cfg, path)) out.health.push_back(pythonRow(projectDir, path, out.drift, out.warnings));
      }
    }
    if (config::SocialEnabled(&cfg) || config::PagesEnabled(&cfg)) {
      // A directory that cannot be opened here adds no image row and does not fail the measure.
      Result<platform::RootFS> root = platform::RootFS::Open(projectDir);
      if (root.ok()) {
        std::vector<HealthResult> image = CheckSocialOG(&*root, config::EffectiveSocialOGOutput(&cfg));
        out.health.insert(out.health.end(), image.begin(), image.end());
        (void)root->Close();
      }
    }
  }
  // Sorted last, since the policy and image rows were appended after those of CheckHealth.
  out.health = SortHealthResults(std::move(out.health));
  return out;
}

output::Document measureDocument(const std::string& context, const MeasureResult& result) {
  output::Document doc;
  doc.Command = "measure";
  doc.Context = context;
  for (const HealthResult& r : result.health) {
    output::Item item;
    item.Domain = "Files";
    item.Category = output::Section::CommunityHealth;
    // Missing and warning share one outcome; the Action word below still tells them apart.
    item.Outcome =
        r.Status == HealthStatus::Present ? output::Outcome::AlreadyMatches : output::Outcome::NeedsAttention;
    item.Action = std::string(word(r.Status));
    item.Name = r.Path;
    item.Reason = r.Detail;
    item.Provenance = r.Path;
    doc.Items.push_back(std::move(item));
  }
  for (const DiffResult& r : result.drift) {
    output::Item item;
    item.Domain = "Configuration";
    item.Category = output::Section::Swatches;
    item.Outcome = output::Outcome::NeedsAttention;
    item.Action = std::string(word(r.Category));
    item.Name = r.Path;
    item.Reason = r.Detail;
    item.Provenance = r.Path;
    doc.Items.push_back(std::move(item));
  }
  if (!result.configExists) {
    doc.Notices.push_back(output::Notice{"notice", "No .vestak.yml found."});
    output::Guidance g;
    g.Order = 1;
    g.Kind = output::GuidanceKind::Step;
    g.Text = "Run `vestak fit <path>` to initialise.";
    doc.Guidance.push_back(std::move(g));
  }
  // Counted after both loops, so that the summary covers health and drift items alike.
  doc.Summary = output::Count(doc.Items);
  return doc;
}

}  // namespace vestak::measure
