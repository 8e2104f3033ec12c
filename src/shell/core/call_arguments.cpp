/*
 * Reads one named member of a call's JSON object as a string or a double. It rejects a non-object,
 * a missing member, or a member of another JSON type, with a message naming the argument.
 */
#include "shell/core/call_arguments.h"

namespace shell {

Result<std::string> stringArgument(const nlohmann::json& args, const char* name) {
  if (!args.is_object() || !args.contains(name)) return Error{std::string("missing argument ") + name};
  if (!args[name].is_string()) return Error{std::string("argument ") + name + " must be a string"};
  return args[name].get<std::string>();
}

Result<double> numberArgument(const nlohmann::json& args, const char* name) {
  if (!args.is_object() || !args.contains(name)) return Error{std::string("missing argument ") + name};
  if (!args[name].is_number()) return Error{std::string("argument ") + name + " must be a number"};
  return args[name].get<double>();
}

}  // namespace shell
