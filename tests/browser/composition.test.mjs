// The composed canvas against the same decoded pictures drawn in order onto one canvas.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { catalog } from "../../page/catalog/catalogTables.js";
import { imagePaths } from "../../page/catalog/imageLayers.js";
import { openEntry, serveViewer } from "./harness.mjs";

const viewers = serveViewer();

// Selections with combined layers, a pre-layer that completes a combination and a bottom layer.
const selections = [
  ["r20230214", "ngs/ad/su/bg/km"],
  ["r20230418", "gtmk/py"],
  ["r20240409", "mk/nr/tbgh"],
  ["r20240130ci", "mp/km"],
];

// The viewer with the selection stored for its entry, sound off.
async function openWithSelection(key, codes) {
  const on = codes.split("/");
  const sabun = Object.fromEntries(catalog[key].sabun.split("/").map((code) => [code, on.includes(code)]));
  const context = await viewers.browser.newContext({ viewport: { width: 1500, height: 900 } });
  await context.addInitScript(
    (stored) => {
      if (localStorage.getItem("settings") === null) localStorage.setItem("settings", stored);
    },
    JSON.stringify({ soundMode: 0, [key]: { sabun } }),
  );
  const page = await context.newPage();
  await page.goto(viewers.url);
  await page.waitForFunction(() => document.querySelector(".tail.info")?.textContent !== "");
  return { context, page };
}

// The selection the view composed, once the opening has been saved: the entry's rule may change it.
async function shownSelection(page, key) {
  await page.waitForFunction((key) => JSON.parse(localStorage.getItem("settings"))[key].viewCount === 1, key);
  return page.evaluate((key) => JSON.parse(localStorage.getItem("settings"))[key].sabun, key);
}

describe("composed pixels", () => {
  for (const [key, codes] of selections) {
    test(`${key} with ${codes} equals its pictures drawn in order onto one canvas`, async () => {
      const { context, page } = await openWithSelection(key, codes);
      await openEntry(page, key);
      const entry = { ...catalog[key], base: catalog[key].base ?? catalog[key].changeList[0] };
      const { base, layers } = imagePaths(key, entry, await shownSelection(page, key));
      assert.ok(layers.length >= 2, `${layers.length} layers`);
      const compared = await page.evaluate(
        async (paths) => {
          const pictures = await Promise.all(
            paths.map(async (path) => {
              const image = new Image();
              image.src = path;
              await image.decode();
              return image;
            }),
          );
          const expected = document.createElement("canvas");
          expected.width = pictures[0].naturalWidth;
          expected.height = pictures[0].naturalHeight;
          const context = expected.getContext("2d");
          for (const picture of pictures) context.drawImage(picture, 0, 0);
          const shown = document.querySelector(".imageLayer > canvas");
          const pixels = (canvas) =>
            canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
          const [want, got] = [pixels(expected), pixels(shown)];
          let differing = 0;
          for (let i = 0; i < want.length; i++) if (want[i] !== got[i]) differing += 1;
          return {
            expected: [expected.width, expected.height],
            shown: [shown.width, shown.height],
            differing,
          };
        },
        [base, ...layers],
      );
      assert.deepEqual(compared.shown, compared.expected);
      assert.equal(compared.differing, 0);
      await context.close();
    });
  }
});
