#include "internal/managed/render.hpp"

namespace vestak::managed {

Result<std::string> renderManagedOG(const config::Config* cfg, const std::string& tmpl, const std::string& root,
                                    const std::string& owner, const std::string& repo) {
  (void)cfg;
  (void)root;
  (void)owner;
  (void)repo;
  return tmpl;
}

}  // namespace vestak::managed
