/*
 * Builds the call dispatcher over a GTK window host that the state keeps, and runs the
 * dispatcher's work through the worker-thread runner.
 */
#include "shell/gtk/gtk_dispatcher.h"

#include "shell/gtk/gtk_window_host.h"
#include "shell/gtk/gtk_worker.h"

namespace shell::gtk {

std::unique_ptr<CallDispatcher> createDispatcher(ShellState& state) {
  state.windowHost = std::make_unique<GtkWindowHost>(state);
  std::vector<std::string> extensions;
  // Only the extensions' names go to the dispatcher; the state keeps their page scripts for the
  // windows.
  for (const Extension& extension : state.extensions) extensions.push_back(extension.name);
  return std::make_unique<CallDispatcher>(state.context.accessPolicy, state.resourceDir, extensions,
                                          *state.windowHost,
                                          runOnWorker<std::function<CallResult()>, CallReply>);
}

}  // namespace shell::gtk
