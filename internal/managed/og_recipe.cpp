/*
 * Turns the social, Pages and repository settings into the argument block of the Open Graph
 * recipe. `renderManagedOG` drives the sequence: it validates, checks the template, settles the
 * stylesheet, builds the arguments, formats them and puts them in place of the placeholder. Values
 * leave `buildOGArgs` unquoted; `formatOGArgs` refuses control characters and does the quoting, so
 * arguments must pass through it before they reach the template.
 */
#include "internal/managed/og_recipe.hpp"

#include "internal/config/validate_pages.hpp"
#include "internal/config/validate_social.hpp"
#include "internal/files/rooted_files.hpp"
#include "internal/managed/render.hpp"
#include "internal/platform/emoji.hpp"
#include "internal/platform/project_title.hpp"
#include "internal/platform/repo_address.hpp"
#include "internal/platform/rootfs.hpp"
#include "internal/platform/text.hpp"

namespace vestak::managed {

namespace {

constexpr std::string_view kPlaceholder = "[[VESTAK_OG_ARGS]]";
// The public GitHub web host of the footer's repository address.


const model::SocialSettings* social(const config::Config* cfg) {
  // Points into `cfg`, so the result is valid only as long as the configuration is.
  return cfg && cfg->Social ? &*cfg->Social : nullptr;
}

const model::SocialOGSettings* og(const config::Config* cfg) {
  const model::SocialSettings* s = social(cfg);
  return s && s->OG ? &*s->OG : nullptr;
}

// Absent and empty settings become the same "", which lets callers apply a default or drop the
// argument with one `empty()` test.
std::string value(const std::optional<std::string>& v) { return v ? *v : ""; }

}  // namespace

std::string trimURLScheme(std::string_view text) {
  std::string s(platform::Trim(text));
  if (s.starts_with("https://")) s.erase(0, 8);
  if (s.starts_with("http://")) s.erase(0, 7);
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

std::string shellQuoteJustArg(std::string_view text) {
  // Single quotes are escaped first, since the `''` added between braces must not be escaped
  // itself; it closes and reopens the word and adds nothing to the value. The loop is needed
  // because one pass can leave a pair: "{{{" becomes "{''{{", then "{''{''{".
  std::string out = "'" + platform::ReplaceAll(std::string(text), "'", "'\\''") + "'";
  while (out.find("{{") != std::string::npos) out = platform::ReplaceAll(out, "{{", "{''{");
  return out;
}

std::string resolveOGFooter(const config::Config* cfg, const std::string& owner, const std::string& repo,
                            const std::string& host) {
  if (cfg && cfg->Pages && cfg->Pages->CNAME) {
    std::string cname = trimURLScheme(*cfg->Pages->CNAME);
    if (!cname.empty()) return cname;
  }
  if (cfg && cfg->Repository && cfg->Repository->Homepage) {
    std::string homepage = trimURLScheme(*cfg->Repository->Homepage);
    if (!homepage.empty()) return homepage;
  }
  if (!owner.empty() && !repo.empty()) return trimURLScheme(platform::RepoWebURL(host, owner, repo));
  return "";
}

Result<std::string> resolveOGStyleCSS(const config::Config* cfg, const std::string& root) {
  std::string dir = "pages";
  if (cfg && cfg->Pages && cfg->Pages->Path && !platform::Trim(*cfg->Pages->Path).empty()) {
    // Validation runs only for a path that is set and not blank, and it comes before that path is
    // used.
    if (Error err = config::ValidatePages(*cfg)) return Error::Wrap("validating Pages path for Open Graph recipe: ", err);
    dir = files::cleanPath(*cfg->Pages->Path);
  }
  std::string path = files::cleanPath(dir + "/style.css");
  if (config::PagesEnabled(cfg)) return path;
  if (root.empty()) return std::string();
  Result<platform::RootFS> fs = platform::RootFS::Open(root);
  // A root that cannot be opened means no stylesheet, not an error.
  if (!fs.ok()) return std::string();
  // `Lstat` does not follow links, so a symlink at this path is not a regular file and yields "".
  Result<platform::FileInfo> info = fs->Lstat(path);
  (void)fs->Close();
  return info.ok() && info->IsRegular() ? path : std::string();
}

std::vector<ogArg> buildOGArgs(const config::Config* cfg, const std::string& owner, const std::string& repo,
                               const std::string& styleCSS, const std::string& host) {
  const model::SocialSettings* s = social(cfg);
  const model::SocialOGSettings* o = og(cfg);
  std::vector<ogArg> out;
  // Empty values drop the flag. The value is copied within the call, so a view into a temporary
  // string lives long enough.
  auto add = [&](const char* flag, std::string_view v) {
    if (!v.empty()) out.push_back({flag, std::string(v), false});
  };
  std::string output = o ? value(o->Output) : "";
  out.push_back({"--output", output.empty() ? "pages/og.png" : output, false});
  std::string theme = s ? value(s->Theme) : "";
  out.push_back({"--theme", theme.empty() ? "dark" : theme, false});
  add("--style-css", platform::Trim(styleCSS));
  add("--accent", platform::Trim(s ? value(s->Accent) : ""));
  add("--background", platform::Trim(s ? value(s->Background) : ""));
  // An owner without a repository is ignored, leaving the name empty and the title out.
  std::string name = !owner.empty() && !repo.empty() ? owner + "/" + repo : repo;
  add("--title", platform::Trim(platform::ProjectTitle(name)));
  if (cfg && cfg->Repository && cfg->Repository->Description) {
    add("--tagline", platform::Trim(platform::StripTrailingEmoji(*cfg->Repository->Description)));
  }
  add("--footer", platform::Trim(resolveOGFooter(cfg, std::string(platform::Trim(owner)), std::string(platform::Trim(repo)), host)));
  add("--platforms", platform::Trim(s ? value(s->Platforms) : ""));
  // Pushed directly, because `add` would drop an argument with an empty value.
  if (o && o->IncludePreview.value_or(false)) out.push_back({"--include-preview", "", true});
  add("--image", platform::Trim(o ? value(o->Image) : ""));
  if (o && o->Terminal) {
    // Also bypasses `add`, so that an empty terminal line survives as `''`.
    for (const std::string& line : *o->Terminal) out.push_back({"--terminal-line", line, false});
  }
  return out;
}

Result<std::vector<std::string>> formatOGArgs(const std::vector<ogArg>& args) {
  std::vector<std::string> lines;
  for (const ogArg& a : args) {
    if (a.bare) {
      lines.push_back(a.flag);
      continue;
    }
    // The explicit length 3 keeps the leading NUL from ending the set of characters.
    if (a.value.find_first_of(std::string_view("\0\r\n", 3)) != std::string::npos) {
      return Error::New("managed Open Graph argument " + a.flag + " contains unsupported control characters");
    }
    lines.push_back(a.flag + " " + shellQuoteJustArg(a.value));
  }
  return lines;
}

Result<std::string> renderManagedOG(const config::Config* cfg, const std::string& tmpl, const std::string& root,
                                    const std::string& owner, const std::string& repo, const std::string& host) {
  if (cfg) {
    if (Error err = config::ValidateSocial(*cfg)) return Error::Wrap("validating social Open Graph recipe: ", err);
  }
  if (platform::CountOf(tmpl, kPlaceholder) != 1) {
    return Error::New("managed Open Graph template must contain one " + std::string(kPlaceholder) + " placeholder");
  }
  Result<std::string> css = resolveOGStyleCSS(cfg, root);
  if (!css.ok()) return css.error();
  Result<std::vector<std::string>> lines = formatOGArgs(buildOGArgs(cfg, owner, repo, *css, host));
  if (!lines.ok()) return lines.error();
  std::string joined;
  // The first line takes the placeholder's own position, so the template supplies its indentation;
  // later lines get eight blanks.
  for (size_t i = 0; i < lines->size(); ++i) joined += (i ? "\n        " : "") + (*lines)[i];
  std::string out = tmpl;
  out.replace(out.find(kPlaceholder), kPlaceholder.size(), joined);
  // The template held exactly one placeholder, so another one here came from a value, such as a
  // description that quotes it.
  if (out.find(kPlaceholder) != std::string::npos) {
    return Error::New("managed Open Graph template contains an unresolved placeholder");
  }
  return out;
}

}  // namespace vestak::managed
