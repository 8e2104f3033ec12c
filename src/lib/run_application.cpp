/*
 * Starts the application: registers the link-opener extension with the link routing script and the
 * file-access extension, sets a setup that always succeeds, then runs the shell. The context is
 * built on an 8 MiB-stack worker thread that the main thread joins at once, so the context is
 * complete before run starts.
 */
#include "lib/run_application.h"

#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>

#include "lib/build_app_context.h"
#include "lib/link_router_script.h"
#include "shell/core/fatal.h"
#include "shell/shell.h"

namespace app {

namespace {

using shell::fatal;

constexpr size_t contextWorkerStack = 8 * 1024 * 1024;

// What contextWorker is given and what it hands back through the join.
struct ContextJob {
  shell::AssetTable assets;
  std::optional<shell::AppContext> context;
};

// Catches std::exception, so a failure leaves job->context empty instead of letting the exception
// leave the thread; the caller reads the result after the join.
void* contextWorker(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  try {
    job->context = buildAppContext(job->assets);
  } catch (const std::exception& error) {
    std::cerr << "building the application context failed: " << error.what() << std::endl;
  }
  return nullptr;
}

shell::AppContext buildContextOnWorker(const shell::AssetTable& assets) {
  ContextJob job{assets, std::nullopt};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, contextWorkerStack);
  pthread_t worker;
  int error = pthread_create(&worker, &attributes, contextWorker, &job);
  pthread_attr_destroy(&attributes);
  if (error != 0) fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(error));
  pthread_setname_np(worker, "app-context");
  pthread_join(worker, nullptr);
  // An empty context after the join means building threw; _Exit ends with status 101 without
  // running atexit handlers or static destructors.
  if (!job.context) {
    std::cerr << "the generated application context failed during its creation" << std::endl;
    std::_Exit(101);
  }
  return std::move(*job.context);
}

void registerExtension(shell::ShellBuilder& builder, shell::Extension extension) {
  shell::Status registered = builder.addExtension(std::move(extension));
  // A refused extension ends the program through fatal, before the shell runs.
  if (!registered) fatal("error while running application: " + registered.error());
}

}  // namespace

void runApplication() {
  shell::ShellBuilder builder;
  registerExtension(builder, {shell::linkOpenerExtension, {linkRouterScript}});
  registerExtension(builder, {shell::fileAccessExtension, {}});
  builder.setSetup([] { return shell::success(); });
  builder.run(buildContextOnWorker(shell::embeddedAssetTable));
}

}  // namespace app
