/*
 * Produces the rows of the health and drift report and prints them. CheckHealth opens the project
 * root once, classifies each expected path, and reads the content of LICENSE alone, which goes
 * through the placeholder scan. CheckConfigDiff compares configuration entries with a registry in
 * both directions without touching the disk. Both group their rows by kind and sort each group by
 * path, and FormatOutput prints rows in the order it receives them. Problems with files turn into
 * rows, not errors.
 */
#include "internal/measure/health.hpp"

#include <algorithm>
#include <map>
#include <ostream>
#include <set>

#include <fmt/format.h>

#include "internal/termtext/escape.hpp"

namespace vestak::measure {

namespace {

// Inclusive: a licence of 1048576 bytes is inspected, one of 1048577 is not.
constexpr uint64_t kLicenceLimit = 1048576;

// One shared instance, because CheckHealth recognises this error by its node through sameError and
// not by its text. Building a new error with the same message elsewhere would be reported as a
// failed read.
const Error& licenceTooLarge() {
  static const Error err = Error::New("licence exceeds maximum size of 1 MiB");
  return err;
}

bool sameError(const Error& a, const Error& b) { return a.node() == b.node(); }

// Each list sorted by path (byte order), then the lists joined in order.
template <class Row>
std::vector<Row> concatSortedByPath(std::vector<std::vector<Row>> lists) {
  std::vector<Row> out;
  for (std::vector<Row>& list : lists) {
    // The sort is stable, so rows with equal paths keep the order in which they were found.
    std::stable_sort(list.begin(), list.end(), [](const Row& a, const Row& b) { return a.Path < b.Path; });
    out.insert(out.end(), list.begin(), list.end());
  }
  return out;
}

bool isRegularFile(const platform::RootFS* root, const std::string& path) {
  if (!root) return false;
  // Lstat does not follow a final link, so a link counts as not regular even when its target is a
  // regular file, and so does a directory.
  Result<platform::FileInfo> info = root->Lstat(path);
  return info.ok() && info->IsRegular();
}

Result<std::string> readLicence(const platform::RootFS& root, const std::string& path) {
  Result<platform::File> file = root.OpenRead(path);
  if (!file.ok()) return Error::Wrap("opening licence: ", file.error());
  // Type and size are taken from the open handle, since the path may have come to name another
  // file after the check in CheckHealth.
  Result<platform::FileInfo> info = file->Stat();
  if (!info.ok()) return Error::Wrap("reading licence metadata: ", info.error());
  if (!info->IsRegular()) return Error::New("licence is not a regular file");
  if (info->size > kLicenceLimit) return licenceTooLarge();
  // The limit is applied again while reading because the file can grow after Stat. Either way the
  // caller sees the same error.
  Result<std::string> bytes = file->ReadAllLimited(kLicenceLimit);
  if (!bytes.ok()) {
    if (bytes.error().Is<platform::ErrTooLarge>()) return licenceTooLarge();
    return Error::Wrap("reading licence: ", bytes.error());
  }
  return bytes;
}

// Entries must be in the form that normalised returns, lower case with single blanks, or they can
// never match.
const std::set<std::string>& placeholderWords() {
  static const std::set<std::string> words = {"year",    "yyyy",          "fullname", "name of copyright owner",
                                              "name of copyright holder", "software name", "project",
                                              "projecturl", "email"};
  return words;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The text split at white space, joined by single blanks, lower-cased.
std::string normalised(std::string_view text) {
  std::string out;
  bool gap = false;
  for (char c : text) {
    if (isSpace(c)) {
      // A blank is only noted here and written before the next visible character, so leading and
      // trailing white space vanish: " Project " becomes "project".
      gap = !out.empty();
      continue;
    }
    if (gap) out += ' ';
    gap = false;
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF, which bytes above 127 can be where char is signed.
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

void writeResultLine(std::string& out, std::string_view label, const std::string& path, const std::string& detail) {
  std::string text = detail.empty() ? path : path + " " + detail;
  // Path and detail are joined before escaping, so control characters in either are escaped. The
  // longest label, "not-configured:", has 15 characters, which leaves one blank in the 16-wide
  // column.
  out += fmt::format("{:<16}{}\n", label, termtext::EscapeControlText(text));
}

}  // namespace

std::ostream& operator<<(std::ostream& os, HealthStatus s) { return os << word(s); }
std::ostream& operator<<(std::ostream& os, DiffCategory c) { return os << word(c); }

bool hasUnresolvedPlaceholders(std::string_view text) {
  // Opening parentheses that have a match: a "]" right before one ends a
  // Markdown link, not a placeholder.
  std::vector<bool> matchedParen(text.size(), false);
  std::vector<size_t> open;
  for (size_t i = 0; i < text.size(); ++i) {
    // Skips the escaped character, so "\(" neither opens nor closes a pair.
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '(') {
      open.push_back(i);
    } else if (text[i] == ')' && !open.empty()) {
      matchedParen[open.back()] = true;
      open.pop_back();
    }
  }
  constexpr size_t kNone = std::string_view::npos;
  // Only the latest opener of each kind is remembered, so "[[year]" is judged by its inner bracket
  // and still matches.
  size_t bracket = kNone, brace = kNone;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '[') {
      bracket = i;
    } else if (c == '{') {
      brace = i;
    } else if (c == ']' || c == '}') {
      size_t& opener = c == ']' ? bracket : brace;
      if (opener == kNone) continue;
      size_t from = opener;
      // Cleared before the link test, so a later closer cannot pair with an opener that has been
      // used.
      opener = kNone;
      // The parenthesis must follow directly and be matched: "[project](unclosed" and "[project]
      // (x)" remain placeholders.
      if (c == ']' && i + 1 < text.size() && text[i + 1] == '(' && matchedParen[i + 1]) continue;
      // For "[yyyy]" the opener is at 0 and the closer at 5, so the four characters from 1 are
      // looked up.
      if (placeholderWords().count(normalised(text.substr(from + 1, i - from - 1)))) return true;
    }
  }
  return false;
}

std::vector<HealthResult> CheckHealth(const std::string& projectDir) {
  std::vector<std::string> paths;
  for (const swatch::Swatch& s : swatch::HealthSwatches()) paths.push_back(s.Path);
  paths.push_back("LICENSE");

  Result<platform::RootFS> opened = platform::RootFS::Open(projectDir);
  // If the project directory cannot be opened, root stays null and every listed path is reported
  // missing.
  const platform::RootFS* root = opened.ok() ? &*opened : nullptr;
  std::vector<HealthResult> rows;
  for (const std::string& path : paths) {
    if (!isRegularFile(root, path)) {
      rows.push_back({path, HealthStatus::Missing, ""});
      continue;
    }
    if (path != "LICENSE") {
      rows.push_back({path, HealthStatus::Present, ""});
      continue;
    }
    // root is not null here, since isRegularFile returns false without one.
    Result<std::string> licence = readLicence(*root, path);
    if (!licence.ok()) {
      rows.push_back({path, HealthStatus::Warning,
                      sameError(licence.error(), licenceTooLarge()) ? "(not inspected: exceeds 1 MiB)"
                                                                    : "(not inspected: read failed)"});
    } else if (hasUnresolvedPlaceholders(*licence)) {
      rows.push_back({path, HealthStatus::Warning, "(contains unresolved placeholders)"});
    } else {
      rows.push_back({path, HealthStatus::Present, ""});
    }
  }
  // An existing README.md gets no row; a missing one is a warning, not a missing row.
  if (!isRegularFile(root, "README.md"))
    rows.push_back({"README.md", HealthStatus::Warning, "(not managed by vestak)"});
  if (root) (void)opened->Close();
  return SortHealthResults(std::move(rows));
}

std::vector<DiffResult> CheckConfigDiff(const config::Config& cfg, const std::vector<swatch::Swatch>& registry) {
  std::map<std::string, std::string> configured;
  for (const config::SwatchEntry& e : cfg.Swatches) {
    // Inactive paths are dropped on both sides, so an entry for a language that is off shows up
    // neither as not configured nor as config-only.
    if (config::SwatchActive(&cfg, e.Path)) configured[e.Path] = e.Alteration;
  }
  std::map<std::string, const swatch::Swatch*> known;
  for (const swatch::Swatch& s : registry) {
    // Points into registry, which must stay unchanged while the map is in use.
    if (config::SwatchActive(&cfg, s.Path)) known[s.Path] = &s;
  }
  std::vector<DiffResult> notConfigured, configOnly, modeDiffers;
  for (const swatch::Swatch& s : registry) {
    if (config::SwatchActive(&cfg, s.Path) && !configured.count(s.Path)) {
      notConfigured.push_back({s.Path, DiffCategory::NotConfigured, ""});
    }
  }
  // Goes over the entries rather than the map, so each repeated entry is compared on its own.
  for (const config::SwatchEntry& e : cfg.Swatches) {
    if (!config::SwatchActive(&cfg, e.Path)) continue;
    auto row = known.find(e.Path);
    if (row == known.end()) {
      configOnly.push_back({e.Path, DiffCategory::ConfigOnly, ""});
    } else if (e.mode() != row->second->DefaultAlteration) {
      modeDiffers.push_back({e.Path, DiffCategory::ModeDiffers,
                             "(config: " + e.Alteration + ", default: " +
                                 std::string(swatch::word(row->second->DefaultAlteration)) + ")"});
    }
  }
  return concatSortedByPath<DiffResult>({std::move(notConfigured), std::move(configOnly), std::move(modeDiffers)});
}

std::vector<HealthResult> SortHealthResults(std::vector<HealthResult> rows) {
  // A status other than Missing or Warning falls into the present group.
  std::vector<HealthResult> missing, warning, present;
  for (HealthResult& r : rows) {
    (r.Status == HealthStatus::Missing   ? missing
     : r.Status == HealthStatus::Warning ? warning
                                         : present)
        .push_back(std::move(r));
  }
  return concatSortedByPath<HealthResult>({std::move(missing), std::move(warning), std::move(present)});
}

std::string FormatOutput(const std::vector<HealthResult>& health, const std::vector<DiffResult>& drift,
                         bool configExists) {
  std::string out;
  for (const HealthResult& r : health) writeResultLine(out, std::string(word(r.Status)) + ":", r.Path, r.Detail);
  for (const DiffResult& r : drift) writeResultLine(out, std::string(word(r.Category)) + ":", r.Path, r.Detail);
  if (!configExists) {
    out += "\nNo .vestak.yml found. Run `vestak fit <path>` to initialise, or create `.vestak.yml` manually to "
           "enable configuration alignment checks.\n";
  }
  return out;
}

}  // namespace vestak::measure
