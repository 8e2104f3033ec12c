#pragma once

#include <string>
#include <string_view>

namespace shell {

// The text with every "\" turned into "/": both are separators, so both must name the same file on
// every system, and the path that is checked is the path that is opened.
std::string withForwardSlashes(std::string_view path);

// Whether any component of the path, cut at "/" or "\", is "..".
bool hasParentReference(std::string_view path);

}  // namespace shell
