import { catalogConfig } from "./catalogTables.js";
import { firstGag, isGag } from "./rules.js";
import { matchCodes, Timer } from "../helpers.js";
import { imageLayer } from "../layers.js";

const pngType = { description: "PNG Image", accept: { "image/png": [".png"] } };

// Key, then the base-file codes unseparated, then the gags and the other codes.
export function exportFileName(key, sel) {
  const on = Object.keys(sel).filter((code) => sel[code]);
  const others = [...on.filter(isGag), ...on.filter((code) => !isGag(code))];
  const isBaseFile = (code) => matchCodes(code, catalogConfig.baseFileName);
  const baseCodes = others.filter(isBaseFile).join("");
  const rest = others.filter((code) => !isBaseFile(code));
  const separator = firstGag(sel) === null ? "__" : "_";
  return `${key}${baseCodes}${rest.length > 0 ? separator + rest.join("_") : ""}.png`;
}

function encodePng(canvas) {
  if (canvas === null) return Promise.reject(new Error("no picture to save"));
  return new Promise((resolve, reject) => {
    canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error("PNG encoding failed"))), "image/png");
  });
}

function shownPicture() {
  return imageLayer()?.querySelector(":scope > canvas") ?? null;
}

export const exportMethods = {
  // A cancelled picker and a missing picture on the download path fail to the caller unreported.
  // A caller without a user gesture declines the picker, which would refuse it.
  async saveImage(selection, { picker = true } = {}) {
    // Encoded from the picture shown now: while the picker is open a newer composition may replace
    // it and let go of its pixels.
    const png = encodePng(shownPicture());
    const name = exportFileName(this.key, selection);
    if (picker && typeof globalThis.showSaveFilePicker === "function") {
      // A cancelled picker leaves the encoding unawaited.
      png.catch(() => {});
      const handle = await globalThis.showSaveFilePicker({ suggestedName: name, types: [pngType] });
      try {
        const stream = await handle.createWritable();
        await stream.write(await png);
        await stream.close();
      } catch (error) {
        alert("画像の保存に失敗しました" + "\n" + error);
      }
      return;
    }
    const url = URL.createObjectURL(await png);
    const link = document.createElement("a");
    link.href = url;
    link.download = name;
    link.click();
    Timer.run(1, () => URL.revokeObjectURL(url));
  },
};
