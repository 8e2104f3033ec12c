// The emblem, drawn once at a large size and scaled down to every icon file.
import { readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { icnsFile, icoFile } from "./iconContainers.mjs";
import { pngOutput, run } from "./processes.mjs";
import { starPolygon } from "./starShape.mjs";

const MASTER = 512;
// The executable's icon group wants exactly these sizes in this order.
const ICO_SIZES = [32, 16, 24, 48, 64, 256];
const ICNS_SIZES = [16, 32, 64, 128, 256, 512];
const NAMED_FILES = { "32x32.png": 32, "128x128.png": 128, "128x128@2x.png": 256 };

function emblemArgs() {
  return [
    "-size",
    `${MASTER}x${MASTER}`,
    "xc:none",
    "-fill",
    "hsl(14,82%,64%)",
    "-draw",
    "roundrectangle 16,16 496,496 112,112",
    "-fill",
    "hsl(38,95%,76%)",
    "-draw",
    "circle 256,262 256,84",
    "-fill",
    "white",
    "-stroke",
    "hsl(14,60%,42%)",
    "-strokewidth",
    "10",
    "-draw",
    starPolygon(256, 272, 150, 62),
  ];
}

async function scaledPng(masterPath, size, workDir) {
  const path = join(workDir, `icon-${size}.png`);
  await run("convert", [masterPath, "-filter", "Lanczos", "-resize", `${size}x${size}`, ...pngOutput(path)]);
  return readFile(path);
}

export async function writeIcons(iconDir, workDir) {
  const masterPath = join(workDir, "emblem.png");
  await run("convert", [...emblemArgs(), ...pngOutput(masterPath)]);
  const pngs = new Map();
  for (const size of new Set([...ICO_SIZES, ...ICNS_SIZES, ...Object.values(NAMED_FILES)])) {
    pngs.set(size, await scaledPng(masterPath, size, workDir));
  }
  for (const size of ICO_SIZES) await writeFile(join(iconDir, `icon-${size}.png`), pngs.get(size));
  for (const [name, size] of Object.entries(NAMED_FILES))
    await writeFile(join(iconDir, name), pngs.get(size));
  await writeFile(
    join(iconDir, "icon.ico"),
    icoFile(ICO_SIZES.map((size) => ({ size, png: pngs.get(size) }))),
  );
  await writeFile(
    join(iconDir, "icon.icns"),
    icnsFile(ICNS_SIZES.map((size) => ({ size, png: pngs.get(size) }))),
  );
}
