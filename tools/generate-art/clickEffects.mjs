// The three click-effect images: soft white shapes on transparency, shown scaled to a square.
import { join } from "node:path";
import { pngOutput, run } from "./processes.mjs";
import { starPolygon } from "./starShape.mjs";

const SIZE = 128;
const canvas = ["-size", `${SIZE}x${SIZE}`, "xc:none"];

const EFFECTS = {
  // A ring that the page grows from the pressed point.
  ce_circle: [
    ...canvas,
    "-fill",
    "none",
    "-stroke",
    "white",
    "-strokewidth",
    "9",
    "-draw",
    "circle 64,64 64,12",
    "-channel",
    "A",
    "-blur",
    "0x2",
    "+channel",
  ],
  // A fluffy glow that shrinks into the point.
  ce_howa: ["-size", `${SIZE}x${SIZE}`, "radial-gradient:rgba(255,255,255,0.95)-rgba(255,255,255,0)"],
  // The small stars that fly outwards.
  ce_star: [
    ...canvas,
    "-fill",
    "white",
    "-draw",
    starPolygon(64, 68, 60, 25),
    "-channel",
    "A",
    "-blur",
    "0x1.5",
    "+channel",
  ],
};

export async function writeClickEffects(imageDir) {
  for (const [name, args] of Object.entries(EFFECTS)) {
    await run("convert", [...args, ...pngOutput(join(imageDir, `${name}.png`))]);
  }
}
