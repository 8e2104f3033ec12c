import { catalog } from "./catalogTables.js";
import { imagePaths } from "./imageLayers.js";
import { isShellMode, resolvePath, resolveResourceDir, toAssetUrl } from "../shellBridge.js";
import { imageLayer } from "../layers.js";

// A canvas keeps its pixels for as long as the element lives, on the page or off it; at 0x0 they go now.
export function releaseCanvas(canvas) {
  canvas.width = 0;
  canvas.height = 0;
}

export function releaseCanvases(element) {
  for (const canvas of element.querySelectorAll(":scope > canvas")) releaseCanvas(canvas);
}

async function imageSource(path) {
  if (!isShellMode()) return { src: path, anonymous: false };
  const directory = await resolveResourceDir();
  return { src: toAssetUrl(await resolvePath([directory, path])), anonymous: true };
}

function dropSource(image) {
  image.removeAttribute("src");
}

async function loadPicture(path) {
  const { src, anonymous } = await imageSource(path);
  const image = new Image();
  // Set before the source, so a canvas drawn from the asset URL stays exportable.
  if (anonymous) image.crossOrigin = "anonymous";
  image.src = src;
  // Decoded ahead of the drawing, the pictures are decoded side by side off the page's thread;
  // drawing them undecoded would decode them one after another inside drawImage.
  try {
    await image.decode();
  } catch {
    dropSource(image);
    throw new Error(`${path} did not load`);
  }
  return image;
}

// The bitmap is the one copy of the picture left once the image's source is gone, and close()
// frees it without waiting for the collector.
async function drawPicture(context, image) {
  const bitmap = await createImageBitmap(image);
  dropSource(image);
  context.drawImage(bitmap, 0, 0);
  bitmap.close();
}

// All pictures are requested and decoded at once, but each is drawn as soon as it and every picture
// below it are in, and let go of then, so one composition never holds all its pictures decoded.
// Bottom first; resolves with null once overtaken, and rejects as soon as any picture fails.
async function composeCanvas(paths, isOvertaken) {
  const loads = paths.map(loadPicture);
  const anyFailure = Promise.all(loads);
  const canvas = document.createElement("canvas");
  const context = canvas.getContext("2d");
  let composed = false;
  try {
    for (const [index, load] of loads.entries()) {
      const image = await Promise.race([load, anyFailure]);
      if (isOvertaken()) return null;
      if (index === 0) {
        canvas.width = image.naturalWidth;
        canvas.height = image.naturalHeight;
      }
      await drawPicture(context, image);
    }
    composed = true;
    return canvas;
  } finally {
    // The pictures not drawn are let go of too, each once it is in.
    for (const load of loads) load.then(dropSource, () => {});
    // Given up early, nothing waits for a later failure any more.
    anyFailure.catch(() => {});
    if (!composed) releaseCanvas(canvas);
  }
}

function failureNotice() {
  const notice = document.createElement("div");
  notice.textContent = "画像が読み込めません";
  return notice;
}

export const compositionMethods = {
  // Compositions are numbered per area and only the newest one started for an area may fill it,
  // so a slow older one never covers a newer picture. The view screen composes into the image
  // area (the default); the hover preview passes its own element, so neither takes the other's
  // picture. A composition overtaken this way places nothing, lets go of its canvas and resolves
  // with null. The canvas it replaces is let go of as well.
  async loadImage(key, selection, target = imageLayer()) {
    const area = target.jquery ? target[0] : target;
    const number = (this.newestComposition.get(area) ?? 0) + 1;
    this.newestComposition.set(area, number);
    const isOvertaken = () => this.newestComposition.get(area) !== number;
    const { base, layers } = imagePaths(key, catalog[key], selection);
    let picture;
    try {
      picture = await composeCanvas([base, ...layers], isOvertaken);
    } catch {
      picture = failureNotice();
    }
    if (isOvertaken()) {
      if (picture instanceof HTMLCanvasElement) releaseCanvas(picture);
      return null;
    }
    releaseCanvases(area);
    area.replaceChildren(picture);
    return picture;
  },
};
