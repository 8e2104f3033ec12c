#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// The text with every "\" turned into "/": both are separators, so both must name the same file on
// every system, and the path that is checked is the path that is opened. A leading `folder` (the
// resource directory as the system names it) followed by a separator or by nothing stays as it is: on
// Linux "\" is a character of a folder's name, and only what is written below the folder is the page's
// own text.
std::string withForwardSlashesBelow(const std::filesystem::path& folder, std::string_view path);

// Whether any component of the path, cut at "/" or "\", is "..".
bool hasParentReference(std::string_view path);

// The components of `path` below `root`, compared byte for byte; nothing when it is not below it.
std::optional<std::vector<std::string>> componentsBelow(const std::filesystem::path& root,
                                                        const std::filesystem::path& path);

}  // namespace shell
