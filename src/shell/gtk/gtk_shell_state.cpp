/*
 * Finds an open window by its label with a linear scan; the first match wins, and nullptr means
 * there is none.
 */
#include "shell/gtk/gtk_shell_state.h"

namespace shell::gtk {

ShellWindow* ShellState::findWindow(const std::string& label) const {
  for (const auto& window : windows) {
    if (window->label == label) return window.get();
  }
  return nullptr;
}

}  // namespace shell::gtk
