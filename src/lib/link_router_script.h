#pragma once

namespace app {

// Sends link clicks that should leave the web view (target "_blank", or Ctrl or Shift held) to the
// system's handler, unless the page already handled them. Injected into every page; defines no globals.
extern const char* const linkRouterScript;

}  // namespace app
