#include "shell/core/file_rights.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "shell/core/unique_fd.h"

namespace shell {

std::variant<std::optional<FileRights>, int> rightsOf(int folder, const std::string& name) {
  // A handle that reads nothing: the file's own bits never keep its rights unread.
  UniqueFd file(::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!file) {
    if (errno == ENOENT) return std::optional<FileRights>();
    return errno;
  }
  struct stat info = {};
  if (::fstat(file.get(), &info) != 0) return errno;
  if (!S_ISREG(info.st_mode)) return std::optional<FileRights>();
  // Read through the handle's name in /proc, so it is the ACL of the very file whose bits these are.
  const std::string self = "/proc/self/fd/" + std::to_string(file.get());
  AccessList acl(acl_get_file(self.c_str(), ACL_TYPE_ACCESS));
  // A file system without ACLs (ENOTSUP) leaves the bits alone to say who may read.
  if (!acl && errno != ENOTSUP) return errno;
  return std::optional<FileRights>(FileRights{info.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO), std::move(acl)});
}

int giveRights(int fd, const FileRights& rights) {
  // Setting the ACL sets the bits with it.
  const int given = rights.acl ? acl_set_fd(fd, rights.acl.get()) : ::fchmod(fd, rights.bits);
  return given == 0 ? 0 : errno;
}

}  // namespace shell
