#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace shell {

// A path cut at "/" and "\": empty components dropped, a leading separator kept as one empty component
// so that an absolute path never matches a relative pattern.
std::vector<std::string_view> pathComponents(std::string_view path);

// Whether the path's components match the pattern's: "**" as a whole component spans any number of
// components (at least one when it ends the pattern, so "dir/**" is what lies below dir), "*" and "?"
// stay within one component, ASCII letters match without regard to case. A path component that holds
// a separator character matches only "**".
bool componentsMatch(std::span<const std::string_view> pattern, std::span<const std::string_view> path);

// A path glob over a whole path: componentsMatch after cutting both at their separators.
bool pathGlobMatches(std::string_view pattern, std::string_view path);

// A case-sensitive glob over a whole text (a label, a URL): "*" any run of characters, "?" one.
bool textGlobMatches(std::string_view pattern, std::string_view text);

}  // namespace shell
