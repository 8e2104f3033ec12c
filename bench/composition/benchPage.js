// The viewer's page with a measurement run inside it: clicks on the panel of the entry whose opening
// is drawn from the most files, each timed to its picture on screen, then variant clicks on the
// selection with the most files, each timed to the new canvas in the image layer; both against
// decoding and drawing the same files with nothing of the viewer in between. The result goes to
// composition.json in the resource directory (shell) or to window.compositionResult (browser).
import "../../page/main.js";
import { viewerApp } from "../../page/viewerApp.js";
import { catalog } from "../../page/catalog/catalogTables.js";
import { imagePaths } from "../../page/catalog/imageLayers.js";
import { isShellMode, readResourceBytes, writeResourceText } from "../../page/shellBridge.js";
import { sleep } from "../../page/helpers.js";
import { imageLayer } from "../../page/layers.js";
import { isViewShown } from "../../page/screens/viewScreen.js";
import { plan } from "./plan.js";

const { settleMs } = plan;

// Each timed step names itself when it runs out of time.
function withinLimit(step, promise, limitMs = plan.stepLimitMs) {
  let timer;
  const limit = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`${step} took over ${limitMs} ms`)), limitMs);
  });
  return Promise.race([promise, limit]).finally(() => clearTimeout(timer));
}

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

// The entry whose opening, as its state stands, is drawn from the most files.
function largestOpening() {
  let best = { files: [] };
  for (const key of Object.keys(catalog)) {
    const files = filesOf(key, viewerApp.settings[key].sabun);
    if (files.length > best.files.length) best = { key, files };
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

const readBlobs = (files) => Promise.all(files.map(fileBlob));

// Resolves once a composition has placed its picture in the image layer; a failed one ends the run.
// An opening empties the layer first.
function pictureReplaced() {
  const layer = imageLayer();
  return new Promise((resolve, reject) => {
    const observer = new MutationObserver(() => {
      if (layer.childElementCount === 0) return;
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

async function timeClick(step, element) {
  const replaced = pictureReplaced();
  const start = performance.now();
  element.click();
  await withinLimit(step, replaced.then(painted));
  const elapsed = performance.now() - start;
  // An opening shows its view in the same task that placed the picture.
  if (!isViewShown()) throw new Error(`${step}: the view is not shown`);
  return elapsed;
}

function decoded(url) {
  const image = new Image();
  image.src = url;
  return image.decode().then(() => image);
}

// Where the floor of an opening shows its picture: over the whole window, fitted.
function floorArea() {
  const area = document.createElement("div");
  area.style.cssText = "position:fixed;inset:0;z-index:100;background:#000;display:flex";
  return area;
}

// The engine's own part, without reading the files: their bytes are in memory beforehand, and fresh
// object URLs keep a picture decoded by an earlier pass from being reused. Every picture is decoded,
// drawn once onto a new canvas, and shown in `area`.
async function timeDecodeAndDraw(step, blobs, area) {
  const urls = blobs.map((blob) => URL.createObjectURL(blob));
  const start = performance.now();
  const shown = (async () => {
    const images = await Promise.all(urls.map(decoded));
    const canvas = document.createElement("canvas");
    canvas.width = images[0].naturalWidth;
    canvas.height = images[0].naturalHeight;
    canvas.style.cssText = "width:100%;height:100%;object-fit:contain";
    const context = canvas.getContext("2d");
    for (const image of images) context.drawImage(image, 0, 0);
    area.replaceChildren(canvas);
    await painted();
  })();
  await withinLimit(step, shown);
  const elapsed = performance.now() - start;
  for (const url of urls) URL.revokeObjectURL(url);
  return elapsed;
}

// Opening and floor take turns in pairs, so neither always finds the engine warmed by the other.
async function pairedSteps(count, timeOurs, timeFloor) {
  const pairs = [];
  for (let i = 0; i < count; i++) {
    const oursFirst = Math.floor(i / 2) % 2 === 0;
    let floorMs;
    if (!oursFirst) floorMs = await timeFloor(i);
    const oursMs = await timeOurs(i);
    await sleep(settleMs);
    if (oursFirst) floorMs = await timeFloor(i);
    await sleep(settleMs);
    pairs.push({ oursMs, floorMs });
  }
  return pairs;
}

async function measureOpenings() {
  const { key, files } = largestOpening();
  const panel = document.querySelectorAll(".markPanel")[Object.keys(catalog).indexOf(key)];
  const blobs = await readBlobs(files);
  const area = floorArea();
  const openings = await pairedSteps(
    plan.openings,
    async (i) => {
      const ms = await timeClick(`opening ${i + 1} of ${key}`, panel);
      await sleep(settleMs);
      await viewerApp.viewEnd();
      return ms;
    },
    async (i) => {
      document.body.append(area);
      const ms = await timeDecodeAndDraw(`floor of opening ${i + 1}`, blobs, area);
      area.replaceChildren();
      area.remove();
      return ms;
    },
  );
  return { key, files, openings };
}

// Of the variant buttons that are on and whose second press brings the selection back, the one
// whose first press leaves the most files; with the files drawn between the two presses.
async function toggleButton(key) {
  const state = viewerApp.settings[key];
  let best;
  for (const [i, button] of document.querySelectorAll(".sabunBox .button.on").entries()) {
    // A locked button takes no press from the user.
    if (button.style.pointerEvents === "none") continue;
    const before = JSON.stringify(state.sabun);
    await timeClick(`trying variant button ${i + 1}`, button);
    const toggledFiles = filesOf(key, state.sabun);
    await timeClick(`trying variant button ${i + 1} again`, button);
    const reversible = JSON.stringify(state.sabun) === before;
    if (reversible && toggledFiles.length > (best?.toggledFiles.length ?? 0)) best = { button, toggledFiles };
  }
  if (!best) throw new Error(`no variant button of ${key} toggles back`);
  return best;
}

async function measurePresses() {
  const { key, sel, files } = largestSelection();
  const state = viewerApp.settings[key];
  state.sabun = sel;
  await viewerApp.viewStart(key);
  const { button, toggledFiles } = await toggleButton(key);

  // Read once; every pass still decodes them anew from fresh object URLs. Presses alternate
  // between the two selections.
  const bytes = [await readBlobs(toggledFiles), await readBlobs(files)];
  const expected = [toggledFiles, files];
  const presses = await pairedSteps(
    plan.warmUpPresses + plan.measuredPresses,
    async (i) => {
      const ms = await timeClick(`press ${i + 1}`, button);
      if (JSON.stringify(filesOf(key, state.sabun)) !== JSON.stringify(expected[i % 2]))
        throw new Error(`press ${i + 1} drew other files`);
      return ms;
    },
    (i) => timeDecodeAndDraw(`floor of press ${i + 1}`, bytes[i % 2], imageLayer()),
  );
  return {
    key,
    selection: Object.keys(sel).filter((code) => sel[code]),
    files,
    toggledFiles,
    presses: presses.slice(plan.warmUpPresses),
  };
}

async function measure() {
  await withinLimit(
    "start-up",
    until(() => viewerApp.settings !== undefined && document.querySelectorAll(".selectPanel").length > 0),
    plan.startLimitMs,
  );
  // Openings first: pressing variants would change the state an opening starts from.
  return { opening: await measureOpenings(), press: await measurePresses() };
}

async function report(result) {
  if (isShellMode()) await writeResourceText("composition.json", JSON.stringify(result));
  else window.compositionResult = result;
}

window.addEventListener("load", () =>
  measure().then(report, (error) => report({ error: `${error}\n${error?.stack ?? ""}` })),
);
