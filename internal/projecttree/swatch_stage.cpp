/*
 * Writes the configured swatches into a project and gives a row for each entry it handles.
 * processSwatches first obtains the Go swatches and the JavaScript policies, then walks the
 * entries in order: it drops those of other stages, skips those a policy or an unknown repository
 * holds back, and passes the rest with filled placeholders to processSwatch. The root `.gitignore`
 * has its own path, in which checkIgnoreRoot serves both the check before a run and the checks
 * around the create.
 */
#include "internal/projecttree/swatch_stage.hpp"

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "internal/config/scalar_emitter.hpp"
#include "internal/inspect/policy.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/repo_address.hpp"
#include "internal/platform/text.hpp"
#include "internal/projecttree/go_swatches.hpp"
#include "internal/projecttree/swatch_write.hpp"
#include "internal/swatch/registry.hpp"

namespace vestak::projecttree {

namespace {

// Entries that other stages write.
bool leftToOtherStages(std::string_view path, const std::set<std::string>& reserved) {
  // A match gives the entry no row here at all, unlike a policy skip, which is reported.
  return reserved.count(std::string(path)) > 0 || path == ".github/dependabot.yml" || path == ".vestak.yml" ||
         path == ".github/workflows/vestak-pages.yml" || swatch::IsWiki(path) || swatch::IsPagesStarter(path);
}

}  // namespace

std::string TokenContext::Substitute(std::string_view content, std::string_view path) const {
  if (path == ".github/FUNDING.yml") {
    // The login comes from the network and lands in YAML: as one quoted
    // scalar it can never add a line or a key.
    auto quoted = config::YAMLQuoted(Username);
    // The search text includes the quotes around the placeholder, since the replacement brings its
    // own; matching the braces alone would leave two pairs. If quoting fails, the value becomes an
    // empty string.
    return platform::ReplaceAll(content, "\"{{GITHUB_USERNAME}}\"", quoted.ok() ? *quoted : std::string("\"\""));
  }
  // Both parts are needed, as an owner without a repository gives no usable address.
  bool repoKnown = !Owner.empty() && !Repo.empty();
  // Every byte but the unreserved ones is percent-encoded, so that a name
  // can only ever fill its own path segment.
  std::string base = platform::RepoWebURL(Host, platform::PercentEncode(Owner), platform::PercentEncode(Repo));
  if (path == ".github/ISSUE_TEMPLATE/config.yml" && repoKnown) {
    // With owner `team` and repository `a b` the address ends in
    // `/team/a%20b/blob/HEAD/SUPPORT.md`. GitHub resolves HEAD to the default branch, so the
    // branch name is not needed.
    return platform::ReplaceAll(content, "{{SUPPORT_URL}}", base + "/blob/HEAD/SUPPORT.md");
  }
  if (path == "SECURITY.md" && repoKnown) {
    return platform::ReplaceAll(content, "{{ADVISORY_URL}}", base + "/security/advisories/new");
  }
  // With no repository known, the two files above come back with their raw placeholders, so a
  // caller has to ask WaitsForRepository first.
  return std::string(content);
}

bool TokenContext::WaitsForRepository(std::string_view path) const {
  bool repoKnown = !Owner.empty() && !Repo.empty();
  // These are the same two paths that Substitute fills from the repository. A new placeholder of
  // that kind has to be added in both places, or its raw text would be written.
  return !repoKnown && (path == ".github/ISSUE_TEMPLATE/config.yml" || path == "SECURITY.md");
}

Result<bool> checkIgnoreRoot(const platform::RootFS& root) {
  if (Error err = files::checkParents(root, kIgnoreRootPath, "swatch parent")) return err;
  auto info = root.Lstat(kIgnoreRootPath);
  if (!info.ok()) {
    // Missing is an ordinary answer; other failures stay errors, so an unreadable path is not
    // mistaken for a free one.
    if (platform::IsNotExist(info.error())) return false;
    return Error::Wrap("checking swatch destination " + platform::Quote(kIgnoreRootPath) + ": ", info.error());
  }
  // Lstat does not follow links, so a link counts as present even when its target is gone.
  if (info->IsSymlink() || info->IsRegular()) return true;
  if (info->IsDir()) return Error::New("swatch destination " + platform::Quote(kIgnoreRootPath) + " is a directory");
  return Error::New("swatch destination " + platform::Quote(kIgnoreRootPath) + " is not a regular file or symlink");
}

Result<stage::SwatchResult> processIgnoreRoot(const platform::RootFS& root, std::string_view path,
                                              swatch::AlterationMode alteration, std::string_view content,
                                              stage::ApplyMode mode, const files::publishHooks* hooks) {
  const std::string p(path);
  const stage::SwatchResult preserved{p, stage::SwatchCategory::NoChange, stage::NamedReason::ExistingRootPreserved};
  // Looks at kIgnoreRootPath and not at `path`, so the caller must pass that same path.
  auto exists = checkIgnoreRoot(root);
  if (!exists.ok()) return Error::Wrap("checking swatch " + platform::Quote(path) + ": ", exists.error());
  // An existing root ignore file belongs to the project, recut or not.
  if (*exists) {
    if (stage::ShouldWrite(mode)) {
      // Runs even though the file is kept, but changes the disk and is therefore left out of a
      // preview.
      if (Error err = files::removeLeftoversBeside(root, path)) return err;
    }
    return preserved;
  }
  // Comes after the check for an existing file, so a mode that is neither of these two is an error
  // only when the file is missing.
  if (alteration != swatch::AlterationMode::Always && alteration != swatch::AlterationMode::FirstFit) {
    return Error::New("unknown alteration mode " + platform::Quote(swatch::word(alteration)) + " for swatch " +
                      platform::Quote(path));
  }
  if (stage::ShouldWrite(mode)) {
    // The earlier check cannot rule out a file created since. Create-only makes the write give way
    // to it, and `changed` then comes back false without an error.
    files::publication created =
        files::publishFile(root, path, content, /*createOnly=*/true, hooks ? *hooks : files::publishHooks{});
    if (created.err) return created.err;
    if (!created.changed) {
      // Something appeared between the check and the create; it wins.
      auto again = checkIgnoreRoot(root);
      if (!again.ok()) {
        return Error::Wrap("checking swatch " + platform::Quote(path) + " after protected create: ", again.error());
      }
      // After a create that changed nothing, a file or link found now is the project's and is
      // preserved; finding nothing is an error, because neither version stands there.
      if (*again) return preserved;
      return Error::New("swatch destination " + platform::Quote(path) + " disappeared during protected create");
    }
  }
  // Reached after a successful create and in a preview alike.
  return stage::SwatchResult{p, stage::SwatchCategory::WouldCopy, {}};
}

Error preflightIgnoreRoot(const config::Config* cfg, const std::string& projectDir) {
  if (!cfg) return Error();
  for (const config::SwatchEntry& entry : cfg->Swatches) {
    if (entry.Path != kIgnoreRootPath || !config::SwatchActive(cfg, entry.Path) ||
        entry.mode() == swatch::AlterationMode::Never) {
      continue;
    }
    auto root = platform::RootFS::Open(projectDir);
    if (!root.ok()) return Error::Wrap("opening project root " + platform::Quote(projectDir) + ": ", root.error());
    auto exists = checkIgnoreRoot(*root);
    // Closed before the result is examined, so the failing path closes it too.
    Error closed = root->Close();
    if (!exists.ok()) return Error::Wrap("checking protected ignore root: ", exists.error());
    (void)closed;  // a read-only handle: nothing to lose on close
    return Error();
  }
  return Error();
}

stage::RowsResult<stage::SwatchResult> processSwatches(const config::Config* cfg, const std::string& projectDir,
                                                       stage::ApplyMode mode, const TokenContext* tokens,
                                                       const std::set<std::string>& reserved, userBackups* backups) {
  static const TokenContext kNoTokens;
  const TokenContext& ctx = tokens ? *tokens : kNoTokens;
  const std::vector<config::SwatchEntry> none;
  const std::vector<config::SwatchEntry>& entries = cfg ? cfg->Swatches : none;

  goSwatchMap goSwatches;
  // An empty map still counts as prepared; only an absent one leads to rendering here, which is
  // where DefaultBranch is used.
  if (ctx.GoSwatches) {
    goSwatches = *ctx.GoSwatches;
  } else {
    auto prepared = prepareGoSwatches(cfg, projectDir, mode, ctx.DefaultBranch, ctx.Host);
    if (!prepared.ok()) return {{}, prepared.error()};
    goSwatches = std::move(*prepared);
  }

  // The JavaScript policy of every entry that could be written, also of
  // those that another stage handles.
  std::map<std::string, inspect::JavaScriptPolicy> jsPolicies;
  // Done for all entries before the first swatch is written, so each verdict describes the project
  // before those writes, and a failing inspection ends the stage with no rows.
  for (const config::SwatchEntry& entry : entries) {
    if (!config::SwatchActive(cfg, entry.Path) || entry.mode() == swatch::AlterationMode::Never) continue;
    auto policy = inspect::InspectJavaScriptPolicy(projectDir, entry.Path);
    if (!policy.ok()) return {{}, policy.error()};
    jsPolicies[entry.Path] = std::move(*policy);
  }

  auto root = platform::RootFS::Open(projectDir);
  if (!root.ok()) {
    return {{}, Error::Wrap("opening project root " + platform::Quote(projectDir) + ": ", root.error())};
  }

  std::vector<stage::SwatchResult> rows;
  for (const config::SwatchEntry& entry : entries) {
    const std::string& path = entry.Path;
    if (!config::SwatchActive(cfg, path) || leftToOtherStages(path, reserved)) continue;

    // A "never" entry was left out of the map above, so it passes this test and goes on to
    // processSwatch.
    if (auto js = jsPolicies.find(path); js != jsPolicies.end() && !js->second.Reason.empty()) {
      rows.push_back({path, stage::SwatchCategory::Skipped, stage::SwatchReason::Text(js->second.Reason)});
      continue;
    }
    if (entry.mode() != swatch::AlterationMode::Never) {
      auto reason = inspect::PythonPolicyReason(projectDir, path);
      // Earlier entries may already be written by now, so from here on a failure returns their
      // rows with it.
      if (!reason.ok()) return {std::move(rows), reason.error()};
      if (!reason->empty()) {
        rows.push_back({path, stage::SwatchCategory::Skipped, stage::SwatchReason::Text(*reason)});
        continue;
      }
    }

    // Written with its address once a run knows the repository, never
    // with the raw placeholder.
    if (entry.mode() != swatch::AlterationMode::Never && ctx.WaitsForRepository(path)) {
      rows.push_back({path, stage::SwatchCategory::Skipped, stage::NamedReason::WaitsForRemote});
      continue;
    }

    std::string content;
    // A prepared Go swatch takes the place of the embedded text; both then go through Substitute.
    if (auto go = goSwatches.find(path); go != goSwatches.end()) {
      content = go->second;
    } else {
      auto embedded = swatch::Content(path);
      if (!embedded.ok()) {
        return {std::move(rows), Error::Wrap("reading swatch " + platform::Quote(path) + ": ", embedded.error())};
      }
      content = std::move(*embedded);
    }
    content = ctx.Substitute(content, path);

    Result<swatch::AlterationMode> alteration = config::SwatchMode(entry);
    if (!alteration.ok()) return {std::move(rows), alteration.error()};
    auto row = processSwatch(*root, path, *alteration, content, mode, nullptr, backups);
    // The failing entry itself gets no row; the error stands for it.
    if (!row.ok()) return {std::move(rows), row.error()};
    rows.push_back(std::move(*row));
  }
  return {std::move(rows), Error()};
}

}  // namespace vestak::projecttree
