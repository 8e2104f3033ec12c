#include "shell/core/file_access.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <variant>

#include "shell/core/access_check.h"
#include "shell/core/path_text.h"
#include "shell/core/regular_file.h"
#include "shell/core/transfer_limit.h"

namespace shell {

namespace fs = std::filesystem;

namespace {

// A write's new content lies under the target's name with this ending until it is complete: one
// fixed name per target, so a write cut short leaves at most one such file, which the next run knows.
constexpr std::string_view temporaryEnding = ".viewer-tmp";

std::string temporaryNameOf(const std::string& name) { return name + std::string(temporaryEnding); }

bool isTemporaryName(std::string_view name) {
  return name.size() > temporaryEnding.size() && name.ends_with(temporaryEnding);
}

Error openFailure(const fs::path& path, int code) {
  return {"failed to open file at path: " + path.string() + " with error: " + g_strerror(code)};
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

// The new content under the temporary name, flushed, then renamed over the entry: all in the one
// folder handle, so no swap of a folder on the way can send part of it elsewhere.
int replaceInFolder(const EntryFolder& folder, std::span<const std::uint8_t> contents) {
  const int at = folder.fd.get();
  const std::string temporary = temporaryNameOf(folder.name);
  if (::unlinkat(at, temporary.c_str(), 0) != 0 && errno != ENOENT) return errno;
  UniqueFd file(::openat(at, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!file) return errno;
  int code = writeAll(file.get(), contents);
  if (code == 0 && ::fsync(file.get()) != 0) code = errno;
  if (code == 0 && ::close(file.release()) != 0) code = errno;
  if (code == 0 && ::renameat(at, temporary.c_str(), at, folder.name.c_str()) != 0) code = errno;
  if (code != 0) {
    ::unlinkat(at, temporary.c_str(), 0);
    return code;
  }
  // Some file systems can't flush a folder (EINVAL); the rename stands there all the same.
  if (::fsync(at) != 0 && errno != EINVAL) return errno;
  return 0;
}

}  // namespace

Result<fs::path> resolveBaseDirectory(std::string_view name, const fs::path& resourceDir) {
  if (name != resourceDirectoryName) return Error{"unknown base directory: " + std::string(name)};
  return resourceDir;
}

Result<std::string> resolvePath(std::span<const std::string> segments) {
  fs::path joined;
  for (const std::string& segment : segments) joined /= withForwardSlashes(segment);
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
    // Leftovers that can't be removed stay; each write replaces its own before it begins.
    while (const dirent* entry = ::readdir(folder)) {
      if (isTemporaryName(entry->d_name)) ::unlinkat(::dirfd(folder), entry->d_name, 0);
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
  std::optional<std::vector<std::uint8_t>> bytes = readAt(file, 0, file.size());
  if (!bytes) return Error{"failed to read file at path: " + checked.string()};
  return std::move(*bytes);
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

Status ResourceFiles::rename(std::string_view from, std::string_view to,
                             const std::optional<fs::path>& baseDirectory, const PathScope& scope) {
  const ResolvedPathScope anchored = resolvePathScope(scope, root_);
  const fs::path source = TRY(checkPath(from, baseDirectory, anchored));
  const fs::path target = TRY(checkPath(to, baseDirectory, anchored));
  std::unique_lock<std::mutex> turn = takeTurn();
  std::variant<EntryFolder, int> fromFolder = folderOf(*root_, source);
  if (const int* code = std::get_if<int>(&fromFolder)) return renameFailure(source, target, *code);
  std::variant<EntryFolder, int> toFolder = folderOf(*root_, target);
  if (const int* code = std::get_if<int>(&toFolder)) return renameFailure(source, target, *code);
  // Neither name is followed: a link is moved, or replaced, itself.
  const EntryFolder& moved = std::get<EntryFolder>(fromFolder);
  const EntryFolder& into = std::get<EntryFolder>(toFolder);
  if (::renameat(moved.fd.get(), moved.name.c_str(), into.fd.get(), into.name.c_str()) != 0) {
    return renameFailure(source, target, errno);
  }
  return success();
}

}  // namespace shell
