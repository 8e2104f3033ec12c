#include "shell/gtk/gtk_window.h"

#include "shell/core/endpoints.h"
#include "shell/gtk/gtk_call_channel.h"
#include "shell/gtk/gtk_navigation.h"
#include "shell/gtk/gtk_page_crash.h"

namespace shell::gtk {

namespace {

void applyWindowSettings(GtkWindow* window, const WindowSpec& spec, const WindowIcon& icon) {
  gtk_window_set_title(window, spec.title.c_str());
  gtk_window_set_default_size(window, static_cast<int>(spec.width), static_cast<int>(spec.height));
  if (spec.x && spec.y) gtk_window_move(window, static_cast<int>(*spec.x), static_cast<int>(*spec.y));
  if (spec.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(window, spec.resizable);
  gtk_window_set_deletable(window, spec.closable);
  gtk_window_set_decorated(window, spec.decorations);
  gtk_window_set_keep_above(window, spec.alwaysOnTop);
  gtk_window_set_keep_below(window, spec.alwaysOnBottom);
  gtk_window_set_skip_taskbar_hint(window, spec.skipTaskbar);
  gtk_window_set_accept_focus(window, spec.focusable);
  if (spec.maximized) gtk_window_maximize(window);
  if (spec.fullscreen) gtk_window_fullscreen(window);

  GBytes* pixels = g_bytes_new_static(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                static_cast<int>(icon.height), static_cast<int>(icon.width * 4));
  gtk_window_set_icon(window, pixbuf);
  g_object_unref(pixbuf);
  g_bytes_unref(pixels);
}

void injectScript(WebKitUserContentManager* content, const std::string& source) {
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

// The web view draws nothing until the page's first frame after the window is mapped, which can take
// a second on a busy machine. The X server paints the window's own background at map, before any
// frame of ours, and GTK paints the window's style behind the empty web view; both get the colour, so
// neither shows black or the theme's grey meanwhile.
void paintBackground(GtkWindow* window, const std::string& color) {
  GdkRGBA rgba;
  if (color.empty() || !gdk_rgba_parse(&rgba, color.c_str())) return;
  // Deprecated for drawing, yet the only GDK call that sets what the server shows before the first frame.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gdk_window_set_background_rgba(gtk_widget_get_window(GTK_WIDGET(window)), &rgba);
  G_GNUC_END_IGNORE_DEPRECATIONS
  g_autoptr(GtkCssProvider) style = gtk_css_provider_new();
  g_autofree char* parsed = gdk_rgba_to_string(&rgba);
  const std::string css = std::string("window { background-color: ") + parsed + "; }";
  gtk_css_provider_load_from_data(style, css.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)), GTK_STYLE_PROVIDER(style),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

std::string pageUrl(const std::string& url) {
  if (url.find("://") != std::string::npos) return url;
  return std::string(pageOrigin) + "/" + url;
}

}  // namespace

Result<std::unique_ptr<ShellWindow>> createWindow(ShellState& state, const WindowSpec& spec) {
  auto shellWindow = std::make_unique<ShellWindow>();
  shellWindow->label = spec.label;

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  injectScript(content, bridgeScript(spec.label));
  for (const Extension& extension : state.extensions) {
    for (const std::string& script : extension.pageScripts) injectScript(content, script);
  }
  attachCallChannel(state, *shellWindow, content);

  shellWindow->webView = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content,
                                                      "web-context", state.webContext, nullptr));
  g_object_unref(content);
  WebKitSettings* settings = webkit_web_view_get_settings(shellWindow->webView);
  webkit_settings_set_enable_javascript(settings, !spec.scriptingDisabled);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  if (state.softwareGl)
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  // The page starts loading first, so the web process starts while the window is set up.
  const std::string startUrl = pageUrl(spec.url);
  stayOnStartOrigin(shellWindow->webView, startUrl);
  reloadAfterCrash(shellWindow->webView, spec.label, startUrl);
  webkit_web_view_load_uri(shellWindow->webView, startUrl.c_str());

  shellWindow->window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  if (!shellWindow->window) return Error{"cannot create window " + spec.label};
  applyWindowSettings(shellWindow->window, spec, state.context.icon);
  gtk_container_add(GTK_CONTAINER(shellWindow->window), GTK_WIDGET(shellWindow->webView));
  gtk_widget_show(GTK_WIDGET(shellWindow->webView));
  // Keys go to the page from the moment the window shows.
  if (spec.focus) gtk_widget_grab_focus(GTK_WIDGET(shellWindow->webView));
  gtk_widget_realize(GTK_WIDGET(shellWindow->window));
  paintBackground(shellWindow->window, spec.backgroundColor);
  if (spec.visible) gtk_widget_show(GTK_WIDGET(shellWindow->window));
  return shellWindow;
}

}  // namespace shell::gtk
