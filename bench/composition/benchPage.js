// The viewer's page with a measurement run inside it: variant clicks on the entry with the most
// layers, each timed to the new canvas in the image layer, against decoding and drawing the same
// files once with nothing of the viewer in between. The result goes to composition.json in the
// resource directory (shell) or to window.compositionResult (browser).
import "../../page/main.js";
import { viewerApp } from "../../page/viewerApp.js";
import { catalog } from "../../page/catalog/catalogTables.js";
import { imagePaths } from "../../page/catalog/imageLayers.js";
import { isShellMode, readResourceBytes, writeResourceText } from "../../page/shellBridge.js";
import { sleep } from "../../page/helpers.js";

const warmUpClicks = 2;
const measuredClicks = 16;
const settleMs = 500;

async function until(probe) {
  while (!probe()) await sleep(50);
}

function filesOf(key, sel) {
  const { base, layers } = imagePaths(key, catalog[key], sel);
  return [base, ...layers];
}

// The selection drawn from the most files, over the whole catalog.
function largestSelection() {
  let best = { files: [] };
  for (const key of Object.keys(catalog)) {
    for (const sel of viewerApp.reachableSelections(key)) {
      const files = filesOf(key, sel);
      if (files.length > best.files.length) best = { key, sel, files };
    }
  }
  return best;
}

// The files' bytes as they lie on disk. The page's policy lets the shell's page fetch nothing from
// asset URLs, so there they come through the bridge, as the settings file does.
async function fileBlob(file) {
  if (isShellMode()) return new Blob([await readResourceBytes(file)], { type: "image/png" });
  const response = await fetch(file);
  if (!response.ok) throw new Error(`${file}: ${response.status}`);
  return response.blob();
}

function imageLayer() {
  return document.querySelector(".imageLayer");
}

// Resolves once the press's picture is in the image layer; a failed composition ends the run.
function pictureReplaced() {
  const layer = imageLayer();
  return new Promise((resolve, reject) => {
    const observer = new MutationObserver(() => {
      observer.disconnect();
      if (layer.querySelector("canvas")) resolve();
      else reject(new Error(`the composition failed: ${layer.textContent}`));
    });
    observer.observe(layer, { childList: true });
  });
}

// The second frame callback runs once the frame showing the change has been produced.
function painted() {
  return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
}

async function timeClick(button) {
  const replaced = pictureReplaced();
  const start = performance.now();
  button.click();
  await replaced;
  await painted();
  return performance.now() - start;
}

function decoded(url) {
  const image = new Image();
  image.src = url;
  return image.decode().then(() => image);
}

// The engine's own part, without reading the files: their bytes are in memory beforehand, and fresh
// object URLs keep a picture decoded by an earlier pass from being reused. Every picture is decoded,
// drawn once onto a new canvas, and shown in the image layer as the viewer shows its own.
async function timeDecodeAndDraw(blobs) {
  const urls = blobs.map((blob) => URL.createObjectURL(blob));
  const start = performance.now();
  const images = await Promise.all(urls.map(decoded));
  const canvas = document.createElement("canvas");
  canvas.width = images[0].naturalWidth;
  canvas.height = images[0].naturalHeight;
  const context = canvas.getContext("2d");
  for (const image of images) context.drawImage(image, 0, 0);
  imageLayer().replaceChildren(canvas);
  await painted();
  const elapsed = performance.now() - start;
  for (const url of urls) URL.revokeObjectURL(url);
  return elapsed;
}

// Of the variant buttons that are on and whose second press brings the selection back, the one
// whose first press leaves the most files; with the files drawn between the two presses.
async function toggleButton(key) {
  const state = viewerApp.settings[key];
  let best;
  for (const button of document.querySelectorAll(".sabunBox .button.on")) {
    // A locked button takes no press from the user.
    if (button.style.pointerEvents === "none") continue;
    const before = JSON.stringify(state.sabun);
    await timeClick(button);
    const toggledFiles = filesOf(key, state.sabun);
    await timeClick(button);
    const reversible = JSON.stringify(state.sabun) === before;
    if (reversible && toggledFiles.length > (best?.toggledFiles.length ?? 0)) best = { button, toggledFiles };
  }
  if (!best) throw new Error(`no variant button of ${key} toggles back`);
  return best;
}

async function measure() {
  await until(() => viewerApp.settings !== undefined && document.querySelectorAll(".selectPanel").length > 0);
  const { key, sel, files } = largestSelection();
  const state = viewerApp.settings[key];
  state.sabun = sel;
  await viewerApp.viewStart(key);
  const { button, toggledFiles } = await toggleButton(key);

  // Read once; every pass still decodes them anew from fresh object URLs.
  const bytes = [await Promise.all(toggledFiles.map(fileBlob)), await Promise.all(files.map(fileBlob))];
  const clicks = [];
  for (let i = 0; i < warmUpClicks + measuredClicks; i++) {
    // Presses alternate between the two selections; whichever of click and floor goes first warms
    // the engine's caches for the other, so they take turns in pairs.
    const nextFiles = i % 2 === 0 ? toggledFiles : files;
    const blobs = bytes[i % 2];
    const clickFirst = Math.floor(i / 2) % 2 === 0;
    let floorMs;
    if (!clickFirst) floorMs = await timeDecodeAndDraw(blobs);
    const clickMs = await timeClick(button);
    if (JSON.stringify(filesOf(key, state.sabun)) !== JSON.stringify(nextFiles))
      throw new Error("the press drew other files");
    await sleep(settleMs);
    if (clickFirst) floorMs = await timeDecodeAndDraw(blobs);
    await sleep(settleMs);
    if (i >= warmUpClicks) clicks.push({ files: nextFiles.length, clickMs, floorMs });
  }
  return { key, selection: Object.keys(sel).filter((code) => sel[code]), files, toggledFiles, clicks };
}

async function report(result) {
  if (isShellMode()) await writeResourceText("composition.json", JSON.stringify(result));
  else window.compositionResult = result;
}

window.addEventListener("load", () =>
  measure().then(report, (error) => report({ error: String(error?.stack ?? error) })),
);
