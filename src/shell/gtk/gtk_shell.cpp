// The event loop, the web context and the start-up windows.
#include <gtk/gtk.h>

#include <cstdlib>

#include "shell/core/fatal.h"
#include "shell/gtk/gtk_dispatcher.h"
#include "shell/gtk/gtk_downloads.h"
#include "shell/gtk/gtk_gl_probe.h"
#include "shell/gtk/gtk_schemes.h"
#include "shell/gtk/gtk_shell_state.h"
#include "shell/gtk/gtk_window.h"

namespace shell {

namespace gtk {

namespace {

Result<std::filesystem::path> executableFolder() {
  std::error_code error;
  // The path is resolved through the /proc link, so the folder is that of the real binary even
  // when it was started through a symlink.
  std::filesystem::path executable = std::filesystem::canonical("/proc/self/exe", error);
  if (error) return Error{"cannot locate the executable: " + error.message()};
  return executable.parent_path();
}

// Each window's destroy handler drops it from the state's list. The main loop quits once no window
// is left.
void quitWhenLastWindowCloses(ShellState& state, ShellWindow& window) {
  struct Closing {
    ShellState* state;
    ShellWindow* window;
  };
  g_signal_connect_data(
      window.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
        auto* closing = static_cast<Closing*>(data);
        // The record's window pointer is only compared here, never followed. Erasing frees the
        // ShellWindow it names.
        std::erase_if(closing->state->windows, [&](const auto& w) { return w.get() == closing->window; });
        if (closing->state->windows.empty()) gtk_main_quit();
      }),
      new Closing{&state, &window}, +[](gpointer data, GClosure*) { delete static_cast<Closing*>(data); },
      GConnectFlags(0));
}

}  // namespace

}  // namespace gtk

void ShellBuilder::run(AppContext context) {
  using namespace gtk;
  if (!gtk_init_check(nullptr, nullptr)) fatal("error while running application: cannot open display");

  // Owned for the life of the process: callbacks of the web context refer to it.
  auto* state = new ShellState{std::move(context), std::move(extensions_), {}, {}};
  Result<std::filesystem::path> folder = executableFolder();
  if (!folder) fatal("error while running application: " + folder.error());
  state->resourceDir = folder.value();
  state->dispatcher = createDispatcher(*state);
  state->webContext = webkit_web_context_new();
  // The GL probe runs once the web context exists, and before any window is made, because
  // createWindow reads softwareGl.
  state->softwareGl = displayRendersInSoftware();

  // Schemes are registered before the loop below, because each window starts loading its start URL
  // as soon as it is created.
  registerSchemes(*state);

  for (const WindowSpec& spec : state->context.config.windows) {
    // Specs with create unset get no window here.
    if (!spec.create) continue;
    Result<std::unique_ptr<ShellWindow>> window = createWindow(*state, spec);
    if (!window) fatal("failed to setup app: " + window.error());
    state->windows.push_back(std::move(window).value());
    quitWhenLastWindowCloses(*state, *state->windows.back());
  }
  // The download hook sits on the web context, so it covers the views of every window, including
  // any created later.
  askWhereDownloadsGo(*state);
  Status setup = setup_();
  if (!setup) fatal("failed to setup app: " + setup.error());

  // This runs until the last window closes. std::exit then ends the process without returning, so
  // the state is never deleted.
  gtk_main();
  std::exit(0);
}

}  // namespace shell
