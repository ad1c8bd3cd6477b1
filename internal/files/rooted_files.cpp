/*
 * Hashes, checks, creates and writes files through a root handle. A write runs from writeFile into
 * writeFileWithParentObserver, which has rootedMkdirAll build the parents, examines the
 * destination and passes the content to publish with options drawn from that examination.
 * checkParents walks the ancestors in a similar way but creates nothing. The path helpers work on
 * the text alone and do not touch the file system.
 */
#include "internal/files/rooted_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include <openssl/evp.h>
#include <openssl/sha.h>

#include "internal/files/atomic_write.hpp"
#include "internal/files/write_access.hpp"
#include "internal/platform/paths.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/text.hpp"

namespace vestak::files {

namespace {

constexpr mode_t kFileMode = 0644;
constexpr publishWords kFileWords{"temporary file", "file", "file parent", /*namesPath=*/false};

std::string joinPath(const std::string& base, std::string_view elem) {
  // Without this case the first element of a relative walk would become "/a" instead of "a".
  if (base.empty()) return std::string(elem);
  return base + "/" + std::string(elem);
}

}  // namespace

// The SHA-256 of the whole file at `path`.
Result<std::string> contentHashFile(const platform::RootFS& root, std::string_view path) {
  auto wrap = [&](Error err) { return Error::Wrap("hashing on-disk file " + platform::Quote(path) + ": ", err); };
  auto file = root.OpenRead(path);
  if (!file.ok()) return wrap(file.error());
  auto info = file->Stat();
  if (!info.ok()) return wrap(info.error());
  // The status comes from the open handle, so it describes the very file whose bytes are hashed
  // below.
  if (!info->IsRegular()) return wrap(Error::Make<platform::ErrNotRegular>(std::string(path)));
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
    return wrap(Error::New("sha-256 unavailable"));
  }
  // A fixed buffer keeps memory use the same however large the file is.
  char buf[65536];
  while (true) {
    ssize_t n = ::read(file->Fd(), buf, sizeof buf);
    if (n < 0) {
      // A signal interrupted the read before any byte arrived, so trying again neither loses nor
      // repeats input.
      if (errno == EINTR) continue;
      return wrap(Error::Make<platform::PathError>("read", std::string(path), errno));
    }
    if (n == 0) break;
    EVP_DigestUpdate(ctx.get(), buf, static_cast<size_t>(n));
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_DigestFinal_ex(ctx.get(), digest, &len);
  // These are the 32 raw digest bytes, not hex text, so the result compares equal to contentHash
  // of the same content.
  return std::string(reinterpret_cast<char*>(digest), len);
}

std::string contentHash(std::string_view content) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(content.data()), content.size(), digest);
  return std::string(reinterpret_cast<char*>(digest), sizeof digest);
}


std::string cleanPath(std::string_view path) { return platform::CleanSlashPath(path); }

// "a/b.md" gives "a", "/x" gives "/" and "x" gives "."; cleaning also turns the "a/" left over
// from "a//b" into "a".
std::string parentDir(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return cleanPath(path.substr(0, slash));
}

bool isLocalPath(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  std::string clean = cleanPath(path);
  // Judged after cleaning: "a/../b" becomes "b" and passes, while "a/../../b" becomes "../b" and
  // fails. Testing for "../" with its slash keeps a name such as "..notes" local.
  return !(clean == ".." || clean.starts_with("../"));
}

Error sharedFileError(std::string_view path, uint64_t links, std::string_view known) {
  std::string message = platform::Quote(path) + " has " + std::to_string(links) +
                        " hard links; refusing to overwrite a file shared with another path";
  if (!known.empty()) message += " (one is the backup " + platform::Quote(known) + ")";
  return Error::New(message);
}

Error checkParents(const platform::RootFS& root, std::string_view path, std::string_view label) {
  std::string dir = parentDir(path);
  if (dir == ".") return Error();
  std::string partial = dir.front() == '/' ? "/" : "";
  for (std::string_view elem : platform::Split(dir, '/')) {
    if (elem.empty() || elem == ".") continue;
    // Each prefix is examined from the top down, since Lstat reports a link only when it is the
    // last element. For "/a/b/c" the walk looks at "/a" and then "/a/b".
    partial = partial == "/" ? "/" + std::string(elem) : joinPath(partial, elem);
    auto info = root.Lstat(partial);
    if (!info.ok()) {
      // Nothing can exist below a missing directory.
      if (platform::IsNotExist(info.error())) return Error();
      return Error::Wrap("checking " + std::string(label) + " " + platform::Quote(partial) + ": ", info.error());
    }
    if (info->IsSymlink()) return Error::New(std::string(label) + " " + platform::Quote(partial) + " is a symlink");
    if (!info->IsDir()) {
      return Error::New(std::string(label) + " " + platform::Quote(partial) + " is not a directory");
    }
  }
  return Error();
}

Result<bool> prepareSwatchDestination(const platform::RootFS& root, std::string_view path, bool removeLink) {
  auto info = root.Lstat(path);
  if (!info.ok()) {
    if (platform::IsNotExist(info.error())) return false;
    return info.error();
  }
  if (info->IsDir()) return Error::New("swatch destination " + platform::Quote(path) + " is a directory");
  if (info->IsRegular()) return true;
  // What is left here is neither a directory, a regular file nor a link, for example a socket or a
  // FIFO.
  if (!info->IsSymlink()) return Error::New("swatch destination " + platform::Quote(path) + " is not a regular file");
  // A link counts as a missing file; only the link itself is removed.
  if (removeLink) {
    if (Error err = root.RemoveFile(detail::writeKey(), path)) {
      return Error::Wrap("removing destination symlink: ", err);
    }
  }
  // The answer is the same whether the link was removed or not; with `removeLink` unset it is
  // still in place, and the caller has to reckon with it.
  return false;
}

Error rootedMkdirAll(const platform::RootFS& root, std::string_view dir, mode_t mode, const parentObserver* observer) {
  if (!isLocalPath(dir)) return Error::New("directory " + platform::Quote(dir) + " is not local");
  std::string clean = cleanPath(dir);
  if (clean == ".") return Error();
  std::string partial;
  for (std::string_view elem : platform::Split(clean, '/')) {
    if (elem.empty() || elem == ".") continue;
    partial = joinPath(partial, elem);
    bool created = false;
    bool handled = false;
    if (observer && observer->publish) {
      auto published = observer->publish(root, partial, mode);
      if (!published.ok()) return published.error();
      // A hook that returns false leaves the directory to the Mkdir below; one that returns true
      // counts as having created it.
      handled = *published;
      created = handled;
    }
    if (!handled) {
      Error err = root.Mkdir(detail::writeKey(), partial, mode);
      if (!err) {
        // An entry that already exists is accepted for now, with `created` left false; the Lstat
        // below decides whether it is a directory.
        created = true;
      } else if (!platform::IsExist(err)) {
        return err;
      }
    }
    auto info = root.Lstat(partial);
    if (!info.ok()) return info.error();
    // The observer runs before the directory check, so it also sees a link or a file standing in
    // the way, and its error is the one returned.
    if (observer && observer->observe) {
      if (Error err = observer->observe(partial, *info, created)) return err;
    }
    // A symlink to a directory fails here too, because Lstat describes the link and not its
    // target.
    if (!info->IsDir()) return Error::New("directory " + platform::Quote(partial) + " is not a directory");
  }
  return Error();
}

Error writeFileWithParentObserver(const platform::RootFS& root, std::string_view path, std::string_view content,
                                  const parentObserver* observer) {
  // The parents must exist before publishing, because createParents is switched off below; making
  // them here is what lets the observer see each one.
  if (Error err = rootedMkdirAll(root, parentDir(path), kDirMode, observer)) {
    return Error::Wrap("creating directories for " + platform::Quote(path) + ": ", err);
  }
  auto wrap = [&](Error err) { return Error::Wrap("writing file " + platform::Quote(path) + ": ", err); };
  // What the file is now decides whether it may be replaced and which
  // permission bits the new one gets.
  const std::string p(path);
  publishOptions options;
  options.createParents = false;
  options.mode = kFileMode;
  auto info = root.Lstat(path);
  if (info.ok()) {
    if (info->IsSymlink()) return wrap(Error::Make<platform::PathError>("openat", p, ELOOP));
    if (info->IsDir()) return wrap(Error::Make<platform::PathError>("openat", p, EISDIR));
    if (!info->IsRegular()) return wrap(Error::Make<platform::ErrNotRegular>(p));
    if (info->nlink > 1) return wrap(sharedFileError(path, info->nlink));
    // The mask keeps only the read, write and execute bits, so a file with mode 04755 is replaced
    // by one with 0755.
    options.mode = static_cast<mode_t>(info->mode & 0777);
    // Only the file looked at here is replaced.
    options.recheck = unchangedSince(*info, "the file changed meanwhile and was left as it is");
  } else if (!platform::IsNotExist(info.error())) {
    return wrap(info.error());
  } else {
    // A missing file is created without replacing one that appears.
    options.createOnly = true;
  }
  publication published = publish(root, path, content, options, kFileWords);
  if (published.err) return wrap(published.err);
  // `appeared` is reported apart from `err`, so it needs its own test; without it, content that
  // was not put in place would be returned as a success.
  if (published.appeared) return wrap(Error::New("another file appeared there meanwhile and was left as it is"));
  return Error();
}

Error writeFile(const platform::RootFS& root, std::string_view path, std::string_view content) {
  return writeFileWithParentObserver(root, path, content, nullptr);
}

}  // namespace vestak::files
