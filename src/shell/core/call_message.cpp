#include "shell/core/call_message.h"

#include <glib.h>

#include <algorithm>

#include "shell/core/json_limits.h"

namespace shell {

namespace {

using nlohmann::json;

constexpr std::size_t maxBodyText = (maxTransferBytes + 2) / 3 * 4;  // its Base64 length

bool isBase64Digit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Base64 as btoa writes it: whole groups of four, "=" only as the padding of the last group.
bool isBase64(std::string_view text) {
  if (text.size() % 4 != 0) return false;
  std::size_t padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
  return std::all_of(text.begin(), text.end() - padding, isBase64Digit);
}

Result<std::vector<std::uint8_t>> decodeBody(std::string_view text) {
  if (text.size() > maxBodyText) return Error{"call body too large"};
  if (!isBase64(text)) return Error{"malformed call: body is not valid Base64"};
  const std::string terminated(text);
  gsize size = 0;
  g_autofree guchar* bytes = g_base64_decode(terminated.c_str(), &size);
  if (size > maxTransferBytes) return Error{"call body too large"};
  return std::vector<std::uint8_t>(bytes, bytes + size);
}

Result<std::map<std::string, std::string>> decodeHeaders(const json& headers) {
  if (!headers.is_object()) return Error{"malformed call: headers must be an object"};
  std::map<std::string, std::string> decoded;
  for (const auto& [name, value] : headers.items()) {
    if (!value.is_string()) return Error{"malformed call: header " + name + " must be a string"};
    decoded[name] = value.get<std::string>();
  }
  return decoded;
}

const json& member(const json& message, const char* name) {
  static const json absent;
  auto found = message.find(name);
  return found == message.end() ? absent : *found;
}

}  // namespace

Result<Call> decodeCallMessage(std::string_view text, std::optional<std::string_view> body) {
  // The envelope adds one level to what the arguments may take.
  const json message = TRY(parseBoundedJson(text, maxJsonDepth + 1));
  if (!message.is_object()) return Error{"malformed call: not an object"};
  const json& command = member(message, "command");
  if (!command.is_string()) return Error{"malformed call: command must be a string"};
  const json& args = member(message, "args");
  if (!args.is_object()) return Error{"malformed call: args must be an object"};
  std::map<std::string, std::string> headers = TRY(decodeHeaders(member(message, "headers")));

  Call call{.command = command.get<std::string>(), .args = args, .headers = std::move(headers)};
  if (body) call.body = TRY(decodeBody(*body));
  return call;
}

std::string encodeCallReply(const CallResult& result) {
  if (result && result.value().bytes) {
    // Base64 needs no escape in a JSON string, and a file's worth of it is too long to pass through the
    // serialiser on the main thread.
    const std::vector<std::uint8_t>& bytes = *result.value().bytes;
    g_autofree gchar* text = g_base64_encode(bytes.data(), bytes.size());
    return std::string(R"({"bytes":")") + text + "\"}";
  }
  json answer = result ? json{{"value", result.value().json}} : json{{"error", result.error()}};
  // Paths and texts need not be UTF-8: invalid bytes go out replaced rather than failing the answer.
  return answer.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace shell
