// Compiled with -fsyntax-only by the rooted_write_key tests, once per case
// below, as a feature package's file would be: reading through a root and
// writing through the files package's steps compiles; a writing step of
// the rooted handles called directly, without the files package's pass,
// does not, and neither does a pass made here.

#include <sys/types.h>

#include <string>
#include <string_view>

#include "internal/files/atomic_write.hpp"
#include "internal/files/rooted_steps.hpp"
#include "internal/platform/error.hpp"
#include "internal/platform/file_lock.hpp"
#include "internal/platform/rootfs.hpp"
#include "internal/platform/temp_cleanup.hpp"

namespace vestak::social {

Error planted(const platform::RootFS& root, const platform::RootFS& other, platform::File& file) {
  platform::CleanupRegistration registration;
  (void)registration;
#if defined(WRITE_KEY_CONTROL)
  // Every reading step, and the files package's writing steps.
  auto info = root.Lstat("a");
  auto self = root.LstatRoot();
  auto read = root.OpenRead("a");
  auto bytes = root.ReadFileLimited("a", 16);
  auto sub = root.OpenRoot("d");
  auto target = root.Readlink("l");
  auto entries = root.ReadDir(".");
  auto stat = file.Stat();
  auto all = file.ReadAllLimited(16);
  if (Error err = file.Sync()) return err;
  if (Error err = files::makeDirectory(root, "d", 0755)) return err;
  if (Error err = files::deleteFile(root, "a")) return err;
  if (Error err = files::removeDirectory(root, "d")) return err;
  if (Error err = files::removeEntry(root, "a")) return err;
  if (Error err = files::syncDirectory(root, ".")) return err;
  if (Error err = files::setFileMode(file, 0600)) return err;
  if (Error err = files::linkRegisteredSecondName(root, "a", other, "b", registration)) return err;
  if (Error err = files::publishFile(root, "a", "text", false).err) return err;
  if (auto lock = files::openLockFile(root, "lock", 0600); !lock.ok()) return lock.error();
  (void)info, (void)self, (void)read, (void)bytes, (void)sub, (void)target, (void)entries, (void)stat, (void)all;
  return file.Close();
#elif defined(WRITE_KEY_RENAME)
  return root.Rename("a", "b");
#elif defined(WRITE_KEY_RENAME_NO_REPLACE)
  return root.RenameNoReplace("a", "b");
#elif defined(WRITE_KEY_LINK)
  return root.Link("a", "b");
#elif defined(WRITE_KEY_LINK_INTO)
  return root.LinkInto("a", other, "b");
#elif defined(WRITE_KEY_CREATE_EXCLUSIVE)
  return root.CreateExclusive("a", 0644).error();
#elif defined(WRITE_KEY_OPEN_TRUNCATE)
  return root.OpenTruncate("a", 0644).error();
#elif defined(WRITE_KEY_MKDIR)
  return root.Mkdir("d", 0755);
#elif defined(WRITE_KEY_REMOVE_FILE)
  return root.RemoveFile("a");
#elif defined(WRITE_KEY_REMOVE_DIR)
  return root.RemoveDir("d");
#elif defined(WRITE_KEY_REMOVE)
  return root.Remove("a");
#elif defined(WRITE_KEY_SYNC_DIR)
  return root.SyncDir(".");
#elif defined(WRITE_KEY_WRITE)
  return file.Write("text");
#elif defined(WRITE_KEY_CHMOD)
  return file.Chmod(0600);
#elif defined(WRITE_KEY_TRUNCATE)
  return file.Truncate(0);
#elif defined(WRITE_KEY_REGISTERED_TEMPORARY)
  return platform::CreateRegisteredTemporary(root, "a", 0600, registration).error();
#elif defined(WRITE_KEY_REGISTERED_SECOND_NAME)
  return platform::LinkRegisteredSecondName(root, "a", other, "b", registration);
#elif defined(WRITE_KEY_LOCK_FILE)
  return platform::OpenLockFile(root, "lock", 0600).error();
#elif defined(WRITE_KEY_MADE_HERE)
  // A pass made outside the files package.
  platform::WriteKey key;
  return root.Rename(key, "a", "b");
#elif defined(WRITE_KEY_MADE_FROM_BRACES)
  return root.Mkdir({}, "d", 0755);
#endif
}

}  // namespace vestak::social
