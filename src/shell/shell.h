#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/core/app_context.h"
#include "shell/core/extensions.h"
#include "shell/core/result.h"

namespace shell {

// An extension to enable, with the scripts it injects into every page before the page's own.
struct Extension {
  std::string name;
  std::vector<std::string> pageScripts;
};

// Runs after the start-up windows exist.
using SetupStep = std::function<Status()>;

// Collects the program's extensions, then builds the shell from the context and runs its event loop.
class ShellBuilder {
 public:
  // Fails for an extension the shell does not provide or one registered twice.
  Status addExtension(Extension extension);
  void setSetup(SetupStep setup);

  // Never returns: the process ends with 0 when the last window closes, with 101 on a fatal failure.
  [[noreturn]] void run(AppContext context);

 private:
  std::vector<Extension> extensions_;
  SetupStep setup_ = [] { return success(); };
};

}  // namespace shell
