import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { describe, test } from "node:test";
import { fileURLToPath } from "node:url";

import { serveViewer } from "./harness.mjs";

const viewers = serveViewer();

const button = (page, caption) =>
  page.locator(".configPanel .button").filter({ hasText: new RegExp(`^${caption}$`) });

// Captions of the variant buttons that are on, in panel order.
function onCodes(page) {
  return page.locator(".configPanel .sabunBox .button.on").allTextContents();
}

// The variant buttons that are on or locked by the entry's rule, in panel order (gag row first).
function shownButtons(page) {
  return page
    .locator(".configPanel .sabunBox .button:not(.off)")
    .evaluateAll((buttons) =>
      buttons.map((button) => `${button.textContent}:${button.classList.contains("on") ? "on" : "locked"}`),
    );
}

function pngSize(bytes) {
  assert.deepEqual([...bytes.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

async function baseImageSize(key) {
  return pngSize(await readFile(fileURLToPath(new URL(`../../sample/png/${key}.png`, import.meta.url))));
}

// A viewer without the save-file picker, so the export takes the download path.
async function viewerWithoutPicker() {
  const viewer = await viewers.open();
  await viewer.context.addInitScript(() => delete window.showSaveFilePicker);
  await viewer.page.reload();
  assert.equal(await viewer.page.evaluate(() => typeof window.showSaveFilePicker), "undefined");
  return viewer;
}

async function openEntry(page, key) {
  await page.locator(`.markPanel:has(.mark.${key})`).click();
  await page.locator(".viewLayer").waitFor({ state: "visible" });
}

async function exportedFile(page) {
  const [download] = await Promise.all([page.waitForEvent("download"), button(page, "画像保存").click()]);
  return { name: download.suggestedFilename(), size: pngSize(await readFile(await download.path())) };
}

describe("export file names from real downloads", () => {
  // Each step: the buttons to click, the buttons then shown on or locked, and the file the export writes.
  const locked = (pose) => ["ボール:locked", `${pose}:on`, "涙:locked", "照れ:locked"];
  const cases = {
    r20240812: [
      [[], [], "r20240812.png"],
      [["ポーズA"], locked("ポーズA"), "r20240812p1.png"],
      [["ポーズB"], locked("ポーズB"), "r20240812p2__tj.png"],
      [["ポーズB", "ボール", "涙"], ["ボール:on", "涙:on"], "r20240812_bg_nd.png"],
      [["ポーズC"], locked("ポーズC"), "r20240812p3_bg_nd.png"],
    ],
    r20240605: [
      [["布", "目隠し"], ["布:on", "目隠し:on"], "r20240605_km_mk.png"],
      [["目隠し", "ポーズ", "眼鏡"], ["布:on", "眼鏡:on", "ポーズ:on"], "r20240605mg_km_ps.png"],
    ],
  };

  for (const [key, steps] of Object.entries(cases)) {
    test(`${key}: each selection reached through the config panel`, async () => {
      const { context, page, consoleLines } = await viewerWithoutPicker();
      await openEntry(page, key);
      const size = await baseImageSize(key);
      for (const [clicks, shown, name] of steps) {
        for (const caption of clicks) await button(page, caption).click();
        assert.deepEqual(await shownButtons(page), shown, `buttons before ${name}`);
        assert.deepEqual(await exportedFile(page), { name, size });
      }
      assert.deepEqual(
        consoleLines.filter((line) => line.startsWith("pageerror")),
        [],
      );
      await context.close();
    });
  }
});

describe("arrow keys", () => {
  test("Left and Right step through the presets and wrap both ways", async () => {
    const { context, page } = await viewers.open();
    await openEntry(page, "r20230214");
    const seen = [];
    for (const key of ["ArrowLeft", "ArrowRight", "ArrowRight", "ArrowRight", "ArrowRight", "ArrowRight"]) {
      await page.keyboard.press(key);
      seen.push(await onCodes(page));
    }
    assert.deepEqual(seen, [
      ["布", "長袖", "汗"],
      [],
      ["スカーフ"],
      ["ボール", "スカーフ"],
      ["布", "長袖", "汗"],
      [],
    ]);
    assert.equal(await page.locator(".viewLayer").isVisible(), true);
    await context.close();
  });
});
