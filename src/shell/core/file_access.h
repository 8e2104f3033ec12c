#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/path_scope.h"
#include "shell/core/result.h"
#include "shell/core/root_directory.h"

namespace shell {

// The name the page gives the resource directory when it names a base directory.
inline constexpr std::string_view resourceDirectoryName = "resource";

// The folder a base-directory name stands for: the resource directory is the only one.
Result<std::filesystem::path> resolveBaseDirectory(std::string_view name,
                                                   const std::filesystem::path& resourceDir);

// The segments joined in order ("\" read as "/", but in a segment that begins with the resource
// directory's own path, as resolveBaseDirectory gives it, that path is kept as it is) and normalised
// lexically into one absolute path. Computes a path only; touches no file.
Result<std::string> resolvePath(std::span<const std::string> segments,
                                const std::filesystem::path& resourceDir);

// The files of the resource directory as the file operations reach them: through one handle of the
// directory, never through a link, every path checked against a scope first (see checkPath). Writes
// and keeps take turns. Every operation is synchronous and touches the disk: run it off the main
// thread.
class ResourceFiles {
 public:
  explicit ResourceFiles(const std::filesystem::path& resourceDir);

  const std::shared_ptr<const RootDirectory>& root() const { return root_; }

  // Removes, once, the temporary files that writes cut short left directly in the resource directory:
  // only files of the form writes name them, and only those no write of a running copy still holds.
  // The first write or keep waits for it.
  void removeInterruptedWrites();

  // The whole content of a regular file of at most maxTransferBytes.
  Result<std::vector<std::uint8_t>> read(std::string_view path,
                                         const std::optional<std::filesystem::path>& baseDirectory,
                                         const PathScope& scope) const;

  // Creates or replaces the file at `path` whole with `contents`: a temporary file of this write's own
  // beside it, flushed, renamed over it, then the folder flushed, so a crash or another copy saving at
  // once leaves one whole file, never a part. A link at `path` is replaced itself; its target is left
  // as it is.
  Status write(std::string_view path, const std::optional<std::filesystem::path>& baseDirectory,
               const PathScope& scope, std::span<const std::uint8_t> contents);

  // Moves the file, folder or link at `from` to `to`, or, where anything stands there, to the first
  // free name of `to` followed by ".1" to ".99": never in place of anything. The name taken, as `to`
  // is written with its suffix; nothing when nothing stands at `from`.
  Result<std::optional<std::string>> keepAside(std::string_view from, std::string_view to,
                                               const std::optional<std::filesystem::path>& baseDirectory,
                                               const PathScope& scope);

 private:
  std::unique_lock<std::mutex> takeTurn();

  std::shared_ptr<const RootDirectory> root_;
  std::once_flag tidied_;
  std::mutex turn_;
};

}  // namespace shell
