#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace shell {

// The bytes a content type is sniffed from.
inline constexpr size_t sniffBytes = 8192;

// The media type of a file from its name and its first bytes: the page's text formats by extension
// (a module script runs only as "text/javascript"), everything else by content.
std::string contentTypeOf(std::string_view name, std::span<const std::uint8_t> head);

}  // namespace shell
