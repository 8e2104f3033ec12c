#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <variant>
#include <vector>

#include "shell/core/http.h"

namespace shell {

// A regular file opened for reading, or the errno that kept it shut. A final symbolic link is not
// followed (ELOOP), so a file swapped for a link after its path was checked stays shut; a FIFO never
// blocks the opener, and a folder (EISDIR) or any other non-regular file (EPERM) is refused.
std::variant<FileBody, int> openRegularFile(const std::filesystem::path& path);

// Up to `length` bytes from `offset`, fewer only where the file ends; nothing on a read error.
std::optional<std::vector<std::uint8_t>> readAt(const FileBody& file, std::uint64_t offset,
                                                std::uint64_t length);

}  // namespace shell
