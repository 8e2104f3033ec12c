// Calls every bridge operation through the real call channel and stores what each one answered.
const shell = window.viewerShell;
const resource = { baseDir: "resource" };

async function outcome(call) {
  try {
    const value = await call();
    return { ok: value ?? null };
  } catch (error) {
    return { error: String(error) };
  }
}

function imageOutcome(path) {
  return new Promise((resolve) => {
    const image = new Image();
    image.crossOrigin = "anonymous";
    image.onload = () => {
      const canvas = document.createElement("canvas");
      canvas.width = image.naturalWidth;
      canvas.height = image.naturalHeight;
      const context = canvas.getContext("2d");
      context.drawImage(image, 0, 0);
      try {
        resolve({
          loaded: true,
          pixel: [...context.getImageData(0, 0, 1, 1).data],
          width: image.naturalWidth,
        });
      } catch (error) {
        resolve({ loaded: true, tainted: String(error) });
      }
    };
    image.onerror = () => resolve({ loaded: false });
    image.src = shell.toAssetUrl(path);
  });
}

// What a call answered with bytes: whether they came as a typed array, and the bytes themselves.
async function bytesOutcome(call) {
  const answer = await outcome(call);
  if (!("ok" in answer)) return answer;
  return { typed: answer.ok instanceof Uint8Array, bytes: Array.from(answer.ok) };
}

// The bytes of "big.bin" follow a pattern the test wrote; only their count and the misplaced ones return.
async function bigReadOutcome() {
  const bytes = await shell.invoke("readResourceText", { path: "big.bin", options: resource });
  const misplaced = bytes.filter((value, at) => value !== (at * 7) % 256).length;
  return { typed: bytes instanceof Uint8Array, length: bytes.length, misplaced };
}

// The shell's answer to a message posted to the channel directly, as no bridge call would send it.
function rawAnswer(message) {
  return outcome(async () => JSON.parse(await window.webkit.messageHandlers.viewerCall.postMessage(message)));
}

function nestedArray(depth) {
  let value = [];
  for (let level = 1; level < depth; level++) value = [value];
  return value;
}

const encode = (text) => new TextEncoder().encode(text);
const writeOptions = (path) => ({
  headers: { path: encodeURIComponent(path), options: JSON.stringify(resource) },
});

async function probe() {
  const label = shell.currentWindow().label;
  const dir = await shell.invoke("resolveResourceDir", { directory: "resource" });
  const results = {
    label,
    resourceDir: dir,
    resolvePath: await outcome(() => shell.invoke("resolvePath", { paths: [dir, "./png/../png/a.png"] })),
    readSettings: await bytesOutcome(() =>
      shell.invoke("readResourceText", { path: "viewer.sav", options: resource }),
    ),
    readBig: await bigReadOutcome(),
    readMissing: await outcome(() =>
      shell.invoke("readResourceText", { path: "missing.sav", options: resource }),
    ),
    readParent: await outcome(() =>
      shell.invoke("readResourceText", { path: "png/../viewer.sav", options: resource }),
    ),
    readOutside: await outcome(() => shell.invoke("readResourceText", { path: "/etc/hostname" })),
    keepAside: await outcome(() =>
      shell.invoke("keepResourceFileAside", { from: "viewer.sav", to: "viewer.sav.bak", options: resource }),
    ),
    writeText: await outcome(() =>
      shell.invoke("writeResourceText", encode("書いた ✓"), writeOptions("written.txt")),
    ),
    writeBytes: await outcome(() =>
      shell.invoke(
        "writeResourceText",
        Uint8Array.from({ length: 256 }, (_, at) => at),
        writeOptions("bytes.bin"),
      ),
    ),
    writeBig: await outcome(() =>
      shell.invoke(
        "writeResourceText",
        Uint8Array.from({ length: 6 * 1024 * 1024 }, (_, at) => (at * 5) % 256),
        writeOptions("big-written.bin"),
      ),
    ),
    writeEmpty: await outcome(() =>
      shell.invoke("writeResourceText", new Uint8Array(0), writeOptions("empty.txt")),
    ),
    writeNumber: await outcome(() => shell.invoke("writeResourceText", 5, writeOptions("number.txt"))),
    postInvalidBase64: await rawAnswer({
      call: JSON.stringify({
        command: "writeResourceText",
        args: {},
        headers: writeOptions("base64.txt").headers,
      }),
      body: "e30*",
    }),
    postNumberBody: await rawAnswer({
      call: JSON.stringify({
        command: "writeResourceText",
        args: {},
        headers: writeOptions("number.txt").headers,
      }),
      body: 5,
    }),
    postText: await rawAnswer(JSON.stringify({ command: "showWindow", args: { label }, headers: {} })),
    postDeep: await rawAnswer({
      call: `{"command":"setWindowTitle","args":{"label":"main","title":${"[".repeat(100000)}${"]".repeat(100000)}},"headers":{}}`,
    }),
    titleDeep: await outcome(() => shell.invoke("setWindowTitle", { label, title: nestedArray(100000) })),
    titleCyclic: await outcome(() => {
      const cyclic = {};
      cyclic.self = cyclic;
      return shell.invoke("setWindowTitle", { label, title: cyclic });
    }),
    titleNul: await outcome(() => shell.invoke("setWindowTitle", { label, title: "probe\u0000done" })),
    writeOutside: await outcome(() =>
      shell.invoke("writeResourceText", encode("x"), writeOptions("/tmp/probe-outside.txt")),
    ),
    outerSize: await outcome(() => shell.invoke("windowOuterSize", { label })),
    scaleFactor: await outcome(() => shell.invoke("windowScaleFactor", { label })),
    otherWindow: await outcome(() => shell.invoke("setWindowTitle", { label: "other", title: "x" })),
    unknownCommand: await outcome(() => shell.invoke("deleteEverything", {})),
    wrongType: await outcome(() => shell.invoke("setWindowTitle", { label, title: 42 })),
    openFile: await outcome(() => shell.invoke("openExternal", { url: "file:///etc/passwd" })),
    openCapitalised: await outcome(() => shell.invoke("openExternal", { url: "HTTPS://example.org/" })),
    setSize: await outcome(() => shell.invoke("setWindowSize", { label, width: 1200, height: 800 })),
    assetImage: await imageOutcome(`${dir}/png/a.png`),
    assetSettings: await imageOutcome(`${dir}/viewer.sav`),
    title: await outcome(() => shell.invoke("setWindowTitle", { label, title: "probe done" })),
  };
  await shell.invoke(
    "writeResourceText",
    encode(JSON.stringify(results)),
    writeOptions("probe-results.json"),
  );
  await shell.invoke("showWindow", { label });
}

window.addEventListener("load", probe);
