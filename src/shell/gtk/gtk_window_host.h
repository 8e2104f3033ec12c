#pragma once

#include "shell/gtk/gtk_shell_state.h"

namespace shell::gtk {

// Window operations on the shell's GTK windows, looked up by label.
class GtkWindowHost : public WindowHost {
 public:
  explicit GtkWindowHost(ShellState& state) : state_(state) {}
  Status setTitle(const std::string& label, const std::string& title) override;
  Status show(const std::string& label) override;
  Result<WindowSize> outerSize(const std::string& label) override;
  Result<double> scaleFactor(const std::string& label) override;
  Status setSize(const std::string& label, WindowSize logical) override;
  Status openUrl(const std::string& url) override;

 private:
  Result<GtkWindow*> window(const std::string& label) const;
  ShellState& state_;
};

}  // namespace shell::gtk
