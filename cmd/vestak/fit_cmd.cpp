#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "cmd/vestak/commands.hpp"
#include "internal/config/defaults.hpp"
#include "internal/config/load.hpp"
#include "internal/config/repo_metadata.hpp"
#include "internal/config/validate_repository.hpp"
#include "internal/config/writer.hpp"
#include "internal/gh/auth.hpp"
#include "internal/gh/repo.hpp"
#include "internal/gh/repo_settings.hpp"
#include "internal/output/document.hpp"
#include "internal/output/progress.hpp"
#include "internal/platform/quote.hpp"

namespace vestak::cmd {

namespace {

namespace fs = std::filesystem;

/// The last element of the path's absolute form (of the path as typed when
/// it cannot be made absolute): "." names the current directory.
std::string projectName(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(path), ec);
  if (ec) p = fs::path(path);
  p = p.lexically_normal();
  while (!p.empty() && p.filename().empty() && p != p.root_path()) p = p.parent_path();
  std::string name = p.filename().string();
  return name.empty() ? p.string() : name;
}

/// Creates the directory and every missing parent, new ones with 0755.
Error makeDirectories(const std::string& path) {
  if (path.empty()) return Error::New("creating project directory \"\": empty path");
  std::string current;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    current = path.substr(0, slash);
    pos = slash + 1;
    if (current.empty()) continue;  // the root of an absolute path
    if (::mkdir(current.c_str(), 0755) == 0) continue;
    int err = errno;
    struct stat st {};
    if (err == EEXIST && ::stat(current.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    if (err == EEXIST) err = ENOTDIR;
    std::string reason = std::strerror(err);
    if (!reason.empty()) reason[0] = char(std::tolower(static_cast<unsigned char>(reason[0])));
    return Error::New("creating project directory " + platform::Quote(path) + ": mkdir " + platform::Quote(current) +
                      ": " + reason);
  }
  return Error();
}

bool isDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

/// The path to use on the file system: a link to a directory is followed,
/// as the directory itself is meant (the rooted file handles refuse a link
/// as their root, but not a path that ends in "/").
std::string directoryPath(const std::string& path) {
  struct stat st {};
  if (!path.empty() && path.back() != '/' && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
      isDirectory(path)) {
    return path + "/";
  }
  return path;
}

/// The loader's refusal of a repository text it would not read back.
Error checkRepositoryText(const std::string& value, bool homepage) {
  config::Config probe;
  probe.Repository.emplace();
  if (homepage) {
    probe.Repository->Homepage = value;
  } else {
    probe.Repository->Description = value;
  }
  return config::ValidateRepoStringSettings(probe);
}

}  // namespace

Error FitCmd::Run() {
  vestak::output::Policy policy = PolicyOrDefault();
  vestak::output::Progress progress = vestak::output::StartProgress(policy);
  vestak::output::StageEvent last;
  auto send = [&](const char* id, const char* label, std::string_view phase) {
    vestak::output::StageEvent e;
    e.ID = id;
    e.Label = label;
    e.Phase = std::string(phase);
    last = e;
    progress.Observe(e);
  };
  auto fail = [&](Error err) {
    vestak::output::StageEvent e = last;
    e.Phase = std::string(vestak::output::kPhaseError);
    e.Err = err;
    progress.Observe(e);
    progress.Stop();
    return err;
  };
  // Warnings of this run go above the progress line. The writer lives in
  // the progress, so it is not left behind in the record.
  platform::Writer& warnings = progress.WarningWriter(Stderr());
  // A link to a directory stands for the directory, in every step.
  const std::string dir = directoryPath(Path);

  send("repository", "Finding repository", vestak::output::kPhaseStart);
  // A description the written file could not be read back with is refused
  // before anything is created.
  if (Description) {
    if (Error err = checkRepositoryText(*Description, false)) return fail(err);
  }
  gh::RepoContextResult repo;
  if (isDirectory(dir)) {
    auto found = gh::RepoContextAt(dir);
    if (!found.ok()) return fail(found.error());
    if (Error err = gh::CheckRemoteHost(*found)) return fail(err);
    repo = *found;
  }
  send("repository", "Repository found", vestak::output::kPhaseComplete);

  send("auth", "Verifying GitHub authentication", vestak::output::kPhaseStart);
  auto login = gh::VerifyAuth(repo.host);
  if (!login.ok()) return fail(login.error());
  send("auth", "GitHub authentication verified", vestak::output::kPhaseComplete);

  if (Error err = makeDirectories(dir)) return fail(err);

  auto exists = config::Exists(dir);
  if (!exists.ok()) return fail(exists.error());
  if (*exists) {
    return fail(Error::New(".vestak.yml already exists at " + Path +
                           "; edit it directly to change swatch configuration"));
  }

  auto cfg = config::DefaultConfig(License);
  if (!cfg.ok()) return fail(cfg.error());

  if (repo.found) {
    auto metadata = gh::ReadRepoMetadata(*login->client, repo.owner, repo.name);
    if (!metadata.ok()) return fail(metadata.error());
    // Texts from GitHub that the written file could not be read back with
    // are left out (absent, not empty, so that no later run clears them
    // on GitHub), with a warning.
    bool dropped[2] = {false, false};
    for (bool homepage : {false, true}) {
      const std::optional<std::string>& text = homepage ? metadata->Homepage : metadata->Description;
      if (!text) continue;
      if (Error err = checkRepositoryText(*text, homepage)) {
        (void)warnings.Write("warning: leaving out the repository " +
                             std::string(homepage ? "homepage" : "description") + " from GitHub: " + err.Message() +
                             "\n");
        dropped[homepage] = true;
      }
    }
    const bool ownHomepage = config::HomepageDeclared(*cfg);
    config::MergeRepoMetadata(*cfg, *metadata, Description);
    if (dropped[0] && !Description) cfg->Repository->Description.reset();
    if (dropped[1] && !ownHomepage) {
      cfg->Repository->Homepage.reset();
      cfg->InferredHomepage.clear();
    }
  } else {
    if (Description) {
      if (!cfg->Repository) cfg->Repository.emplace();
      cfg->Repository->Description = *Description;
    }
    std::string name = projectName(Path);
    if (Error err = checkRepositoryText(name, false)) {
      (void)warnings.Write("warning: leaving out the directory name as description: " + err.Message() + "\n");
      name.clear();
    }
    config::ApplyRepoDefaults(*cfg, name, "");
  }

  std::string date = config::TodayDate();
  send("write", "Creating configuration", vestak::output::kPhaseStart);
  config::WriteOptions writing;
  writing.removeLeftovers = true;
  if (Error err = config::Write(dir, *cfg, date, "Initially fitted", writing)) return fail(err);
  send("write", "Configuration created", vestak::output::kPhaseComplete);
  progress.Stop();

  vestak::output::Document doc;
  doc.Command = "fit";
  doc.Context = Path;
  vestak::output::Item item;
  item.Domain = "Configuration";
  item.Action = "create";
  item.Name = ".vestak.yml";
  item.Provenance = (fs::path(Path) / ".vestak.yml").lexically_normal().string();
  item.Outcome = vestak::output::Outcome::Created;
  doc.Items.push_back(std::move(item));
  vestak::output::Guidance guidance;
  guidance.Order = 1;
  guidance.Kind = vestak::output::GuidanceKind::Step;
  guidance.Text =
      "Review `.vestak.yml` in the project directory, then run `vestak baste`. Apply with `vestak alter` only after "
      "approval.";
  doc.Guidance.push_back(std::move(guidance));
  // A report that cannot be written does not change the outcome.
  static_cast<void>(vestak::output::Print(policy, "Fitted " + Path + " with .vestak.yml\n", doc));
  return Error();
}

}  // namespace vestak::cmd
