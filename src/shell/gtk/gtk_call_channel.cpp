// The bridge's transport: a script message handler with reply, one per web view, so the shell knows
// which window sent each call.
#include "shell/gtk/gtk_call_channel.h"

#include <cstring>

#include "shell/core/endpoints.h"
#include "shell/core/json_limits.h"
#include "shell/gtk/gtk_window_host.h"

namespace shell::gtk {

namespace {

constexpr const char* channelName = "viewerCall";
constexpr size_t maxBodyBytes = 8 * 1024 * 1024;

constexpr const char* bridgeTemplate = R"js((() => {
  const channel = window.webkit.messageHandlers.viewerCall;
  const label = @LABEL@;
  const assetEndpoint = @ASSET@;
  // Messages cross to the shell as structured clones in which typed arrays lose their type, so a raw
  // body travels as Base64 text.
  const base64 = (data) => {
    const bytes = ArrayBuffer.isView(data) ? new Uint8Array(data.buffer, data.byteOffset, data.byteLength) : new Uint8Array(data);
    let text = "";
    for (let at = 0; at < bytes.length; at += 0x8000) text += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
    return btoa(text);
  };
  const invoke = async (command, args = {}, options = {}) => {
    const raw = args instanceof ArrayBuffer || ArrayBuffer.isView(args);
    const answer = await channel.postMessage({
      command,
      args: raw ? {} : args,
      body: raw ? base64(args) : null,
      headers: options.headers ?? {},
    });
    if ("error" in answer) throw answer.error;
    return answer.value;
  };
  Object.defineProperty(window, "viewerShell", {
    value: Object.freeze({
      invoke,
      currentWindow: () => ({ label }),
      toAssetUrl: (path) => assetEndpoint + encodeURIComponent(path),
    }),
  });
})();
)js";

std::string replaceAll(std::string text, std::string_view marker, const std::string& value) {
  for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + value.size())) {
    text.replace(at, marker.size(), value);
  }
  return text;
}

Result<nlohmann::json> propertyAsJson(JSCValue* message, const char* name) {
  JSCValue* property = jsc_value_object_get_property(message, name);
  char* text = jsc_value_to_json(property, 0);
  g_object_unref(property);
  if (!text) return Error{std::string("call field ") + name + " is not JSON"};
  Result<nlohmann::json> parsed = parseBoundedJson(text);
  g_free(text);
  return parsed;
}

Result<Call> decodeCall(JSCValue* message) {
  if (!jsc_value_is_object(message)) return Error{"malformed call"};
  Call call;
  JSCValue* command = jsc_value_object_get_property(message, "command");
  bool named = jsc_value_is_string(command);
  if (named) {
    char* text = jsc_value_to_string(command);
    call.command = text;
    g_free(text);
  }
  g_object_unref(command);
  if (!named) return Error{"malformed call: no command name"};

  Result<nlohmann::json> args = propertyAsJson(message, "args");
  if (!args) return Error{args.error()};
  call.args = std::move(args).value();
  Result<nlohmann::json> headers = propertyAsJson(message, "headers");
  if (!headers) return Error{headers.error()};
  if (!headers.value().is_object()) return Error{"malformed call: headers"};
  for (const auto& [name, value] : headers.value().items()) {
    if (!value.is_string()) return Error{"malformed call: header " + name};
    call.headers[name] = value.get<std::string>();
  }

  JSCValue* body = jsc_value_object_get_property(message, "body");
  bool hasBody = jsc_value_is_string(body);
  char* encoded = hasBody ? jsc_value_to_string(body) : nullptr;
  g_object_unref(body);
  if (encoded) {
    size_t length = std::strlen(encoded);
    if (length / 4 * 3 > maxBodyBytes) {
      g_free(encoded);
      return Error{"call body too large"};
    }
    gsize size = 0;
    guchar* bytes = g_base64_decode_inplace(encoded, &size);
    call.body.assign(bytes, bytes + size);
    g_free(encoded);
  }
  return call;
}

// Replies cross back as structured clones too, where an ArrayBuffer arrives empty: bytes go as a
// list of byte values, which the page accepts as well.
JSCValue* replyValue(JSCContext* context, const CallResult& result) {
  nlohmann::json answer;
  if (!result) answer = {{"error", result.error()}};
  else if (result.value().bytes) answer = {{"value", *result.value().bytes}};
  else answer = {{"value", result.value().json}};
  return jsc_value_new_from_json(context, answer.dump().c_str());
}

gboolean onMessage(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  auto* entry = static_cast<std::pair<ShellState*, ShellWindow*>*>(data);
  auto [state, window] = *entry;
  JSCContext* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)));
  webkit_script_message_reply_ref(reply);
  auto answer = [context, reply](CallResult result) {
    JSCValue* value = replyValue(context, result);
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  };

  Result<Call> call = decodeCall(message);
  if (!call) {
    answer(Error{call.error()});
    return TRUE;
  }
  const char* uri = window->webView ? webkit_web_view_get_uri(window->webView) : nullptr;
  call.value().caller = {.windowLabel = window->label,
                         .webViewLabel = window->label,
                         .fromServedPage = uri && std::string_view(uri).starts_with(std::string(pageOrigin) + "/")};
  state->dispatcher->dispatch(std::move(call).value(), answer);
  return TRUE;
}

}  // namespace

std::string bridgeScript(const std::string& windowLabel) {
  std::string script = replaceAll(bridgeTemplate, "@LABEL@", nlohmann::json(windowLabel).dump());
  return replaceAll(script, "@ASSET@", nlohmann::json(std::string(assetEndpoint)).dump());
}

void attachCallChannel(ShellState& state, ShellWindow& window, WebKitUserContentManager* content) {
  webkit_user_content_manager_register_script_message_handler_with_reply(content, channelName, nullptr);
  g_signal_connect_data(content, (std::string("script-message-with-reply-received::") + channelName).c_str(),
                        G_CALLBACK(onMessage), new std::pair<ShellState*, ShellWindow*>(&state, &window),
                        +[](gpointer data, GClosure*) { delete static_cast<std::pair<ShellState*, ShellWindow*>*>(data); },
                        GConnectFlags(0));
}

std::unique_ptr<CallDispatcher> createDispatcher(ShellState& state) {
  state.windowHost = std::make_unique<GtkWindowHost>(state);
  std::vector<std::string> extensions;
  for (const Extension& extension : state.extensions) extensions.push_back(extension.name);
  return std::make_unique<CallDispatcher>(state.context.accessPolicy, state.resourceDir, extensions,
                                          *state.windowHost, runOnWorker);
}

}  // namespace shell::gtk
