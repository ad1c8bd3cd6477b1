/*
 * Provides the project's LICENSE file from the text GitHub holds for the configured key.
 * lookAtLicence classifies what is on disk, and both entry points act on that state: ReadLicence
 * fetches the text without changing the project, and ProcessLicence reports the result and writes
 * the file when the mode allows it. A text read earlier can be passed to ProcessLicence, which
 * then needs no fetch. A regular file is never replaced, whereas a symlink is. Both functions open
 * the project root themselves and close it through closeRoot.
 */
#include "internal/projecttree/licence.hpp"

#include "internal/files/rooted_files.hpp"
#include "internal/files/rooted_steps.hpp"
#include "internal/gh/auth.hpp"
#include "internal/gh/errors.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/rootfs.hpp"
#include "internal/stage/swatch_file.hpp"

namespace vestak::projecttree {

namespace {

constexpr std::string_view kLicencePath = "LICENSE";

// A null config, an empty key and the word none all count as no licence.
bool licenceConfigured(const config::Config* cfg) { return cfg && !cfg->License.empty() && cfg->License != "none"; }

/// What lies at `LICENSE`, as far as the licence stage cares.
enum class licenceState {
  unconfigured,         // no licence configured, no regular file there
  unconfiguredPresent,  // no licence configured, a regular file there
  kept,                 // a regular file, never replaced
  missing,
  link,  // replaced by the licence text
};

Result<licenceState> lookAtLicence(const platform::RootFS& root, const config::Config* cfg) {
  Result<platform::FileInfo> info = root.Lstat(kLicencePath);
  bool exists = info.ok();
  // Only absence is an acceptable Lstat failure; anything else ends the look with an error.
  if (!exists && !platform::IsNotExist(info.error())) {
    return Error::Wrap("checking licence " + platform::Quote(kLicencePath) + ": ", info.error());
  }
  // Decided before the type checks below, so a directory or link at LICENSE is an error or a
  // replacement only when a licence is configured.
  if (!licenceConfigured(cfg)) {
    return exists && info->IsRegular() ? licenceState::unconfiguredPresent : licenceState::unconfigured;
  }
  // This has to come before the type checks, which read info and need a successful Lstat.
  if (!exists) return licenceState::missing;
  if (info->IsDir()) return Error::New("licence destination " + platform::Quote(kLicencePath) + " is a directory");
  if (info->IsRegular()) return licenceState::kept;
  if (!info->IsSymlink()) {
    return Error::New("licence destination " + platform::Quote(kLicencePath) + " is not a regular file");
  }
  return licenceState::link;
}

/// The licence text; a key that GitHub's catalogue does not hold is a
/// mistake in the configuration and told as one.
Result<std::string> fetchLicence(gh::RESTClient* client, const std::string& key) {
  if (!client) return Error::New("fetching licence " + platform::Quote(key) + ": no GitHub client");
  Result<std::string> text = gh::FetchLicence(*client, key);
  // Only a 404 is reworded; other failures, such as a 500, are returned as they came.
  const gh::HTTPError* http = text.ok() ? nullptr : text.error().As<gh::HTTPError>();
  if (http && http->status_code == 404) {
    return Error::New("unknown licence " + platform::Quote(key) +
                      " in .vestak.yml: set license to a key of GitHub's licence list (such as MIT or "
                      "Apache-2.0), or to none");
  }
  return text;
}

Result<platform::RootFS> openRoot(const std::string& projectDir) {
  Result<platform::RootFS> root = platform::RootFS::Open(projectDir);
  if (!root.ok()) return Error::Wrap("opening project root " + platform::Quote(projectDir) + ": ", root.error());
  return root;
}

// Closes the root in every case. An error already in `out` wins over a close failure, which is
// reported only if the work itself succeeded.
template <class T>
Result<T> closeRoot(platform::RootFS& root, const std::string& projectDir, Result<T> out) {
  Error closed = root.Close();
  if (!out.ok()) return out;
  if (closed) return Error::Wrap("closing project root " + platform::Quote(projectDir) + ": ", closed);
  return out;
}

}  // namespace

// Returns an empty optional when no text is needed, that is when no licence is configured or a
// regular file is already there.
Result<std::optional<std::string>> ReadLicence(const config::Config* cfg, const std::string& projectDir,
                                               gh::RESTClient* client) {
  Result<platform::RootFS> root = openRoot(projectDir);
  if (!root.ok()) return root.error();
  // Wrapping the work in a lambda lets it return early from several places and still pass through
  // closeRoot. The call is an argument, so it finishes before the root is closed.
  auto body = [&]() -> Result<std::optional<std::string>> {
    Result<licenceState> state = lookAtLicence(*root, cfg);
    if (!state.ok()) return state.error();
    if (*state != licenceState::missing && *state != licenceState::link) return std::optional<std::string>();
    Result<std::string> text = fetchLicence(client, cfg->License);
    if (!text.ok()) return text.error();
    return std::optional<std::string>(std::move(*text));
  };
  return closeRoot(*root, projectDir, body());
}

Result<std::optional<stage::SwatchResult>> ProcessLicence(const config::Config* cfg, const std::string& projectDir,
                                                          stage::ApplyMode mode, gh::RESTClient* client,
                                                          platform::Writer* warnings,
                                                          const std::optional<std::string>& read) {
  Result<platform::RootFS> root = openRoot(projectDir);
  if (!root.ok()) return root.error();

  auto body = [&]() -> Result<std::optional<stage::SwatchResult>> {
    // The state is looked up afresh here, so an earlier ReadLicence does not decide what happens
    // now.
    Result<licenceState> state = lookAtLicence(*root, cfg);
    if (!state.ok()) return state.error();
    if (*state == licenceState::unconfigured || *state == licenceState::unconfiguredPresent) {
      // The hint is given only when there is neither a file nor a configured licence, and a null
      // writer silences it.
      if (*state == licenceState::unconfigured && warnings) {
        (void)warnings->Write(
            "No licence file found and no licence configured. Add 'license: BlueOak-1.0.0' (or another "
            "identifier) to '.vestak.yml' and run 'vestak alter'.\n");
      }
      return std::optional<stage::SwatchResult>();
    }
    if (*state == licenceState::kept) {
      // No text is fetched for a kept file: the content is passed empty and the file is marked as
      // present.
      Result<stage::SwatchResult> kept =
          stage::firstFitSwatch(*root, kLicencePath, {}, /*present=*/true, stage::ShouldWrite(mode));
      if (!kept.ok()) return kept.error();
      return std::optional<stage::SwatchResult>(*kept);
    }
    bool link = *state == licenceState::link;
    // In a mode that does not write, nothing is fetched, so a mistyped key goes unnoticed here and
    // the result is still WouldCopy.
    if (stage::ShouldWrite(mode)) {
      // Falls back to a fetch when the caller passes no text.
      Result<std::string> text = read ? Result<std::string>(*read) : fetchLicence(client, cfg->License);
      if (!text.ok()) return text.error();
      // The link is removed only once the text is in hand, so a failed fetch leaves it in place.
      if (link) {
        if (Error err = files::deleteFile(*root, kLicencePath)) {
          return Error::Wrap("removing destination symlink: ", err);
        }
      }
      if (Error err = files::writeFile(*root, kLicencePath, *text)) return err;
    }
    // Missing files and links get the same category, whether or not the text was written.
    return std::optional<stage::SwatchResult>(
        stage::SwatchResult{std::string(kLicencePath), stage::SwatchCategory::WouldCopy, {}});
  };
  return closeRoot(*root, projectDir, body());
}

}  // namespace vestak::projecttree
