#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "shell/core/access_policy.h"
#include "shell/core/asset_table.h"

namespace shell {

// Creation settings of one window; unset optionals leave the choice to the shell or the system.
struct WindowSpec {
  std::string label;
  bool create = true;
  std::string url;
  std::string title;
  double width = 800;
  double height = 600;
  std::optional<double> x, y;
  std::optional<double> minWidth, minHeight, maxWidth, maxHeight;
  bool center = false;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool fullscreen = false, maximized = false;
  bool visible = true;
  bool focus = true, focusable = true;
  bool decorations = true, shadow = true, transparent = false;
  bool alwaysOnBottom = false, alwaysOnTop = false, visibleOnAllWorkspaces = false;
  bool contentProtected = false, skipTaskbar = false;
  bool dragDropEnabled = true;
  bool incognito = false, zoomHotkeysEnabled = false, browserExtensionsEnabled = false;
  bool scriptingDisabled = false;
  bool useHttpsScheme = false;
  bool generalAutofillEnabled = true;
  // What the window shows from the moment it is mapped until the page's first frame: a CSS colour, or
  // empty for the theme's background.
  std::string backgroundColor;
};

struct ShellConfig {
  std::string productName;
  std::string version;
  std::string identifier;
  std::vector<WindowSpec> windows;
  // Without script sources: the page server adds "'self'" and the script hashes per page.
  std::string contentSecurityPolicy;
  // Relative to the resource directory; resolved against it when the shell is built.
  PathScope assetUrlScope;
  std::vector<std::string> pageRoots;
  std::vector<std::string> bundleIcons;
};

struct Version {
  std::uint64_t major = 0, minor = 0, patch = 0;
  bool operator==(const Version&) const = default;
};

struct ProductInfo {
  std::string productName;
  Version version;
  std::string author;
  std::string description;
  std::string packageName;
};

struct WindowIcon {
  std::span<const std::uint8_t> rgba;
  std::uint32_t width = 0, height = 0;
};

// Everything the shell needs at start, fixed at build time; built once, then owned by the shell.
struct AppContext {
  ShellConfig config;
  ProductInfo product;
  WindowIcon icon;
  AccessPolicy accessPolicy;
  AssetTable assets;
};

}  // namespace shell
