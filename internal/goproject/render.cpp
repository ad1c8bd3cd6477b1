/*
 * Turns a catalogue text and the facts of a Go project into the final bytes of one file. Render
 * picks the route by path: the Dependabot file is chosen between two ready texts, while the
 * release configuration and the build workflow start from their catalogue text and have
 * `[[VESTAK_...]]` placeholders replaced by generated YAML. The helpers build whole blocks as
 * strings and keep no state between calls. The first error ends the rendering and is returned in
 * place of a partly filled text.
 */
#include "internal/goproject/render.hpp"

#include <set>

#include "internal/platform/quote.hpp"
#include "internal/platform/repo_address.hpp"
#include "internal/platform/text.hpp"
#include "internal/swatch/pages_workflow.hpp"
#include "internal/swatch/registry.hpp"

namespace vestak::goproject {

namespace {

using swatch::QuoteYAMLValue;

constexpr std::string_view kGoDisabledDependabot = "swatches/go/dependabot-disabled.yml";

// Lets a push job run only on the default branch or a tag while the
// workflow itself runs on every branch.
constexpr std::string_view kJobGuard =
    "    if: github.event_name != 'push' || github.ref == format('refs/heads/{0}', "
    "github.event.repository.default_branch) || startsWith(github.ref, 'refs/tags/')";

// The release tool's template for the image of the repository, named after
// it in lower case with "_" and "." as "-", and "image" before or after a
// name that does not begin or end with a letter or digit.
constexpr std::string_view kImageTemplateTail =
    "/{{ tolower .Env.GITHUB_REPOSITORY_OWNER }}/{{ $name := replace (replace (tolower (index (split "
    ".Env.GITHUB_REPOSITORY \"/\") 1)) \"_\" \"-\") \".\" \"-\" }}{{ if not (filter $name \"^[a-z0-9]\") }}image{{ "
    "end }}{{ $name }}{{ if not (filter $name \"[a-z0-9]$\") }}image{{ end }}";

// The block placeholders are replaced without the line end behind them, so a block that kept its
// own final LF would leave an extra empty line. One LF at most is removed.
std::string withoutFinalLF(std::string s) {
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// The image name suffix of a binary: its runs of ASCII lower-case letters
// and digits, lower-cased, joined by "-".
std::string imageSuffix(std::string_view binary) {
  // "My_Tool" gives "my-tool", and "__" gives "", which the caller has to treat as having no
  // usable name.
  std::string out;
  std::string run;
  for (char c : binary) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      run += c;
      continue;
    }
    // Any other character closes the current run. The "-" is added only between two runs, so
    // leading, trailing and repeated separators leave no trace: "_a..b_" becomes "a-b".
    if (!run.empty()) {
      if (!out.empty()) out += '-';
      out += run;
      run.clear();
    }
  }
  if (!run.empty()) {
    if (!out.empty()) out += '-';
    out += run;
  }
  return out;
}

// Builds three YAML fragments from the same list of builds (build entries, the package id list and
// image entries) and puts them into the catalogue text together with the metadata. Build IDs tie
// the fragments together, so each must be written the same way in all of them.
Result<std::string> releaseConfiguration(std::string_view catalogue, const RenderFacts& facts) {
  if (facts.builds.empty()) {
    return Error::New("rendering Go release configuration requires at least one discovered main package");
  }
  std::string builds = "builds:\n";
  std::string ids = "[";
  for (size_t i = 0; i < facts.builds.size(); ++i) {
    const Build& b = facts.builds[i];
    builds += "  - id: " + QuoteYAMLValue(b.ID) + "\n";
    builds += "    main: " + QuoteYAMLValue(b.Main) + "\n";
    builds += "    binary: " + QuoteYAMLValue(b.Binary) + "\n";
    builds += "    env: [CGO_ENABLED=0]\n";
    builds += "    goos: [linux, darwin]\n";
    builds += "    goarch: [amd64, arm64]\n";
    builds += "    flags: [-trimpath]\n";
    builds += "    ldflags:\n";
    builds += "      - \"-s -w -X main.version={{ .Version }}\"\n";
    if (i) ids += ", ";
    ids += QuoteYAMLValue(b.ID);
  }
  ids += "]";

  const std::string imageTemplate = std::string(kContainerRegistryHost) + std::string(kImageTemplateTail);
  std::string dockers = "dockers_v2:\n";
  // Suffixes already given out in this rendering; two binaries that differ only in case or
  // punctuation reduce to the same suffix.
  std::set<std::string> usedSuffixes;
  for (const Build& b : facts.builds) {
    std::string image = imageTemplate;
    // A single build takes the plain repository image name, so its binary name is not examined
    // here. With two or more, each image needs a suffix to be told apart.
    if (facts.builds.size() > 1) {
      std::string suffix = imageSuffix(b.Binary);
      if (suffix.empty()) {
        return Error::New("cannot derive a container image name for Go binary " + platform::Quote(b.Binary));
      }
      std::string chosen = suffix;
      // Counts up from 2 until the name is free: "My_Tool" takes "my-tool", then "my.tool" becomes
      // "my-tool-2". The chosen name is recorded too, so a later binary called "my-tool-2" would
      // get "my-tool-2-2".
      for (int n = 2; usedSuffixes.count(chosen) > 0; ++n) chosen = suffix + "-" + std::to_string(n);
      usedSuffixes.insert(chosen);
      image += "-" + chosen;
    }
    dockers += "  - id: " + QuoteYAMLValue(b.ID) + "\n";
    dockers += "    ids: [" + QuoteYAMLValue(b.ID) + "]\n";
    dockers += "    dockerfile: Dockerfile\n";
    dockers += "    images: [" + QuoteYAMLValue(image) + "]\n";
    dockers += "    tags:\n";
    dockers += "      - '{{ .Version }}'\n";
    // Expands to "latest" for a full release and to an empty string for a prerelease or a
    // snapshot.
    dockers += "      - '{{ if and (not .Prerelease) (not .IsSnapshot) }}latest{{ end }}'\n";
    dockers += "    platforms: [linux/amd64, linux/arm64]\n";
    dockers += "    labels:\n";
    dockers += "      org.opencontainers.image.source: '" +
               platform::HostWebURL(facts.host, "/{{ .Env.GITHUB_REPOSITORY }}") + "'\n";
    dockers += "    build_args:\n";
    dockers += "      BINARY: " + QuoteYAMLValue(b.Binary) + "\n";
  }

  Result<std::string> metadata = packageMetadata(facts.description, facts.licence);
  if (!metadata.ok()) return metadata.error();

  std::string out = platform::ReplaceAll(catalogue, "[[VESTAK_GO_BUILDS]]", withoutFinalLF(builds));
  out = platform::ReplaceAll(out, "[[VESTAK_GO_PACKAGE_IDS]]", ids);
  out = platform::ReplaceAll(out, "[[VESTAK_GO_DOCKERS]]", withoutFinalLF(dockers));
  // This placeholder is matched with its line end because the metadata lines bring their own.
  // Empty metadata thus removes the whole line instead of leaving a blank one.
  out = platform::ReplaceAll(out, "[[VESTAK_GO_PACKAGE_METADATA]]\n", *metadata);
  return out;
}

// Applies the cgo setting first, then fills in the branch filter and the job guard. A known
// default branch narrows the filter and makes the guard unnecessary; an unknown one needs the wide
// filter and the guard together.
Result<std::string> buildWorkflow(std::string_view catalogue, const RenderFacts& facts) {
  std::string text(catalogue);
  // Tests whether a value is present, not whether it is true: a present `false` still writes
  // `CGO_ENABLED` "0".
  if (facts.cgo) {
    Result<std::string> withCGO = renderGoWorkflowCGO(text, *facts.cgo);
    if (!withCGO.ok()) return withCGO.error();
    text = std::move(*withCGO);
  }
  std::string filter = "**";
  std::string_view guard = kJobGuard;
  if (!facts.defaultBranch.empty()) {
    Result<std::string> branch = swatch::workflowBranchFilter(facts.defaultBranch);
    if (!branch.ok()) return branch.error();
    filter = std::move(*branch);
    guard = "";
  }
  // The filter is a YAML value and is quoted; the guard is a finished YAML line and goes in as it
  // is. An empty guard leaves an empty line where its placeholder stood.
  text = platform::ReplaceAll(text, "[[VESTAK_DEFAULT_BRANCH]]", QuoteYAMLValue(filter));
  return platform::ReplaceAll(text, "[[VESTAK_GO_JOB_GUARD]]", guard);
}

}  // namespace

Result<std::string> packageMetadata(std::string_view description, std::string_view licence) {
  std::string out;
  const std::pair<std::string_view, std::string_view> pairs[] = {{"description", description},
                                                                 {"license", licence}};
  for (const auto& [key, raw] : pairs) {
    std::string_view value = platform::Trim(raw);
    // The comparison is made after trimming and is case-sensitive: " none " is dropped, "None" is
    // written.
    if (value.empty() || (key == "license" && value == "none")) continue;
    std::string text(value);
    // The release tool expands "{{" in these fields; a value holding one
    // is handed to it as a quoted template string, printed literally.
    if (text.find("{{") != std::string::npos) text = "{{ " + QuoteYAMLValue(text) + " }}";
    out += "    " + std::string(key) + ": " + QuoteYAMLValue(text) + "\n";
  }
  return out;
}

// Inserts the setting by matching lines, without parsing YAML, so the rest of the text stays byte
// for byte the same.
Result<std::string> renderGoWorkflowCGO(std::string_view workflow, bool cgo) {
  std::vector<std::string_view> lines;
  // Each piece keeps its LF, so joining the pieces again restores the input; a last line without
  // LF is kept as it is.
  for (size_t p = 0; p < workflow.size();) {
    size_t nl = workflow.find('\n', p);
    size_t end = nl == std::string_view::npos ? workflow.size() : nl + 1;
    lines.push_back(workflow.substr(p, end - p));
    p = end;
  }
  static constexpr std::string_view kJobs[] = {"lint-code", "coverage", "test", "security"};
  std::set<size_t> headers;
  for (std::string_view job : kJobs) {
    std::string header = "  " + std::string(job) + ":\n";
    int found = 0;
    size_t at = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i] == header) {
        ++found;
        at = i;
      }
    }
    // No match would leave a job without the setting, and several would make the place ambiguous,
    // so both are errors.
    if (found != 1) {
      return Error::New("rendering Go workflow requires exactly one header for job " + platform::Quote(job) +
                        ", found " + std::to_string(found));
    }
    headers.insert(at);
  }
  std::string env = std::string("    env:\n      CGO_ENABLED: \"") + (cgo ? "1" : "0") + "\"\n";
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    out.append(lines[i]);
    if (headers.count(i)) out += env;
  }
  return out;
}

Result<std::string> Render(std::string_view path, const RenderFacts& facts) {
  if (path == kDependabotPath) {
    // Only an explicit "off" selects the disabled text; an undeclared language counts as no choice
    // and gets the ordinary file.
    if (facts.goDeclared && !facts.goEnabled) return swatch::ReadCatalogueFile(kGoDisabledDependabot);
    return swatch::Content(path);
  }
  Result<std::string> catalogue = swatch::Content(path);
  if (!catalogue.ok()) return catalogue.error();
  if (path == kReleaseConfigPath) return releaseConfiguration(*catalogue, facts);
  if (path == kBuildWorkflowPath) return buildWorkflow(*catalogue, facts);
  return catalogue;
}

}  // namespace vestak::goproject
