#pragma once

namespace shell::gtk {

// Whether the GL of GDK's display is a software rasteriser or missing. Asked once, after the web
// context exists. A machine whose only GL device is Mesa's software one is told from the list of
// devices; elsewhere the web engine has opened the same EGL display by then, so asking it costs a
// few driver queries and no context.
bool displayRendersInSoftware();

}  // namespace shell::gtk
