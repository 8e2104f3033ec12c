#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "shell/core/app_context.h"
#include "shell/core/call_dispatcher.h"
#include "shell/shell.h"

namespace shell::gtk {

// One window of the shell with its web view; lives until the window is destroyed.
struct ShellWindow {
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* webView = nullptr;
};

// What the running shell keeps for the life of the process.
struct ShellState {
  AppContext context;
  std::vector<Extension> extensions;
  std::filesystem::path resourceDir;
  // The one web context: the page's schemes, the downloads and every web view belong to it.
  WebKitWebContext* webContext = nullptr;
  // The display's GL is a software rasteriser or missing: web views then paint without GL.
  bool softwareGl = false;
  // The folder the user last saved a download to in this run; empty until the first save.
  std::string lastSaveFolder;
  std::vector<std::unique_ptr<ShellWindow>> windows;
  std::unique_ptr<WindowHost> windowHost;
  std::unique_ptr<CallDispatcher> dispatcher;

  // The window with this label, if it is still open.
  ShellWindow* findWindow(const std::string& label) const;
};

}  // namespace shell::gtk
