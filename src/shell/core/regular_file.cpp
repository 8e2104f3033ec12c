/*
 * Opens a regular file below the resource directory through the directory's held handle, and reads
 * byte ranges from it. openRegularFile wraps the descriptor in a FileBody sized at open time, and
 * readAt reads from it with positioned reads.
 */
#include "shell/core/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace shell {

std::variant<FileBody, int> openRegularFile(const RootDirectory& root, const std::filesystem::path& path) {
  // O_NONBLOCK keeps the open from waiting on a FIFO, which the type check then refuses.
  Opened opened = root.openBelow(path, O_RDONLY | O_NONBLOCK);
  if (const int* code = std::get_if<int>(&opened)) return *code;
  UniqueFd fd = std::move(std::get<UniqueFd>(opened));
  struct stat info = {};
  // The type is checked on the opened descriptor rather than the path, so it describes the file
  // actually opened.
  if (::fstat(fd.get(), &info) != 0) return errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  if (!S_ISREG(info.st_mode)) return EPERM;
  return FileBody(fd.release(), static_cast<std::uint64_t>(info.st_size));
}

std::variant<std::vector<std::uint8_t>, int> readAt(const FileBody& file, std::uint64_t offset,
                                                    std::uint64_t length) {
  // The buffer is capped at the size seen at open: asking for 100 bytes of a 40-byte file
  // allocates 40.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min(length, file.size())));
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    ssize_t count =
        ::pread(file.fd(), bytes.data() + filled, bytes.size() - filled, static_cast<off_t>(offset + filled));
    // An interrupted read is retried; end of file stops the loop, and the buffer is cut to what
    // was filled.
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return errno;
    if (count == 0) break;
    filled += static_cast<std::size_t>(count);
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace shell
