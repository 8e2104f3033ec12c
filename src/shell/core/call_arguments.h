#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "shell/core/result.h"

namespace shell {

// Typed reads of one call argument, with a rejection text that names the argument.
Result<std::string> stringArgument(const nlohmann::json& args, const char* name);
Result<double> numberArgument(const nlohmann::json& args, const char* name);

}  // namespace shell
