// The bridge's transport: a script message handler with reply, one per web view, so the shell knows
// which window sent each call.
#include "shell/gtk/gtk_call_channel.h"

#include <optional>
#include <string>

#include "shell/core/call_message.h"
#include "shell/core/endpoints.h"
#include "shell/gtk/gtk_bridge_script.h"

namespace shell::gtk {

namespace {

// The message handler's name: it is registered and connected here, and passed to the page script
// as its channel setting.
constexpr const char* channelName = "viewerCall";

// The string member `name` of the message, NUL characters and all: none when undefined, refused when of
// another type.
Result<std::optional<std::string>> textMember(JSCValue* message, const char* name) {
  // g_autoptr releases the property value when the function returns.
  g_autoptr(JSCValue) member = jsc_value_object_get_property(message, name);
  if (jsc_value_is_undefined(member)) return std::optional<std::string>();
  if (!jsc_value_is_string(member)) return Error{std::string("malformed call: ") + name + " must be text"};
  g_autoptr(GBytes) bytes = jsc_value_to_string_as_bytes(member);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  // The text is taken as bytes with their length, so embedded NUL characters survive; an empty
  // string never touches the data pointer.
  return std::optional(size ? std::string(data, size) : std::string());
}

Result<Call> decodeCall(JSCValue* message) {
  if (!jsc_value_is_object(message)) return Error{"malformed call: not an object"};
  // TRY returns the error of a member that is not text. A missing call is refused, while a missing
  // body is passed on as none.
  std::optional<std::string> text = TRY(textMember(message, "call"));
  if (!text) return Error{"malformed call: call must be text"};
  std::optional<std::string> body = TRY(textMember(message, "body"));
  return decodeCallMessage(*text, body);
}

gboolean onMessage(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                   gpointer data) {
  // The pair is the one attachCallChannel allocated for this window; the connection's destroy
  // notify frees it.
  auto* entry = static_cast<std::pair<ShellState*, ShellWindow*>*>(data);
  auto [state, window] = *entry;
  // The context and the reply each get an extra reference, so they outlive this handler until the
  // dispatcher answers. answer drops both, so it must run exactly once per message.
  JSCContext* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)));
  webkit_script_message_reply_ref(reply);
  auto answer = [context, reply](CallResult result) {
    g_autoptr(JSCValue) value = jsc_value_new_string(context, encodeCallReply(result).c_str());
    webkit_script_message_reply_return_value(reply, value);
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  };

  Result<Call> call = decodeCall(message);
  if (!call) {
    answer(Error{call.error()});
    // TRUE tells WebKit the message is handled and a reply is given, here at once.
    return TRUE;
  }
  // A call counts as coming from the served page only when the view's current URI starts with the
  // page origin followed by "/"; a view without a URI does not.
  const char* uri = window->webView ? webkit_web_view_get_uri(window->webView) : nullptr;
  call.value().caller = {
      .windowLabel = window->label,
      .webViewLabel = window->label,
      .fromServedPage = uri && std::string_view(uri).starts_with(std::string(pageOrigin) + "/")};
  // The dispatcher may answer now or later; the references taken above keep the reply usable until
  // it does.
  state->dispatcher->dispatch(std::move(call).value(), answer);
  return TRUE;
}

}  // namespace

// The result calls the embedded function expression with the settings, as "(<source>\n)({...});".
std::string bridgeScript(const std::string& windowLabel) {
  // nlohmann serializes the settings, so the label is escaped as a JSON string.
  const nlohmann::json settings = {
      {"channel", channelName}, {"label", windowLabel}, {"assetEndpoint", std::string(assetEndpoint)}};
  // The line break ends a comment the source may close with.
  return "(" + std::string(bridgeSource) + "\n)(" + settings.dump() + ");\n";
}

void attachCallChannel(ShellState& state, ShellWindow& window, WebKitUserContentManager* content) {
  // A null world name registers the handler in the default script world.
  webkit_user_content_manager_register_script_message_handler_with_reply(content, channelName, nullptr);
  // The detailed signal name limits the handler to this channel's messages; the destroy notify
  // frees the window's pair when the connection goes away.
  g_signal_connect_data(
      content, (std::string("script-message-with-reply-received::") + channelName).c_str(),
      G_CALLBACK(onMessage), new std::pair<ShellState*, ShellWindow*>(&state, &window),
      +[](gpointer data, GClosure*) { delete static_cast<std::pair<ShellState*, ShellWindow*>*>(data); },
      GConnectFlags(0));
}

}  // namespace shell::gtk
