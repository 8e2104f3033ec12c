// The outlined texts of the screens, drawn from files on disk twice: once with the built style sheet and
// once with the outline of 36 stacked blurred shadows put back, and the two drawings compared.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { promisify } from "node:util";
import { catalog, catalogConfig } from "../../page/catalog/catalogTables.js";
import { viewerRoots } from "../../tools/launch/pageServer.mjs";

const run = promisify(execFile);
const [dist, publicDir, sample] = viewerRoots;

export const viewport = { width: 1000, height: 620 };

const stackedShadows = Array(36).fill("0px 0px 1.6px #353535").join(", ");
// Whatever the built sheet draws the outline with gives way to the stacked shadows.
const stackedOutline = `
  .title, .markPanel .mark, .configPanel { -webkit-text-stroke: 0 !important; paint-order: normal !important; }
  .title { text-shadow: ${stackedShadows}, 0 0 8px #868686af !important; }
  .markPanel .mark, .configPanel { text-shadow: ${stackedShadows} !important; }
`;

function builtStyleSheet() {
  const assets = join(dist, "assets");
  return pathToFileURL(
    join(
      assets,
      readdirSync(assets).find((file) => /^index-.*\.css$/.test(file)),
    ),
  ).href;
}

function markPanel(key, mark) {
  const { name, saku, cont } = catalog[key];
  const cells = [
    ["名前", name],
    ["作品", saku],
    ["内容", cont],
  ].map(([label, value]) => `<span>${label}</span><span>${value}</span>`);
  const thumb = pathToFileURL(join(publicDir, "thumb", `${key}.png`)).href;
  return `<div class="markPanel">
      <div class="selectPanel selectGrid">
        <div class="selectGrid row3">${cells.join("")}</div>
        <div class="thumb"><img src="${thumb}" /></div>
      </div>
      <span class="mark ${mark.toLowerCase()}">${mark}</span>
    </div>`;
}

// The config panel over the entry's picture, with buttons in each of their states.
function configPanel(key) {
  const button = (text, state = "", width = 0) =>
    `<div class="button ${state}"${width ? ` style="width: ${width}px"` : ""}>${text}</div>`;
  const picture = pathToFileURL(join(sample, "png", `${key}.png`)).href;
  return `<div class="view">
      <img src="${picture}" />
      <div class="configPanel">
        <div class="infoLine"><span>${catalog[key].name}</span><span class="info">閲覧回数:3 表示済差分:2/8</span></div>
        <div class="buttonBox">${button("一覧に戻る", "", 150)}${button("画像保存", "", 150)}${button("FullScreen", "", 150)}</div>
        <div class="line">
          <span>音声:</span>
          <div class="buttonBox">${button("再生しない", "off", 100)}${button("連続再生", "off", 100)}${button("クリック時に再生", "on", 150)}</div>
        </div>
        <div class="line">
          <span>差分:</span>
          <div class="sabunBox">${button("目隠し", "on")}${button("手首の縄", "off")}${button("帽子", "disable")}</div>
        </div>
      </div>
    </div>`;
}

// Writes the fixture page into dir and gives its file URL; `stacked` puts the 36 shadows back.
export function writeFixture(dir, { stacked }) {
  const [first, second] = Object.keys(catalog);
  const html = `<!doctype html>
<html>
  <head>
    <meta charset="utf-8" />
    <link rel="stylesheet" href="${builtStyleSheet()}" />
    <style>
      .selectLayer { position: static; min-height: 0; padding-bottom: 20px; }
      .selectArea { grid-template-columns: repeat(2, var(--panelSize)); }
      .view { position: relative; height: 280px; overflow: hidden; }
      .view > img { width: 100%; }
    </style>
    ${stacked ? `<style>${stackedOutline}</style>` : ""}
  </head>
  <body>
    <div class="selectLayer">
      <div class="title">${catalogConfig.title}</div>
      <div class="title">専用ビューア 一覧</div>
      <div class="selectArea">${markPanel(first, "New")}${markPanel(second, "Complete")}</div>
    </div>
    ${configPanel(first)}
  </body>
</html>`;
  const file = join(dir, stacked ? "stacked.html" : "built.html");
  writeFileSync(file, html);
  return pathToFileURL(file).href;
}

// Body of an async function run in the fixture once it is loaded: when its fonts and images are there,
// the outlined elements that hold text of their own, each with its box grown by the reach of its widest
// blur (three deviations) and the number of its text shadows.
export const outlinedElements = `
  await document.fonts.ready;
  await Promise.all([...document.images].map((image) => image.decode()));
  const holdsText = (element) =>
    [...element.childNodes].some((node) => node.nodeType === Node.TEXT_NODE && node.data.trim());
  return [...document.querySelectorAll(".title, .mark, .configPanel *")].filter(holdsText).map((element) => {
    const reach = element.matches(".title") ? 12 : 3;
    const box = element.getBoundingClientRect();
    const x = Math.max(0, Math.floor(box.left - reach));
    const y = Math.max(0, Math.floor(box.top - reach));
    return {
      name: (element.className + " " + element.textContent).replace(/\\s+/g, " ").trim(),
      shadows: getComputedStyle(element).textShadow.split(/,(?![^(]*\\))/).length,
      x,
      y,
      width: Math.min(innerWidth, Math.ceil(box.right + reach)) - x,
      height: Math.min(innerHeight, Math.ceil(box.bottom + reach)) - y,
    };
  });
`;

// The RGB bytes of a PNG file or buffer.
export async function pixels(png) {
  const fromBuffer = Buffer.isBuffer(png);
  const decoding = run("convert", [fromBuffer ? "png:-" : png, "-depth", "8", "rgb:-"], {
    encoding: "buffer",
    maxBuffer: 64 * 1024 * 1024,
  });
  if (fromBuffer) decoding.child.stdin.end(png);
  return (await decoding).stdout;
}

// The share of a box's pixels where the two drawings differ by more than 24 in a channel.
function offShare(stacked, built, { x, y, width, height }) {
  let off = 0;
  for (let row = y; row < y + height; row++) {
    for (let column = x; column < x + width; column++) {
      const at = (row * viewport.width + column) * 3;
      if ([0, 1, 2].some((channel) => Math.abs(stacked[at + channel] - built[at + channel]) > 24)) off++;
    }
  }
  return off / (width * height);
}

// Each drawing is { elements, pixels }: the fixture's outlined elements and its RGB bytes.
export function assertDrawnAlike(stacked, built) {
  const size = viewport.width * viewport.height * 3;
  assert.deepEqual(
    [stacked.pixels.length, built.pixels.length],
    [size, size],
    "both drawings fill the viewport",
  );
  const kinds = ["title", "mark new", "mark complete", "info", "button"];
  assert.ok(
    kinds.every((kind) => stacked.elements.some(({ name }) => name.startsWith(kind))),
    `the fixture shows every kind of outlined text: ${stacked.elements.map(({ name }) => name)}`,
  );
  assert.deepEqual(
    stacked.elements.map(({ name, shadows }) => [name, shadows]),
    stacked.elements.map(({ name }) => [name, name.startsWith("title") ? 37 : 36]),
    "the stacked drawing outlines every text with the 36 shadows",
  );
  assert.deepEqual(
    built.elements.map(({ x, y, width, height }) => [x, y, width, height]),
    stacked.elements.map(({ x, y, width, height }) => [x, y, width, height]),
    "both drawings lay the texts out alike",
  );
  const shares = stacked.elements.map((element) => ({
    name: element.name,
    share: offShare(stacked.pixels, built.pixels, element),
  }));
  const report = shares.map(({ name, share }) => `${(share * 100).toFixed(2)}% ${name}`).join("\n");
  assert.ok(
    shares.every(({ share }) => share <= 0.005),
    `more than 0.5 % of a box's pixels are off by more than 24:\n${report}`,
  );
}
