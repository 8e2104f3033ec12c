import { catalog } from "./catalogTables.js";
import { imagePaths } from "./imageLayers.js";
import { isShellMode, resolvePath, resolveResourceDir, toAssetUrl } from "../shellBridge.js";
import { imageLayer } from "../layers.js";

async function imageSource(path) {
  if (!isShellMode()) return { src: path, anonymous: false };
  const directory = await resolveResourceDir();
  return { src: toAssetUrl(await resolvePath([directory, path])), anonymous: true };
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
    throw new Error(`${path} did not load`);
  }
  return image;
}

function drawCanvas(images) {
  const canvas = document.createElement("canvas");
  canvas.width = images[0].naturalWidth;
  canvas.height = images[0].naturalHeight;
  const context = canvas.getContext("2d");
  for (const image of images) context.drawImage(image, 0, 0);
  return canvas;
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
  // picture. A composition overtaken this way places nothing and resolves with null.
  async loadImage(key, selection, target = imageLayer()) {
    const area = target.jquery ? target[0] : target;
    const number = (this.newestComposition.get(area) ?? 0) + 1;
    this.newestComposition.set(area, number);
    const { base, layers } = imagePaths(key, catalog[key], selection);
    let picture;
    try {
      picture = drawCanvas(await Promise.all([base, ...layers].map(loadPicture)));
    } catch {
      picture = failureNotice();
    }
    if (this.newestComposition.get(area) !== number) return null;
    area.replaceChildren(picture);
    return picture;
  },
};
