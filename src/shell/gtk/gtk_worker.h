#pragma once

#include <gio/gio.h>

#include <optional>
#include <type_traits>
#include <utility>

namespace shell::gtk {

// Runs `job` on GLib's worker pool and hands its result to `done` back on the main loop.
template <class Job, class Done>
void runOnWorker(Job job, Done done) {
  struct Work {
    Job job;
    Done done;
    std::optional<std::invoke_result_t<Job&>> result;
  };
  g_autoptr(GTask) task = g_task_new(
      nullptr, nullptr,
      +[](GObject*, GAsyncResult* result, gpointer) {
        auto* work = static_cast<Work*>(g_task_propagate_pointer(G_TASK(result), nullptr));
        work->done(std::move(*work->result));
        delete work;
      },
      nullptr);
  g_task_set_task_data(task, new Work{std::move(job), std::move(done), std::nullopt}, nullptr);
  g_task_run_in_thread(
      task, +[](GTask* task, gpointer, gpointer data, GCancellable*) {
        auto* work = static_cast<Work*>(data);
        work->result = work->job();
        g_task_return_pointer(task, work, nullptr);
      });
}

}  // namespace shell::gtk
