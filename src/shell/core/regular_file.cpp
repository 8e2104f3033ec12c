#include "shell/core/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace shell {

std::variant<FileBody, int> openRegularFile(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return errno;
  FileBody file(fd, 0);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  if (!S_ISREG(info.st_mode)) return EPERM;
  return FileBody(file.release(), static_cast<std::uint64_t>(info.st_size));
}

std::optional<std::vector<std::uint8_t>> readAt(const FileBody& file, std::uint64_t offset,
                                                std::uint64_t length) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min(length, file.size())));
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    ssize_t count =
        ::pread(file.fd(), bytes.data() + filled, bytes.size() - filled, static_cast<off_t>(offset + filled));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return std::nullopt;
    if (count == 0) break;
    filled += static_cast<std::size_t>(count);
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace shell
