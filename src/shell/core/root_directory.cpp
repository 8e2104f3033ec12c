/*
 * Holds the resource directory open and opens paths below it without following links. openBelow
 * turns an absolute path into components under the canonical root and asks openat2 to stay beneath
 * the handle and refuse links. Where the kernel lacks openat2, a process-wide flag records that
 * once. Every later open then walks the components with openOneByOne, each step with O_NOFOLLOW,
 * giving the errors openat2 would give.
 */
#include "shell/core/root_directory.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "shell/core/path_text.h"

namespace shell {

namespace fs = std::filesystem;

namespace {

// Set once the kernel has said it has no openat2; every later open walks at once.
std::atomic<bool> withoutOpenat2 = false;

// With O_NOFOLLOW, a link opened as a folder fails as ENOTDIR; it is refused as a link, like openat2 does.
int refusal(int folder, const std::string& name, int code) {
  // AT_SYMLINK_NOFOLLOW examines the name itself, so a link where a folder was expected reports
  // ELOOP, while a plain file in that place keeps ENOTDIR.
  struct stat info = {};
  if (code == ENOTDIR && ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISLNK(info.st_mode)) {
    return ELOOP;
  }
  return code;
}

Opened openNamed(int folder, const std::string& name, int flags) {
  // A name that would climb out is refused as RESOLVE_BENEATH refuses it.
  if (name == "..") return EXDEV;
  // O_NOFOLLOW makes the open fail on a link instead of following it; O_CLOEXEC keeps the
  // descriptor out of child processes.
  int fd = ::openat(folder, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return refusal(folder, name, errno);
  return UniqueFd(fd);
}

}  // namespace

std::shared_ptr<const RootDirectory> RootDirectory::open(const fs::path& folder) {
  std::error_code error;
  // When the folder can't be made canonical, the absolute path normalized as text is kept instead,
  // so path() is always set.
  fs::path canonical = fs::weakly_canonical(fs::absolute(folder), error);
  if (error) canonical = fs::absolute(folder).lexically_normal();
  // O_PATH holds the folder only as a starting point for later opens relative to it.
  UniqueFd fd(::open(canonical.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  // The errno is kept so that every later openBelow fails with it.
  const int openError = fd ? 0 : errno;
  return std::shared_ptr<const RootDirectory>(
      new RootDirectory(std::move(canonical), std::move(fd), openError));
}

Opened RootDirectory::openBelow(const fs::path& path, int flags) const {
  if (!fd_) return openError_;
  // A path outside the root gets EXDEV, the same error RESOLVE_BENEATH gives for a climb out.
  std::optional<std::vector<std::string>> components = componentsBelow(path_, path);
  if (!components) return EXDEV;
  fs::path below;
  for (const std::string& component : *components) below /= component;
  if (!withoutOpenat2) {
    open_how how{.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC),
                 .mode = 0,
                 .resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS};
    // The root itself is opened as ".".
    const char* name = below.empty() ? "." : below.c_str();
    long fd = ::syscall(SYS_openat2, fd_.get(), name, &how, sizeof how);
    if (fd >= 0) return UniqueFd(static_cast<int>(fd));
    // Any error but ENOSYS, such as ELOOP for a link on the way, is the answer; only ENOSYS
    // switches to the walk.
    if (errno != ENOSYS) return errno;
    withoutOpenat2 = true;
  }
  return openOneByOne(fd_.get(), below, flags);
}

Opened openOneByOne(int folder, const fs::path& below, int flags) {
  std::vector<std::string> names;
  for (const fs::path& component : below) {
    if (!component.empty()) names.push_back(component.string());
  }
  // No components names the root itself.
  if (names.empty()) return openNamed(folder, ".", flags);
  UniqueFd current;
  for (std::size_t at = 0; at + 1 < names.size(); ++at) {
    // Each intermediate name is opened as an O_PATH folder from the one before, so the last open
    // happens in the folder actually reached, not along a path read again from the root.
    Opened next = openNamed(current ? current.get() : folder, names[at], O_PATH | O_DIRECTORY);
    if (const int* code = std::get_if<int>(&next)) return *code;
    current = std::move(std::get<UniqueFd>(next));
  }
  // The caller's flags apply only to the last name.
  return openNamed(current ? current.get() : folder, names.back(), flags);
}

}  // namespace shell
