#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "shell/core/call_dispatcher.h"
#include "shell/core/transfer_limit.h"

namespace shell {

// A call as the bridge posts it: the JSON text {"command": name, "args": {...}, "headers": {name: text}}
// and, for a call that sends bytes, its body as Base64 text beside it (apart, so the bulk of a write is
// never tokenised as JSON). Size and nesting are bounded before parsing and every member's type is
// checked, so any input gives a call or a refusal. The caller is left for the channel to fill in.
Result<Call> decodeCallMessage(std::string_view text, std::optional<std::string_view> body = std::nullopt);

// The JSON text a call is answered with: {"value": json}, {"bytes": Base64 text} or {"error": text}.
std::string encodeCallReply(const CallResult& result);

}  // namespace shell
