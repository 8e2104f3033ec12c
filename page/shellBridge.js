// The page's view of the desktop shell. Shell mode holds while the bridge is present;
// it is looked up at each use rather than remembered.

const resourceBase = { baseDir: "resource" };

function bridge() {
  return globalThis.viewerShell;
}

export function isShellMode() {
  return bridge() !== undefined;
}

// The shell answers with raw bytes or with a list of byte values.
export async function readResourceBytes(path) {
  const bytes = await bridge().invoke("readResourceText", { path, options: resourceBase });
  return ArrayBuffer.isView(bytes) ? bytes : new Uint8Array(bytes);
}

// Invalid byte sequences become replacement characters, so one bad byte costs no more than itself; a
// leading byte-order mark is dropped.
export async function readResourceText(path) {
  return new TextDecoder("utf-8").decode(await readResourceBytes(path));
}

// Moves the file at `from` to `to`, or to the first free of `to.1`, `to.2`, … beside it: it never
// replaces anything. Resolves with the name taken, or null when there is no file at `from`; rejects with
// the shell's text when the file can't be kept under any name.
export function keepResourceFileAside(from, to) {
  return bridge().invoke("keepResourceFileAside", { from, to, options: resourceBase });
}

export function writeResourceText(path, text) {
  return bridge().invoke("writeResourceText", new TextEncoder().encode(text), {
    headers: { path: encodeURIComponent(path), options: JSON.stringify(resourceBase) },
  });
}

export function resolveResourceDir() {
  return bridge().invoke("resolveResourceDir", { directory: "resource" });
}

export function resolvePath(paths) {
  return bridge().invoke("resolvePath", { paths });
}

export function toAssetUrl(absolutePath) {
  return bridge().toAssetUrl(absolutePath);
}

export function currentWindow() {
  return bridge().currentWindow();
}

export async function getWindowLogicalSize() {
  const { label } = currentWindow();
  const outer = await bridge().invoke("windowOuterSize", { label });
  const scale = await bridge().invoke("windowScaleFactor", { label });
  return { width: outer.width / scale, height: outer.height / scale };
}

export function setWindowTitle(title) {
  return bridge().invoke("setWindowTitle", { label: currentWindow().label, title });
}

export function showWindow() {
  return bridge().invoke("showWindow", { label: currentWindow().label });
}

export function openExternal(url) {
  return bridge().invoke("openExternal", { url });
}
