#pragma once

#include "shell/core/access_policy.h"

namespace app {

// The shell operations the page may call: each granted to the window "main" from local pages only.
inline constexpr const char* mainWindowLabel = "main";

// This program's grants and scopes, as compiled-in data.
shell::AccessPolicy buildAccessPolicy();

}  // namespace app
