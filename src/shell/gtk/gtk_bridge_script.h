#pragma once

namespace shell::gtk {

// The text of bridge.js, embedded at build time: one function expression of the window's settings.
extern const char* const bridgeSource;

}  // namespace shell::gtk
