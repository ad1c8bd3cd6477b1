#include "cmd/vestak/commands.hpp"

namespace vestak::cmd {

Error AlterCmd::Run() {
  if (!LocalOnly) {
    if (!Path.empty() || !Directory.empty()) {
      return Error::New("--path and --directory require --local-only");
    }
    return NotBuiltYet("alter");
  }
  if (AdoptWiki) return Error::New("--adopt-wiki cannot be used with --local-only");
  if (Recut) return Error::New("local-only alteration does not support --recut");
  if (Path.empty()) return Error::New("local-only alteration requires at least one --path");
  return NotBuiltYet("alter");
}

}  // namespace vestak::cmd
