#pragma once

#include <string_view>

namespace shell {

// The page's own origin: every embedded file is served below it.
inline constexpr std::string_view pageScheme = "viewer";
inline constexpr std::string_view pageOrigin = "viewer://localhost";

// Asset URLs: the endpoint followed by one absolute file path, percent-encoded as one URI component.
inline constexpr std::string_view assetScheme = "viewer-asset";
inline constexpr std::string_view assetEndpoint = "viewer-asset://localhost/";
inline constexpr std::string_view assetEndpointHttp = "http://viewer-asset.localhost/";

// The call channel of the shell bridge.
inline constexpr std::string_view callEndpoint = "viewer-call://localhost";
inline constexpr std::string_view callEndpointHttp = "http://viewer-call.localhost";

}  // namespace shell
