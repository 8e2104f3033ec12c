#pragma once

namespace app {

// The selection screen's background colour, as page/style.css gives it to .selectLayer; read from
// there at build time.
extern const char* const selectionBackground;

}  // namespace app
