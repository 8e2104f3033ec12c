#include "shell/core/file_access.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <optional>
#include <variant>

#include "shell/core/access_check.h"
#include "shell/core/file_rights.h"
#include "shell/core/path_text.h"
#include "shell/core/regular_file.h"
#include "shell/core/transfer_limit.h"

namespace shell {

namespace fs = std::filesystem;

namespace {

// A write's new content lies under "<target>.<16 hex digits>.viewer-tmp" until it is renamed over the
// target: a name of its own, so copies of the viewer saving the same file at once never meet, in a form
// no user's name is likely to take, so the start-up tidy knows what it may remove.
constexpr std::string_view temporaryEnding = ".viewer-tmp";
constexpr std::size_t uniqueDigits = 16;

// The last suffix a file kept aside may take when its name and the ones before are taken.
constexpr int maxKeptSuffix = 99;

// A fresh name collides only by chance, or with one a tidy just freed; a few more tries settle it.
constexpr int temporaryNameAttempts = 8;

bool isTemporaryName(std::string_view name) {
  if (!name.ends_with(temporaryEnding)) return false;
  name.remove_suffix(temporaryEnding.size());
  if (name.size() < uniqueDigits + 2) return false;
  const std::string_view digits = name.substr(name.size() - uniqueDigits);
  return name[name.size() - uniqueDigits - 1] == '.' &&
         digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

Error openFailure(const fs::path& path, int code) {
  return {"failed to open file at path: " + path.string() + " with error: " + g_strerror(code)};
}

Error readFailure(const fs::path& path, int code) {
  return {"failed to read file at path: " + path.string() + " with error: " + g_strerror(code)};
}

Error writeFailure(const fs::path& path, int code) {
  return {"failed to write file at path: " + path.string() + " with error: " + g_strerror(code)};
}

Error renameFailure(const fs::path& from, const fs::path& to, int code) {
  return {"failed to rename file at path: " + from.string() + " to path: " + to.string() +
          " with error: " + g_strerror(code)};
}

// The folder that holds an entry below the root, opened through the root's handle, and the entry's name.
struct EntryFolder {
  UniqueFd fd;
  std::string name;
};

std::variant<EntryFolder, int> folderOf(const RootDirectory& root, const fs::path& entry) {
  // The resource directory itself has no folder below the root to be replaced or renamed in.
  if (entry == root.path()) return EISDIR;
  Opened folder = root.openBelow(entry.parent_path(), O_RDONLY | O_DIRECTORY);
  if (const int* code = std::get_if<int>(&folder)) return *code;
  return EntryFolder{std::move(std::get<UniqueFd>(folder)), entry.filename().string()};
}

int writeAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    ssize_t count = ::write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return errno;
    bytes = bytes.subspan(static_cast<std::size_t>(count));
  }
  return 0;
}

int lockExclusive(int fd) {
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

bool isSameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A write's temporary file, locked as long as it is open: a tidy never removes a file in use.
struct TemporaryFile {
  UniqueFd fd;
  std::string name;
};

// An empty temporary file for `target` under a fresh name, locked and given the `rights` of the file
// it replaces from before it has that name where the file system makes files without one (O_TMPFILE),
// else from just after it is made. EEXIST when the name is taken; EAGAIN when another copy's tidy
// removed the file before the lock.
std::variant<TemporaryFile, int> createTemporary(int at, const std::string& target,
                                                 const std::optional<FileRights>& rights) {
  std::uint64_t unique = 0;
  const ssize_t drawn = ::getrandom(&unique, sizeof unique, 0);
  if (drawn < 0) return errno;
  // A short draw sets no errno: without a code of its own it would read as success.
  if (drawn != sizeof unique) return EIO;
  char digits[uniqueDigits + 1];
  std::snprintf(digits, sizeof digits, "%016" PRIx64, unique);
  std::string name = target + "." + digits + std::string(temporaryEnding);
  // Made in place of a file, it is writable by its owner alone, who holds it open anyway, until it has
  // that file's rights: under a folder's default ACL it would be open to accounts the replaced file is
  // closed to, and one that opened it then could read the new content later. A new file takes the
  // umask's and the folder's defaults.
  const mode_t mode = rights ? S_IWUSR : 0666;
  const auto prepare = [&](int fd) {
    const int code = lockExclusive(fd);
    return code == 0 && rights ? giveRights(fd, *rights) : code;
  };

  UniqueFd unnamed(::openat(at, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
  if (unnamed) {
    if (int code = prepare(unnamed.get()); code != 0) return code;
    const std::string self = "/proc/self/fd/" + std::to_string(unnamed.get());
    if (::linkat(AT_FDCWD, self.c_str(), at, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return TemporaryFile{std::move(unnamed), std::move(name)};
    }
    if (errno == EEXIST) return EEXIST;
  }
  UniqueFd named(::openat(at, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!named) return errno;
  struct stat info = {};
  int code = prepare(named.get());
  if (code == 0 && ::fstat(named.get(), &info) != 0) code = errno;
  if (code == 0 && info.st_nlink == 0) return EAGAIN;
  if (code != 0) {
    ::unlinkat(at, name.c_str(), 0);
    return code;
  }
  return TemporaryFile{std::move(named), std::move(name)};
}

std::variant<TemporaryFile, int> temporaryFileFor(int at, const std::string& target,
                                                  const std::optional<FileRights>& rights) {
  std::variant<TemporaryFile, int> created = EEXIST;
  for (int attempt = 0; attempt < temporaryNameAttempts; ++attempt) {
    created = createTemporary(at, target, rights);
    const int* code = std::get_if<int>(&created);
    if (!code || (*code != EEXIST && *code != EAGAIN)) break;
  }
  return created;
}

// The new content in a temporary file of its own, flushed, then renamed over the entry: all in the one
// folder handle, so no swap of a folder on the way can send part of it elsewhere. The file's lock is
// let go only once it stands under the entry's name.
int replaceInFolder(const EntryFolder& folder, std::span<const std::uint8_t> contents) {
  const int at = folder.fd.get();
  // The rights of the file replaced, so a save leaves who may read it as it was; none for a new file,
  // or for a link, which the write replaces by a file of its own.
  std::variant<std::optional<FileRights>, int> replaced = rightsOf(at, folder.name);
  if (const int* code = std::get_if<int>(&replaced)) return *code;
  std::variant<TemporaryFile, int> created =
      temporaryFileFor(at, folder.name, std::get<std::optional<FileRights>>(replaced));
  if (const int* code = std::get_if<int>(&created)) return *code;
  const TemporaryFile& file = std::get<TemporaryFile>(created);
  int code = writeAll(file.fd.get(), contents);
  if (code == 0 && ::fsync(file.fd.get()) != 0) code = errno;
  if (code == 0 && ::renameat(at, file.name.c_str(), at, folder.name.c_str()) != 0) code = errno;
  if (code != 0) {
    ::unlinkat(at, file.name.c_str(), 0);
    return code;
  }
  // Some file systems can't flush a folder (EINVAL); the rename stands there all the same.
  if (::fsync(at) != 0 && errno != EINVAL) return errno;
  return 0;
}

// Removes `name` from `folder` when it is a regular file no write holds: its lock taken, and still
// under that name once taken (a write that ended meanwhile has moved it onto its target).
void removeIfAbandoned(int folder, const char* name) {
  struct stat named = {};
  struct stat opened = {};
  // Anything but a regular file stays unopened: opening a device may act on it.
  if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)) return;
  // Open for writing where it may: some file systems (NFS) lock only a file open for writing. A file it
  // may not write (saved under a umask that leaves no write bit, or by another account) is the viewer's
  // all the same, and a local file system locks it open for reading.
  constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  UniqueFd file(::openat(folder, name, O_WRONLY | flags));
  if (!file) file = UniqueFd(::openat(folder, name, O_RDONLY | flags));
  if (!file || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0) return;
  if (::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return;
  if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && isSameFile(named, opened)) {
    ::unlinkat(folder, name, 0);
  }
}

}  // namespace

Result<fs::path> resolveBaseDirectory(std::string_view name, const fs::path& resourceDir) {
  if (name != resourceDirectoryName) return Error{"unknown base directory: " + std::string(name)};
  return resourceDir;
}

Result<std::string> resolvePath(std::span<const std::string> segments, const fs::path& resourceDir) {
  fs::path joined;
  for (const std::string& segment : segments) joined /= withForwardSlashesBelow(resourceDir, segment);
  if (!joined.is_absolute())
    return Error{"cannot resolve a relative path: the first segment must be absolute"};
  std::string normal = joined.lexically_normal().string();
  if (normal.size() > 1 && normal.ends_with('/')) normal.pop_back();
  return normal;
}

ResourceFiles::ResourceFiles(const fs::path& resourceDir) : root_(RootDirectory::open(resourceDir)) {}

void ResourceFiles::removeInterruptedWrites() {
  std::call_once(tidied_, [this] {
    Opened opened = root_->openBelow(root_->path(), O_RDONLY | O_DIRECTORY);
    if (!std::holds_alternative<UniqueFd>(opened)) return;
    DIR* folder = ::fdopendir(std::get<UniqueFd>(opened).get());
    if (!folder) return;
    std::get<UniqueFd>(opened).release();
    while (const dirent* entry = ::readdir(folder)) {
      if (isTemporaryName(entry->d_name)) removeIfAbandoned(::dirfd(folder), entry->d_name);
    }
    ::closedir(folder);
  });
}

std::unique_lock<std::mutex> ResourceFiles::takeTurn() {
  removeInterruptedWrites();
  return std::unique_lock(turn_);
}

Result<std::vector<std::uint8_t>> ResourceFiles::read(std::string_view path,
                                                      const std::optional<fs::path>& baseDirectory,
                                                      const PathScope& scope) const {
  const fs::path checked = TRY(checkPath(path, baseDirectory, resolvePathScope(scope, root_)));
  std::variant<FileBody, int> opened = openRegularFile(*root_, checked);
  if (const int* code = std::get_if<int>(&opened)) return openFailure(checked, *code);
  const FileBody& file = std::get<FileBody>(opened);
  if (file.size() > maxTransferBytes) {
    return Error{"file too large to read at path: " + checked.string() + " (" + std::to_string(file.size()) +
                 " bytes, the limit is " + std::to_string(maxTransferBytes) + ")"};
  }
  std::variant<std::vector<std::uint8_t>, int> bytes = readAt(file, 0, file.size());
  if (const int* code = std::get_if<int>(&bytes)) return readFailure(checked, *code);
  return std::move(std::get<std::vector<std::uint8_t>>(bytes));
}

Status ResourceFiles::write(std::string_view path, const std::optional<fs::path>& baseDirectory,
                            const PathScope& scope, std::span<const std::uint8_t> contents) {
  const fs::path checked = TRY(checkPath(path, baseDirectory, resolvePathScope(scope, root_)));
  std::unique_lock<std::mutex> turn = takeTurn();
  std::variant<EntryFolder, int> folder = folderOf(*root_, checked);
  if (const int* code = std::get_if<int>(&folder)) return writeFailure(checked, *code);
  if (int code = replaceInFolder(std::get<EntryFolder>(folder), contents); code != 0) {
    return writeFailure(checked, code);
  }
  return success();
}

Result<std::optional<std::string>> ResourceFiles::keepAside(std::string_view from, std::string_view to,
                                                            const std::optional<fs::path>& baseDirectory,
                                                            const PathScope& scope) {
  const ResolvedPathScope anchored = resolvePathScope(scope, root_);
  const fs::path source = TRY(checkPath(from, baseDirectory, anchored));
  const fs::path target = TRY(checkPath(to, baseDirectory, anchored));
  std::unique_lock<std::mutex> turn = takeTurn();
  std::variant<EntryFolder, int> fromFolder = folderOf(*root_, source);
  if (const int* code = std::get_if<int>(&fromFolder)) {
    if (*code == ENOENT) return std::optional<std::string>();
    return renameFailure(source, target, *code);
  }
  std::variant<EntryFolder, int> toFolder = folderOf(*root_, target);
  if (const int* code = std::get_if<int>(&toFolder)) return renameFailure(source, target, *code);
  // Neither name is followed: a link is moved itself, and one in the way is a name taken.
  const EntryFolder& moved = std::get<EntryFolder>(fromFolder);
  const EntryFolder& into = std::get<EntryFolder>(toFolder);
  for (int suffix = 0;; ++suffix) {
    const std::string ending = suffix == 0 ? "" : "." + std::to_string(suffix);
    const fs::path kept = target.parent_path() / (into.name + ending);
    // Each further name is granted as `to` itself is.
    if (suffix > 0) TRY(checkPath(kept.string(), std::nullopt, anchored));
    if (::renameat2(moved.fd.get(), moved.name.c_str(), into.fd.get(), kept.filename().c_str(),
                    RENAME_NOREPLACE) == 0) {
      return std::optional<std::string>(std::string(to) + ending);
    }
    const int code = errno;
    if (code == ENOENT) return std::optional<std::string>();
    if (code != EEXIST || suffix == maxKeptSuffix) return renameFailure(source, kept, code);
  }
}

}  // namespace shell
