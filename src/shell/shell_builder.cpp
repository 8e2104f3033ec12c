#include <algorithm>

#include "shell/shell.h"

namespace shell {

Status ShellBuilder::addExtension(Extension extension) {
  if (extension.name != linkOpenerExtension && extension.name != fileAccessExtension) {
    return Error{"unknown extension " + extension.name};
  }
  bool known = std::any_of(extensions_.begin(), extensions_.end(),
                           [&](const Extension& e) { return e.name == extension.name; });
  if (known) return Error{"extension " + extension.name + " registered twice"};
  extensions_.push_back(std::move(extension));
  return success();
}

void ShellBuilder::setSetup(SetupStep setup) { setup_ = std::move(setup); }

}  // namespace shell
