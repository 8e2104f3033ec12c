#pragma once

#include <cstdint>
#include <filesystem>
#include <variant>
#include <vector>

#include "shell/core/http.h"
#include "shell/core/root_directory.h"

namespace shell {

// The regular file at `path` below `root`, opened for reading through the root's handle, or the
// errno that kept it shut. A symbolic link on the way, the last name included, is not followed (ELOOP),
// so a file or folder swapped for a link after its path was checked stays shut; a FIFO never blocks
// the opener, and a folder (EISDIR) or any other non-regular file (EPERM) is refused.
std::variant<FileBody, int> openRegularFile(const RootDirectory& root, const std::filesystem::path& path);

// Up to `length` bytes from `offset`, fewer only where the file ends; or the errno of a failed read.
std::variant<std::vector<std::uint8_t>, int> readAt(const FileBody& file, std::uint64_t offset,
                                                    std::uint64_t length);

}  // namespace shell
