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
        resolve({ loaded: true, pixel: [...context.getImageData(0, 0, 1, 1).data], width: image.naturalWidth });
      } catch (error) {
        resolve({ loaded: true, tainted: String(error) });
      }
    };
    image.onerror = () => resolve({ loaded: false });
    image.src = shell.toAssetUrl(path);
  });
}

const encode = (text) => new TextEncoder().encode(text);
const writeOptions = (path) => ({ headers: { path: encodeURIComponent(path), options: JSON.stringify(resource) } });

async function probe() {
  const label = shell.currentWindow().label;
  const dir = await shell.invoke("resolveResourceDir", { directory: "resource" });
  const results = {
    label,
    resourceDir: dir,
    resolvePath: await outcome(() => shell.invoke("resolvePath", { paths: [dir, "./png/../png/a.png"] })),
    readSettings: await outcome(() => shell.invoke("readResourceText", { path: "viewer.sav", options: resource })),
    readMissing: await outcome(() => shell.invoke("readResourceText", { path: "missing.sav", options: resource })),
    readParent: await outcome(() => shell.invoke("readResourceText", { path: "png/../viewer.sav", options: resource })),
    readOutside: await outcome(() => shell.invoke("readResourceText", { path: "/etc/hostname" })),
    keepAside: await outcome(() =>
      shell.invoke("renameResourceFile", { from: "viewer.sav", to: "viewer.sav.bak", options: resource }),
    ),
    writeText: await outcome(() => shell.invoke("writeResourceText", encode("書いた ✓"), writeOptions("written.txt"))),
    writeOutside: await outcome(() => shell.invoke("writeResourceText", encode("x"), writeOptions("/tmp/probe-outside.txt"))),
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
  await shell.invoke("writeResourceText", encode(JSON.stringify(results)), writeOptions("probe-results.json"));
  await shell.invoke("showWindow", { label });
}

window.addEventListener("load", probe);
