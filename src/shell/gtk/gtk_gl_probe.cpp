// Asks EGL, on the display GDK uses, what the web engine's GL would run on.
#include "shell/gtk/gtk_gl_probe.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <gdk/gdk.h>
#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/core/gl_renderer.h"

namespace shell::gtk {

namespace {

EGLDisplay openDisplay() {
  GdkDisplay* display = gdk_display_get_default();
  if (GDK_IS_X11_DISPLAY(display))
    return eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, gdk_x11_display_get_xdisplay(display), nullptr);
  if (GDK_IS_WAYLAND_DISPLAY(display))
    return eglGetPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, gdk_wayland_display_get_wl_display(display),
                                 nullptr);
  return EGL_NO_DISPLAY;
}

bool clientSupports(std::string_view extension) {
  const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  return client && listsExtension(client, extension);
}

// A device's extension list; null where EGL can't tell it.
const char* deviceExtensionList(EGLDeviceEXT device) {
  auto queryDevice =
      reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
  return queryDevice ? queryDevice(device, EGL_EXTENSIONS) : nullptr;
}

const char* deviceExtensions(EGLDisplay display) {
  if (!clientSupports("EGL_EXT_device_query")) return nullptr;
  auto queryDisplay =
      reinterpret_cast<PFNEGLQUERYDISPLAYATTRIBEXTPROC>(eglGetProcAddress("eglQueryDisplayAttribEXT"));
  EGLAttrib device = 0;
  if (!queryDisplay || !queryDisplay(display, EGL_DEVICE_EXT, &device)) return nullptr;
  return deviceExtensionList(reinterpret_cast<EGLDeviceEXT>(device));
}

// For drivers that cannot name their device: a context without a surface, asked for its renderer.
std::optional<std::string> rendererName(EGLDisplay display) {
  const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
  if (!extensions || !listsExtension(extensions, "EGL_KHR_surfaceless_context")) return std::nullopt;
  const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
  EGLConfig config;
  EGLint count = 0;
  if (!eglBindAPI(EGL_OPENGL_ES_API) || !eglChooseConfig(display, configAttributes, &config, 1, &count) ||
      count < 1)
    return std::nullopt;
  const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
  if (context == EGL_NO_CONTEXT) return std::nullopt;
  std::optional<std::string> renderer;
  if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    // Copied while the context lives: the string belongs to it.
    if (const GLubyte* name = glGetString(GL_RENDERER)) renderer = reinterpret_cast<const char*>(name);
  }
  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(display, context);
  return renderer;
}

// The extension lists of every device EGL knows, without opening a display; none if EGL can't list them.
std::optional<std::vector<std::string_view>> listedDevices() {
  if (!clientSupports("EGL_EXT_device_enumeration")) return std::nullopt;
  auto queryDevices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
  EGLint count = 0;
  if (!queryDevices || !queryDevices(0, nullptr, &count)) return std::nullopt;
  std::vector<EGLDeviceEXT> devices(static_cast<size_t>(count));
  if (!queryDevices(count, devices.data(), &count)) return std::nullopt;
  std::vector<std::string_view> extensions;
  for (EGLDeviceEXT device : devices) {
    const char* list = deviceExtensionList(device);
    extensions.emplace_back(list ? list : "");
  }
  return extensions;
}

}  // namespace

bool displayRendersInSoftware() {
  // Initialising the display loads the driver, and a software one brings a whole compiler with it:
  // where only software devices exist the answer is known without.
  if (std::optional<std::vector<std::string_view>> devices = listedDevices()) {
    if (onlySoftwareDevices(*devices)) return true;
  }
  EGLDisplay display = openDisplay();
  // Never terminated: EGL hands every caller of the same native display one shared display, and the
  // web engine renders with it.
  GlFindings findings{display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)};
  std::optional<std::string> renderer;
  if (findings.displayUsable) {
    if (const char* extensions = deviceExtensions(display)) {
      findings.deviceExtensions = extensions;
    } else if ((renderer = rendererName(display))) {
      findings.renderer = *renderer;
    }
  }
  return rendersInSoftware(findings);
}

}  // namespace shell::gtk
