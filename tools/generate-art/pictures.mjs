// The sample pictures: base images, labelled layer images and thumbnails. Each layer is a
// semi-opaque band that overlaps its neighbours and carries its name, so that the stacking order
// and the chosen base can be read off a screenshot.
import { join } from "node:path";
import { baseImagePath, baseNames, defaultBaseName, layerImagePath, layerNames } from "./artNames.mjs";
import { inParallel, pngOutput, run } from "./processes.mjs";
import { hashText, seededRandom } from "./seeded.mjs";

// Illustration sizes, cycled over the entries; one entry gets the large format.
const SIZES = [
  [1600, 2260],
  [1700, 2400],
  [1800, 2540],
  [1650, 2330],
  [1750, 2470],
];
const LARGE_ENTRY = "r20230627";
const LARGE_SIZE = [2000, 3000];
const FONT = "DejaVu-Sans-Bold";

// The thumbnail column is 170 px wide.
const THUMB_SIZE = [170, 240];

function pictureSize(key, index) {
  return key === LARGE_ENTRY ? LARGE_SIZE : SIZES[index % SIZES.length];
}

// Golden-angle steps keep neighbouring entries apart in colour.
function entryHue(index) {
  return (index * 137.5) % 360;
}

function baseImageArgs({ key, baseName, width, height, hue }) {
  const random = seededRandom(hashText(`${key}/${baseName}`));
  const cardHue = (hue + (hashText(baseName) % 90) + 45) % 360;
  const args = ["-size", `${width}x${height}`, `xc:hsl(${hue},55%,88%)`];
  const circle = (x, y, r, colour) => args.push("-fill", colour, "-draw", `circle ${x},${y} ${x + r},${y}`);
  circle(width * 0.2, height * 0.16, width * 0.32, `hsl(${(hue + 30) % 360},50%,78%)`);
  circle(width * 0.82, height * 0.84, width * 0.38, `hsl(${(hue + 330) % 360},45%,80%)`);
  for (let i = 0; i < 16; i++) {
    const r = width * (0.015 + random() * 0.035);
    circle(width * random(), height * random(), r, `hsl(${(hue + random() * 120) % 360},60%,70%)`);
  }
  const card = [width * 0.1, height * 0.3, width * 0.9, height * 0.56].map(Math.round);
  args.push(
    "-fill",
    "rgba(255,255,255,0.8)",
    "-stroke",
    `hsl(${cardHue},45%,45%)`,
    "-strokewidth",
    String(Math.round(width / 160)),
    "-draw",
    `roundrectangle ${card.join(",")} ${Math.round(width * 0.05)},${Math.round(width * 0.05)}`,
    "-stroke",
    "none",
    "-font",
    FONT,
    "-gravity",
    "north",
    "-fill",
    `hsl(${hue},45%,28%)`,
    "-pointsize",
    String(Math.round(width * 0.11)),
    "-annotate",
    `+0+${Math.round(height * 0.34)}`,
    key,
    "-fill",
    `hsl(${cardHue},50%,32%)`,
    "-pointsize",
    String(Math.round(width * 0.07)),
    "-annotate",
    `+0+${Math.round(height * 0.45)}`,
    `base: ${baseName || "-"}`,
    "-fill",
    `hsl(${hue},30%,40%)`,
    "-pointsize",
    String(Math.round(width * 0.035)),
    "-annotate",
    `+0+${Math.round(height * 0.93)}`,
    `${width} x ${height}`,
  );
  return args;
}

function layerImageArgs({ layerName, position, count, width, height, hue }) {
  // Each band reaches well into the next one; the stack is centred on the picture.
  const step = Math.min((height * 0.86) / count, height * 0.16);
  const bandHeight = step * 1.7;
  const top = (height - step * (count - 1) - bandHeight) / 2 + step * position;
  const left = width * (0.05 + 0.05 * (position % 3));
  const right = width * (0.95 - 0.05 * ((position + 1) % 3));
  const layerHue = (hue + 40 + (position * 360) / count) % 360;
  const textSize = Math.round(Math.min(width * 0.12, step * 0.72));
  const textX = Math.round(left + width * (position % 2 ? 0.38 : 0.04));
  const textY = Math.round(top + step * 0.08);
  const text = (stroke) => [
    "-stroke",
    stroke ? "white" : "none",
    "-strokewidth",
    String(Math.max(4, Math.round(textSize / 25))),
    "-annotate",
    `+${textX}+${textY}`,
    layerName,
  ];
  return [
    "-size",
    `${width}x${height}`,
    "xc:none",
    "-fill",
    `hsla(${layerHue},70%,60%,0.55)`,
    "-stroke",
    `hsl(${layerHue},60%,30%)`,
    "-strokewidth",
    String(Math.round(width / 200)),
    "-draw",
    `roundrectangle ${[left, top, right, top + bandHeight].map(Math.round).join(",")} 50,50`,
    "-font",
    FONT,
    "-gravity",
    "northwest",
    "-pointsize",
    String(textSize),
    "-fill",
    `hsl(${layerHue},70%,18%)`,
    ...text(true),
    ...text(false),
  ];
}

// Writes every base and layer image of every entry below sampleDir, then the thumbnails.
export async function writePictures(catalog, sampleDir, thumbDir) {
  const entries = Object.entries(catalog).map(([key, entry], index) => {
    const [width, height] = pictureSize(key, index);
    return { key, entry, width, height, hue: entryHue(index) };
  });
  const tasks = [];
  const draw = (args, path) =>
    tasks.push(() => run("convert", [...args, ...pngOutput(join(sampleDir, path))]));
  for (const { key, entry, width, height, hue } of entries) {
    for (const baseName of baseNames(entry)) {
      draw(baseImageArgs({ key, baseName, width, height, hue }), baseImagePath(key, baseName));
    }
    const layers = layerNames(entry);
    layers.forEach((layerName, position) => {
      const args = layerImageArgs({ layerName, position, count: layers.length, width, height, hue });
      draw(args, layerImagePath(key, layerName));
    });
  }
  await inParallel(tasks);
  await inParallel(
    entries.map(({ key, entry }) => () => {
      const base = join(sampleDir, baseImagePath(key, defaultBaseName(entry)));
      return writeThumbnail(base, join(thumbDir, `${key}.png`));
    }),
  );
}

// The thumbnail column crops to the top, so the picture is scaled to cover and cut from the top.
function writeThumbnail(source, target) {
  const [width, height] = THUMB_SIZE;
  return run("convert", [
    source,
    "-resize",
    `${width}x${height}^`,
    "-gravity",
    "north",
    "-extent",
    `${width}x${height}`,
    ...pngOutput(target),
  ]);
}
