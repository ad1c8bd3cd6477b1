/*
 * Renders single owned fragments for the local refresh. `fragmentRefreshDestinations` wraps the
 * given render function in one callback for each listed fragment, and `renderFragmentAlone` has
 * the signature such a function needs.
 */
#include "internal/managed/fragment_refresh.hpp"

#include "internal/managed/render.hpp"
#include "internal/managed/selection.hpp"

namespace vestak::managed {

Result<std::optional<std::string>> renderFragmentAlone(const config::Config& cfg, const std::string& path) {
  Result<std::vector<managedSelection>> selections = selectManagedFiles(&cfg);
  if (!selections.ok()) return selections.error();
  for (const managedSelection& selection : *selections) {
    if (selection.Entry.Path != path) continue;
    // A disabled fragment ends the search with an empty optional, just as an unknown path does;
    // neither is an error.
    if (!selection.Enabled) break;
    Result<managedRenderedFiles> rendered = renderManagedFiles(&cfg, {selection});
    if (!rendered.ok()) return rendered.error();
    auto it = rendered->find(path);
    if (it == rendered->end()) break;
    return std::optional<std::string>(it->second);
  }
  return std::optional<std::string>();
}

std::vector<stage::refreshDestination> fragmentRefreshDestinations(const fragmentRenderFunc& render) {
  std::vector<stage::refreshDestination> out;
  for (std::string_view fragment : kLocallyRefreshedFragments) {
    std::string path(fragment);
    // The callback holds its own copies of `render` and `path`, because it runs after the loop
    // variable and the caller's argument may be gone.
    out.push_back(
        {path, nullptr,
         [render, path](const config::Config& cfg,
                        const std::string&) -> Result<std::optional<stage::refreshRendering>> {
           Result<std::optional<std::string>> bytes = render(cfg, path);
           if (!bytes.ok()) return bytes.error();
           // An empty optional is passed on as "nothing to refresh", kept apart from a failure.
           if (!*bytes) return std::optional<stage::refreshRendering>();
           return std::optional<stage::refreshRendering>(stage::refreshRendering{std::move(**bytes), nullptr});
         }});
  }
  return out;
}

}  // namespace vestak::managed
