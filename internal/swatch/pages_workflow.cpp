/*
 * Renders a Pages workflow by checking the caller's values, loading a generator's catalogue
 * template and filling it in. PagesContent takes the template from Content and runs it with the
 * escaped branch from workflowBranchFilter, while the path goes in unchanged. Content itself calls
 * PagesContent for the registry's Pages workflow path, but the `pages/<generator>.yml` names built
 * here never equal that path, so the two do not recurse further.
 */
#include "internal/swatch/pages_workflow.hpp"

#include <vector>

#include "internal/platform/paths.hpp"
#include "internal/platform/quote.hpp"
#include "internal/swatch/registry.hpp"
#include "internal/swatch/template.hpp"

namespace vestak::swatch {

namespace {

bool contains(std::string_view s, std::string_view what) { return s.find(what) != std::string_view::npos; }

bool unsafePagesPath(std::string_view p) {
  if (p.empty() || p.front() == '/') return true;
  // Cleaning collapses doubled slashes, `.` elements and inner `..` elements, so "a/../b" becomes
  // "b" and is refused because it changed.
  if (platform::CleanSlashPath(p) != p) return true;
  // A leading `..` survives cleaning and needs its own test; "a..b" and "..." pass, since only a
  // whole `..` element matches.
  if (p == ".." || p.starts_with("../")) return true;
  for (char c : p) {
    if (c == '\\' || c == '\r' || c == '\n' || c == '\0') return true;
  }
  return contains(p, "${{");
}

}  // namespace

std::string QuoteYAMLValue(std::string_view s) { return platform::Quote(s); }

Result<std::string> workflowBranchFilter(std::string_view branch) {
  auto unsafe = [&] { return Error::New("unsafe workflow branch " + platform::Quote(branch)); };
  if (branch.empty()) return unsafe();
  for (char c : branch) {
    switch (c) {
      case '\\': case '\r': case '\n': case '\0': case '~': case '^': case ':': case '?': case '*': case '[':
        return unsafe();
      default:
        break;
    }
  }
  if (contains(branch, "..") || contains(branch, "@{") || contains(branch, "${{")) return unsafe();
  if (branch.front() == '-' || branch.front() == '/' || branch.back() == '/') return unsafe();
  std::string out;
  out.reserve(branch.size());
  for (char c : branch) {
    // Both characters are operators in a workflow branch pattern, so "a+b!c" becomes `a\+b\!c` to
    // match literally.
    if (c == '+' || c == '!') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

Result<std::string> PagesContent(std::string_view generator, std::string_view path, std::string_view branch) {
  if (generator != "static" && generator != "hugo" && generator != "jekyll") {
    return Error::New("unsupported pages generator " + platform::Quote(generator));
  }
  if (unsafePagesPath(path)) return Error::New("unsafe pages path " + platform::Quote(path));
  auto filtered = workflowBranchFilter(branch);
  if (!filtered.ok()) return filtered.error();

  std::string name(generator);
  auto text = Content("pages/" + name + ".yml");
  if (!text.ok()) return Error::Wrap("reading pages workflow: ", text.error());

  TemplateFuncs funcs;
  funcs["quote"] = [](const std::vector<std::string>& args) -> Result<std::string> {
    if (args.size() != 1) {
      return Error::New("wrong number of args for quote: want 1 got " + std::to_string(args.size()));
    }
    // Quoting runs after the filter, so each backslash the filter added is doubled in the YAML
    // text.
    return QuoteYAMLValue(args[0]);
  };
  auto tmpl = Template::Parse(name, *text, std::move(funcs));
  if (!tmpl.ok()) return Error::Wrap("parsing pages workflow: ", tmpl.error());

  auto out = tmpl->Execute({{"Path", std::string(path)}, {"Branch", *filtered}});
  if (!out.ok()) return Error::Wrap("rendering pages workflow: ", out.error());
  return out;
}

}  // namespace vestak::swatch
