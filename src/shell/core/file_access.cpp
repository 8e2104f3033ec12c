#include "shell/core/file_access.h"

#include <glib.h>

#include <variant>

#include "shell/core/access_check.h"
#include "shell/core/path_text.h"
#include "shell/core/regular_file.h"

namespace shell {

namespace fs = std::filesystem;

namespace {

Error openFailure(const fs::path& path, int code) {
  return {"failed to open file at path: " + path.string() + " with error: " + g_strerror(code)};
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

Result<std::vector<std::uint8_t>> readWholeFile(std::string_view path,
                                                const std::optional<fs::path>& baseDirectory,
                                                const ResolvedPathScope& scope) {
  Result<fs::path> checked = checkPath(path, baseDirectory, scope);
  if (!checked) return Error{checked.error()};
  std::variant<FileBody, int> opened = openRegularFile(checked.value());
  if (const int* code = std::get_if<int>(&opened)) return openFailure(checked.value(), *code);
  const FileBody& file = std::get<FileBody>(opened);
  std::optional<std::vector<std::uint8_t>> bytes = readAt(file, 0, file.size());
  if (!bytes) return Error{"failed to read file at path: " + checked.value().string()};
  return std::move(*bytes);
}

Status writeWholeFile(std::string_view path, const std::optional<fs::path>& baseDirectory,
                      const ResolvedPathScope& scope, std::span<const std::uint8_t> contents) {
  Result<fs::path> checked = checkPath(path, baseDirectory, scope);
  if (!checked) return Error{checked.error()};
  GError* error = nullptr;
  const auto flags =
      static_cast<GFileSetContentsFlags>(G_FILE_SET_CONTENTS_CONSISTENT | G_FILE_SET_CONTENTS_DURABLE);
  if (!g_file_set_contents_full(checked.value().c_str(), reinterpret_cast<const gchar*>(contents.data()),
                                static_cast<gssize>(contents.size()), flags, 0666, &error)) {
    Error failure{"failed to write file at path: " + checked.value().string() +
                  " with error: " + error->message};
    g_error_free(error);
    return failure;
  }
  return success();
}

}  // namespace shell
