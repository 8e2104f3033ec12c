/*
 * Judges from a GL probe's findings whether rendering would fall to software, taking the strongest
 * evidence present: no display first, then the device's extension list, then the renderer's name
 * matched against known rasteriser names.
 */
#include "shell/core/gl_renderer.h"

#include <glib.h>

#include <array>
#include <string>

namespace shell {

namespace {

bool namesSoftwareRasteriser(std::string_view renderer) {
  static constexpr std::array<std::string_view, 7> names{
      "llvmpipe",
      "softpipe",
      "swrast",
      "software rasterizer",
      "swiftshader",
      "gdi generic",
      "microsoft basic render",
  };
  // Lower-cased in ASCII, so "LLVMpipe" or "SwiftShader" match the lowercase names anywhere in the
  // text.
  g_autofree char* folded = g_ascii_strdown(renderer.data(), static_cast<gssize>(renderer.size()));
  std::string_view text = folded;
  for (std::string_view name : names) {
    if (text.find(name) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

bool listsExtension(std::string_view extensions, std::string_view name) {
  while (!extensions.empty()) {
    size_t end = extensions.find(' ');
    // Whole tokens only: in "EGL_A EGL_MESA_device_software_x" the name "EGL_MESA_device_software"
    // is not found.
    if (extensions.substr(0, end) == name) return true;
    extensions = end == std::string_view::npos ? std::string_view() : extensions.substr(end + 1);
  }
  return false;
}

bool onlySoftwareDevices(std::span<const std::string_view> deviceExtensions) {
  // A driver that lists no device may still drive the display.
  if (deviceExtensions.empty()) return false;
  for (std::string_view extensions : deviceExtensions) {
    if (!listsExtension(extensions, "EGL_MESA_device_software")) return false;
  }
  return true;
}

bool rendersInSoftware(const GlFindings& findings) {
  if (!findings.displayUsable) return true;
  // Mesa marks its software device; every other device is a real one.
  if (findings.deviceExtensions) return onlySoftwareDevices({&*findings.deviceExtensions, 1});
  // A context that reports an empty renderer name is treated as software.
  if (findings.renderer) return findings.renderer->empty() || namesSoftwareRasteriser(*findings.renderer);
  // A usable display with neither a device list nor a renderer name gives no proof of hardware.
  return true;
}

}  // namespace shell
