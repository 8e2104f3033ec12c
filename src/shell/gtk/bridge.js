// The page's bridge to the shell, `window.viewerShell`. This file is one function expression: the shell
// injects it at document start, before the page's own scripts, called with the window's settings as JSON.
//
// Calls and answers cross as JSON text: the bridge serialises the call itself, so an argument that can't
// be sent (cyclic, too deep) rejects at once in the page. Raw bytes travel as Base64 both ways, a body
// beside the call's text.
({ channel: channelName, label, assetEndpoint }) => {
  const channel = window.webkit.messageHandlers[channelName];
  const toBase64 = (data) => {
    const bytes = ArrayBuffer.isView(data) ? new Uint8Array(data.buffer, data.byteOffset, data.byteLength) : new Uint8Array(data);
    let text = "";
    for (let at = 0; at < bytes.length; at += 0x8000) text += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
    return btoa(text);
  };
  const fromBase64 = (text) => {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let at = 0; at < binary.length; at++) bytes[at] = binary.charCodeAt(at);
    return bytes;
  };
  const invoke = async (command, args = {}, options = {}) => {
    const raw = args instanceof ArrayBuffer || ArrayBuffer.isView(args);
    const message = {};
    try {
      message.call = JSON.stringify({ command, args: raw ? {} : args, headers: options.headers ?? {} });
    } catch (error) {
      throw `call ${command} cannot be sent: ${error}`;
    }
    if (raw) message.body = toBase64(args);
    const answer = JSON.parse(await channel.postMessage(message));
    if ("error" in answer) throw answer.error;
    return "bytes" in answer ? fromBase64(answer.bytes) : answer.value;
  };
  Object.defineProperty(window, "viewerShell", {
    value: Object.freeze({
      invoke,
      currentWindow: () => ({ label }),
      toAssetUrl: (path) => assetEndpoint + encodeURIComponent(path),
    }),
  });
}
