/*
 * Checks two checks on what OpenGL setup was found: whether a single setup renders in software,
 * and whether a list of devices has no graphics card at all. Each case names itself through
 * PrintTo, so a failing case is reported by its description. The cases fill GlFindings in order: a
 * display flag, the device's extension string, then the renderer name. An absent value and an
 * empty one are told apart. An absent device with no renderer counts as software. An empty
 * extension string counts as a card.
 */
#include "shell/core/gl_renderer.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

struct RendererCase {
  const char* what;
  GlFindings findings;
  bool software;
};

// GoogleTest calls this overload when it prints a parameter, so failures show the case's
// description instead of the struct's raw bytes.
void PrintTo(const RendererCase& c, std::ostream* out) { *out << c.what; }

class GlRenderer : public testing::TestWithParam<RendererCase> {};

TEST_P(GlRenderer, TellsSoftwareFromAGraphicsCard) {
  // Both the function and the expectation read the same parameter, so each case is one call with
  // one expected answer.
  EXPECT_EQ(rendersInSoftware(GetParam().findings), GetParam().software);
}

// The extension list of the software device, shared by both suites so they agree on what that
// device reports.
constexpr std::string_view mesaSoftwareDevice = "EGL_MESA_device_software EGL_EXT_device_drm_render_node";

INSTANTIATE_TEST_SUITE_P(
    Findings, GlRenderer,
    testing::Values(
        RendererCase{"no display", {}, true},
        RendererCase{"display without device or context", {true, {}, {}}, true},
        // The device's own mark, as a whole token only.
        RendererCase{"Mesa's software device", {true, mesaSoftwareDevice, {}}, true},
        RendererCase{"software device alone", {true, "EGL_MESA_device_software", {}}, true},
        RendererCase{
            "render node of a card", {true, "EGL_EXT_device_drm EGL_EXT_device_drm_render_node", {}}, false},
        RendererCase{"device without extensions", {true, "", {}}, false},
        RendererCase{"longer token", {true, "EGL_MESA_device_software_x", {}}, false},
        // The device decides even when a renderer name is known.
        RendererCase{
            "device over renderer", {true, "EGL_EXT_device_drm", "llvmpipe (LLVM 15.0.6, 256 bits)"}, false},
        // Renderer names, in any case.
        RendererCase{"llvmpipe", {true, {}, "llvmpipe (LLVM 15.0.6, 256 bits)"}, true},
        RendererCase{"softpipe", {true, {}, "softpipe"}, true},
        RendererCase{"classic swrast", {true, {}, "Mesa X11 swrast"}, true},
        RendererCase{"Mesa's software rasterizer", {true, {}, "Software Rasterizer"}, true},
        RendererCase{"SwiftShader", {true, {}, "Google SwiftShader"}, true},
        RendererCase{"Windows' generic GL", {true, {}, "GDI Generic"}, true},
        RendererCase{"empty renderer", {true, {}, ""}, true},
        RendererCase{"Intel", {true, {}, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)"}, false},
        RendererCase{
            "AMD", {true, {}, "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)"}, false},
        RendererCase{"NVIDIA", {true, {}, "NVIDIA GeForce RTX 3060/PCIe/SSE2"}, false},
        RendererCase{"virtual GPU", {true, {}, "virgl (Intel(R) UHD Graphics)"}, false}));

// One list of per-device extension strings and whether every device in it is software-only.
struct DevicesCase {
  const char* what;
  std::vector<std::string_view> devices;
  bool onlySoftware;
};

// As above: failures name the case by its description.
void PrintTo(const DevicesCase& c, std::ostream* out) { *out << c.what; }

class GlDevices : public testing::TestWithParam<DevicesCase> {};

TEST_P(GlDevices, TellsAMachineWithoutACard) {
  // An empty list must give false, so having no devices is not taken as proof that the machine is
  // software-only.
  EXPECT_EQ(onlySoftwareDevices(GetParam().devices), GetParam().onlySoftware);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, GlDevices,
    testing::Values(DevicesCase{"no device listed", {}, false},
                    DevicesCase{"Mesa's software device alone", {mesaSoftwareDevice}, true},
                    DevicesCase{"a card beside the software device",
                                {"EGL_EXT_device_drm EGL_EXT_device_drm_render_node", mesaSoftwareDevice},
                                false},
                    DevicesCase{"a device without extensions", {mesaSoftwareDevice, ""}, false}));

}  // namespace
}  // namespace shell
