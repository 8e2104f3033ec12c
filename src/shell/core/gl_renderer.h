#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace shell {

// What a probe of the display's GL found: nothing when no GL display could be opened, else the
// extensions of the display's device (when the driver can tell them) and the renderer's name (when a
// context could be made).
struct GlFindings {
  bool displayUsable = false;
  std::optional<std::string_view> deviceExtensions;
  std::optional<std::string_view> renderer;
};

// Whether the web view's GL would run on the processor: a software rasteriser, or no usable GL.
// Compositing with it costs the web engine far more time and memory than painting without GL.
bool rendersInSoftware(const GlFindings& findings);

// Whether there are GL devices and every one, given by its extension list, is Mesa's software device.
// Listing the devices loads no driver, so where this holds the display need not be asked at all.
bool onlySoftwareDevices(std::span<const std::string_view> deviceExtensions);

// Whether a space-separated extension list holds the extension `name` itself.
bool listsExtension(std::string_view extensions, std::string_view name);

}  // namespace shell
