#include "shell/gtk/gtk_window_host.h"

#include "shell/gtk/gtk_cache_model.h"

namespace shell::gtk {

Result<GtkWindow*> GtkWindowHost::window(const std::string& label) const {
  ShellWindow* found = state_.findWindow(label);
  if (!found) return Error{"window not found: " + label};
  return found->window;
}

Status GtkWindowHost::setTitle(const std::string& label, const std::string& title) {
  GtkWindow* target = TRY(window(label));
  gtk_window_set_title(target, title.c_str());
  return success();
}

Status GtkWindowHost::show(const std::string& label) {
  GtkWindow* target = TRY(window(label));
  gtk_widget_show(GTK_WIDGET(target));
  gtk_window_present(target);
  cacheOnlyWhatIsInUse(state_);
  return success();
}

Result<WindowSize> GtkWindowHost::outerSize(const std::string& label) {
  GtkWindow* target = TRY(window(label));
  int scale = gtk_widget_get_scale_factor(GTK_WIDGET(target));
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(target));
  GdkRectangle frame{};
  if (surface && gdk_window_is_visible(surface)) {
    gdk_window_get_frame_extents(surface, &frame);
  } else {
    gtk_window_get_size(target, &frame.width, &frame.height);
  }
  return WindowSize{static_cast<double>(frame.width) * scale, static_cast<double>(frame.height) * scale};
}

Result<double> GtkWindowHost::scaleFactor(const std::string& label) {
  GtkWindow* target = TRY(window(label));
  return static_cast<double>(gtk_widget_get_scale_factor(GTK_WIDGET(target)));
}

Status GtkWindowHost::setSize(const std::string& label, WindowSize logical) {
  GtkWindow* target = TRY(window(label));
  if (!(logical.width >= 1 && logical.height >= 1 && logical.width < 1e6 && logical.height < 1e6)) {
    return Error{"invalid window size"};
  }
  gtk_window_resize(target, static_cast<int>(logical.width), static_cast<int>(logical.height));
  return success();
}

Status GtkWindowHost::openUrl(const std::string& url) {
  g_autoptr(GError) error = nullptr;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return Error{error->message};
  return success();
}

}  // namespace shell::gtk
