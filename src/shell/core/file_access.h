#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/path_scope.h"
#include "shell/core/result.h"

namespace shell {

// The name the page gives the resource directory when it names a base directory.
inline constexpr std::string_view resourceDirectoryName = "resource";

// The folder a base-directory name stands for: the resource directory is the only one.
Result<std::filesystem::path> resolveBaseDirectory(std::string_view name,
                                                   const std::filesystem::path& resourceDir);

// The segments joined in order ("\" read as "/") and normalised lexically into one absolute path.
// Computes a path only; touches no file.
Result<std::string> resolvePath(std::span<const std::string> segments);

// The whole content of the file at `path`, checked against `scope` first (see checkPath).
// Synchronous: run it off the main thread.
Result<std::vector<std::uint8_t>> readWholeFile(std::string_view path,
                                                const std::optional<std::filesystem::path>& baseDirectory,
                                                const ResolvedPathScope& scope);

// Creates or replaces the file at `path` whole with `contents`, checked against `scope` first: a
// temporary file beside it, flushed, then renamed over it, then the folder flushed, so a crash leaves
// the old file or the new one, never a part. Synchronous: run it off the main thread.
Status writeWholeFile(std::string_view path, const std::optional<std::filesystem::path>& baseDirectory,
                      const ResolvedPathScope& scope, std::span<const std::uint8_t> contents);

}  // namespace shell
