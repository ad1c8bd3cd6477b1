/*
 * Creates the starter site in an empty Pages directory and derives the public address shown in it.
 * processPagesStarter confirms that the directory is empty or holds an unfinished starter, builds
 * all contents in memory, then writes the files with the home page last. That order is what
 * pagesStarterInterrupted relies on to recognise a killed run and let a later one finish it. If a
 * write fails, the files created by that call are deleted again; a preview stops before writing
 * and returns the same rows.
 */
#include "internal/pages/pages_starter.hpp"

#include <ctime>
#include <string>
#include <vector>

#include "internal/files/atomic_write.hpp"
#include "internal/files/rooted_files.hpp"
#include "internal/files/rooted_steps.hpp"
#include "internal/pages/pages_links.hpp"
#include "internal/pages/pages_regions.hpp"
#include "internal/platform/paths.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/rootfs.hpp"
#include "internal/platform/text.hpp"
#include "internal/swatch/registry.hpp"

namespace vestak::pages {

using platform::Quote;

namespace {

// tm_year counts from 1900, so 125 gives "2025". The year follows the local time zone.
std::string currentYear() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return std::to_string(local.tm_year + 1900);
}

// `name` is a view, so its text must outlive the list, and it must begin with "{", the only
// character at which fillPlaceholders tries a match.
struct placeholder {
  std::string_view name;
  std::string value;
};

// Replaces every placeholder in one pass: a replacement is never scanned
// again.
std::string fillPlaceholders(std::string_view text, const std::vector<placeholder>& values) {
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    const placeholder* hit = nullptr;
    if (text[at] == '{') {
      for (const placeholder& p : values) {
        if (text.substr(at, p.name.size()) == p.name) {
          hit = &p;
          break;
        }
      }
    }
    if (hit) {
      out += hit->value;
      // Steps over the placeholder in the input only. A description that itself contains
      // "{{YEAR}}" therefore comes out with those characters intact.
      at += hit->name.size();
    } else {
      out += text[at++];
    }
  }
  return out;
}

// One file to publish, with its path relative to the project root and its final text.
struct starterFile {
  std::string destination;
  std::string content;
};

constexpr files::publishWords kStarterWords{"temporary pages starter file", "pages starter destination",
                                            "pages starter parent"};
// The presence of this file marks a starter as finished.
constexpr std::string_view kHomePage = "index.html";

// Publishes one starter file whole, never over an entry already there. A
// file an interrupted run left (`present`) stays as it is.
Error writeStarterFile(const platform::RootFS& root, const pagesPreparation& preparation, const starterFile& file,
                       bool present, std::vector<std::string>& created) {
  // Comes before the directories are made, so that nothing is created below a parent that is
  // refused.
  if (Error err = files::checkParents(root, file.destination, "pages starter parent")) return err;
  if (Error err = files::rootedMkdirAll(root, preparation.Path, 0755)) return err;
  files::publishOptions options;
  options.createOnly = true;
  options.mode = 0644;
  // The call above has already made the directory.
  options.createParents = false;
  files::publication p = files::publish(root, file.destination, file.content, options, kStarterWords);
  // Recorded before the error is looked at, so a file that did get into place can still be rolled
  // back when publish also reports a failure.
  if (p.changed) created.push_back(file.destination);
  if (p.err) return p.err;
  // An entry in the way is accepted only if the caller saw it as part of an interrupted run;
  // otherwise it stops the starter.
  if (p.appeared && !present) {
    return Error::Wrap("creating protected pages starter destination " + Quote(file.destination) + ": ", p.conflict);
  }
  return Error();
}

}  // namespace

std::string pagesConfiguredCNAME(const config::Config& cfg) {
  if (!cfg.Pages || !cfg.Pages->CNAME) return "";
  std::string_view cname = platform::Trim(*cfg.Pages->CNAME);
  while (!cname.empty() && cname.back() == '/') cname.remove_suffix(1);
  if (cname.empty()) return "";
  if (cname.starts_with("https://") || cname.starts_with("http://")) return std::string(cname) + "/";
  return "https://" + std::string(cname) + "/";
}

// The configured name wins; otherwise the address is built from the repository URL, and an empty
// string means that none could be derived. A path of "/Octo/hello.git" gives owner "octo" and the
// final segment "/hello/".
std::string pagesSiteURL(const config::Config& cfg, std::string_view repoURL) {
  std::string cname = pagesConfiguredCNAME(cfg);
  if (!cname.empty()) return cname;
  std::string_view url = platform::Trim(repoURL);
  size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string_view::npos) return "";
  std::string scheme = platform::LowerASCII(url.substr(0, schemeEnd));
  if (scheme != "https" && scheme != "http") return "";
  std::string_view rest = url.substr(schemeEnd + 3);
  size_t authorityEnd = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authorityEnd);
  // Drops user information up to the last "@". What remains must start with a host, so a bare
  // ":443" is refused.
  size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (authority.empty() || authority.front() == ':') return "";
  std::string_view path = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
  // Cut off first, so that a slash inside a query or fragment is not taken for part of the path.
  size_t queryAt = path.find_first_of("?#");
  if (queryAt != std::string_view::npos) path = path.substr(0, queryAt);
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  size_t slash = path.find('/');
  if (slash == std::string_view::npos) return "";
  std::string_view owner = path.substr(0, slash);
  std::string_view name = path.substr(slash + 1);
  if (name.ends_with(".git")) name.remove_suffix(4);
  // Exactly two parts are required: "octo/hello/wiki" is refused for its second slash, and
  // "octo/.git" because nothing is left of the name.
  if (owner.empty() || name.empty() || name.find('/') != std::string_view::npos) return "";
  // Only the owner is lowered, as it becomes part of the host name; the repository name stands in
  // the path, where case can matter.
  return "https://" + platform::LowerASCII(owner) + "." + std::string(kPagesDomain) + "/" + std::string(name) + "/";
}

Result<std::string> pagesStarterContent(const config::Config& cfg, const pagesPreparation& preparation,
                                        std::string_view swatchPath) {
  Result<std::string> content = swatch::Content(swatchPath);
  // Only the home page is filled in. The other files go out exactly as stored, which is what lets
  // pagesStarterInterrupted compare them byte for byte.
  if (!content.ok() || swatchPath != "pages/index.html") return content;
  std::string description(kDefaultPagesDescription);
  if (cfg.Repository && cfg.Repository->Description && !cfg.Repository->Description->empty()) {
    description = *cfg.Repository->Description;
  }
  std::string name = preparation.ProjectName.empty() ? "Your project" : preparation.ProjectName;
  // The values land in HTML, so each is escaped before it is put in, except the year, which is
  // only digits.
  std::string page =
      fillPlaceholders(*content, {
                                     {"{{PROJECT_NAME}}", platform::EscapeHTML(name)},
                                     {"{{DESCRIPTION}}", platform::EscapeHTML(description)},
                                     {"{{REPO_URL}}", platform::EscapeHTML(preparation.RepoURL)},
                                     {"{{SITE_URL}}", platform::EscapeHTML(pagesSiteURL(cfg, preparation.RepoURL))},
                                     {"{{YEAR}}", currentYear()},
                                 });
  return renderStaticPages(cfg, page, preparation.RepoURL);
}

// True only if the directory holds leftovers of a starter run and nothing else. Whatever is not
// recognised gives false, so that a directory with other content is not taken over.
Result<bool> pagesStarterInterrupted(const platform::RootFS& root, std::string_view path) {
  Result<platform::FileInfo> info = root.Lstat(path);
  // A missing directory is simply not interrupted; other failures are passed on.
  if (!info.ok()) return platform::IsNotExist(info.error()) ? Result<bool>(false) : Result<bool>(info.error());
  if (!info->IsDir()) return false;
  Result<std::vector<platform::DirEntry>> entries = root.ReadDir(path);
  if (!entries.ok()) return entries.error();
  // Stays false for a directory that is empty or holds only social cards.
  bool started = false;
  for (const platform::DirEntry& entry : *entries) {
    // Cards written before Pages was switched on stay beside the starter.
    if (entry.name == kSocialCardDirectory && entry.type == platform::FileType::Dir) {
      Result<bool> cards = onlySocialCards(root, pagesJoin(path, entry.name));
      // An error and a plain false both end the search; only a directory made up of cards is
      // passed over.
      if (!cards.ok() || !*cards) return cards;
      continue;
    }
    std::string starterName;
    for (const std::string& starterPath : swatch::PagesStarterPaths()) {
      std::string name = platform::BaseName(starterPath);
      if (entry.name == name || files::isTemporaryOf(entry.name, name)) starterName = starterPath;
    }
    // The home page is a starter name too, but finding it means that the last write was reached. A
    // temporary of it still counts as a leftover.
    if (starterName.empty() || entry.name == kHomePage) return false;
    started = true;
    const std::string at = pagesJoin(path, entry.name);
    Result<platform::FileInfo> item = root.Lstat(at);
    // Lstat does not follow links, so a link bearing a starter name is not regular and gives
    // false.
    if (!item.ok() || !item->IsRegular()) return false;
    if (entry.name != platform::BaseName(starterName)) continue;  // a leftover temporary
    Result<std::string> want = swatch::Content(starterName);
    if (!want.ok()) return want.error();
    // A file that was edited, or whose read fails, is not taken for a leftover. Temporaries skip
    // this comparison, as they may have been cut short.
    Result<std::string> have = root.ReadFileLimited(at, kPagesInputLimit);
    if (!have.ok() || *have != *want) return false;
  }
  return started;
}

FileRows processPagesStarter(const config::Config& cfg, const std::string& projectDir, stage::ApplyMode mode,
                             const pagesPreparation& preparation) {
  FileRows out;
  Result<platform::RootFS> root = platform::RootFS::Open(projectDir);
  if (!root.ok()) {
    out.err = root.error();
    return out;
  }
  // Looked at again even though preparePagesSource did so, because the directory may have changed
  // between the two calls.
  Result<bool> empty = pagesStarterEmpty(*root, preparation.Path);
  if (!empty.ok()) {
    out.err = empty.error();
    return out;
  }
  Result<bool> interrupted = *empty ? Result<bool>(false) : pagesStarterInterrupted(*root, preparation.Path);
  if (!interrupted.ok()) {
    out.err = interrupted.error();
    return out;
  }
  if (!*empty && !*interrupted) {
    out.err = Error::New("pages starter destination " + Quote(preparation.Path) + " is no longer empty");
    return out;
  }

  // All contents are built and checked before the first write, so a refusal in this loop leaves
  // nothing on disk.
  std::vector<starterFile> starter;
  for (const std::string& path : swatch::PagesStarterPaths()) {
    // The starter is all or nothing: one file set to never refuses the whole of it.
    if (config::SwatchSetToNever(cfg, path)) {
      out.err = Error::New("pages starter requires " + path + ", but its alteration mode is never");
      return out;
    }
    Result<std::string> content = pagesStarterContent(cfg, preparation, path);
    if (!content.ok()) {
      out.err = content.error();
      return out;
    }
    if (content->size() > kPagesInputLimit) {
      out.err = Error::New("static pages output exceeds 1 MiB");
      return out;
    }
    starter.push_back({pagesJoin(preparation.Path, platform::BaseName(path)), std::move(*content)});
  }

  std::vector<std::string> created;
  // A default Error tests false, so a preview, which skips the writes, goes straight on to the
  // rows.
  Error failed;
  if (stage::ShouldWrite(mode)) {
    // The home page last: until it is there, a killed run's starter is
    // recognised as unfinished.
    std::vector<const starterFile*> order;
    for (const starterFile& file : starter) {
      if (platform::BaseName(file.destination) != kHomePage) order.push_back(&file);
    }
    for (const starterFile& file : starter) {
      if (platform::BaseName(file.destination) == kHomePage) order.push_back(&file);
    }
    for (const starterFile* file : order) {
      // Leftovers are expected only in an interrupted directory; in an empty one, an entry found
      // now must not be accepted.
      bool present = *interrupted && root->Lstat(file->destination).ok();
      failed = writeStarterFile(*root, preparation, *file, present, created);
      // Stopping at the first failure also keeps the home page, which is last, from being written
      // over an incomplete set.
      if (failed) break;
    }
  }
  if (!failed) {
    // Rows follow the registry's order, not the order of writing, and include files that an
    // earlier run had already left in place.
    for (const starterFile& file : starter)
      out.value.push_back({file.destination, stage::SwatchCategory::WouldCopy, {}});
    return out;
  }

  // The write failure comes first, followed by any failures to clean up.
  std::vector<Error> errors{std::move(failed)};
  // Only files created by this call are deleted; those from an earlier run stay. A failed deletion
  // does not stop the remaining ones.
  for (const std::string& path : created) {
    if (Error err = files::deleteFile(*root, path)) {
      errors.push_back(Error::Wrap("removing partial pages starter " + Quote(path) + ": ", err));
    }
  }
  out.value.clear();
  out.err = Join(std::move(errors));
  return out;
}

}  // namespace vestak::pages
