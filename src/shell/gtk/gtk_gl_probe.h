#pragma once

namespace shell::gtk {

// Whether the GL of GDK's display is a software rasteriser or missing. Asked once, after the web
// context exists: the web engine has then opened the same EGL display, so the answer costs a few
// driver queries and no context.
bool displayRendersInSoftware();

}  // namespace shell::gtk
