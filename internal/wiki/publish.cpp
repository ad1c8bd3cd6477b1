// The one way the wiki import writes a file: the shared publication path,
// with the wiki's own re-checks just before the rename or link.
#include "internal/files/atomic_write.hpp"
#include "internal/files/rooted_files.hpp"
#include "internal/wiki/import.hpp"

namespace vestak::wiki {

namespace {

// Failures are the wiki's own messages or the system's, unwrapped.
constexpr files::publishWords kWikiWords{"temporary wiki file", "wiki destination", "wiki publication parent",
                                         /*namesPath=*/false, /*wrapSteps=*/false};

}  // namespace

files::publication publishWikiFile(const platform::RootFS& root, std::string_view path, std::string_view content,
                                   mode_t mode, bool createOnly, const std::function<Error()>& recheck,
                                   const files::publishHooks& hooks) {
  files::publishOptions options;
  options.createOnly = createOnly;
  options.mode = mode;
  options.createParents = false;
  options.recheck = [&](const platform::RootFS& dir, std::string_view name) -> Error {
    if (recheck) {
      if (Error e = recheck()) return e;
    }
    auto dest = dir.Lstat(name);
    if (dest.ok() && !dest->IsRegular()) return Error::New("unsafe wiki publication destination");
    if (!dest.ok() && !platform::IsNotExist(dest.error())) return dest.error();
    return Error();
  };
  files::publication p = files::publish(root, path, content, options, kWikiWords, hooks);
  if (p.appeared) {
    // The wiki never lets a file that appeared meanwhile pass unnoticed.
    p.err = std::move(p.conflict);
  }
  return p;
}

}  // namespace vestak::wiki
