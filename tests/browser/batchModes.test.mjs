import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { after, before, describe, test } from "node:test";

import { catalog } from "../../page/catalog/catalogTables.js";
import { exportFileName } from "../../page/catalog/exportName.js";
import { assertFitted, openEntry, serveViewer } from "./harness.mjs";

const viewers = serveViewer();

const keys = Object.keys(catalog);
const imagePageIds = keys.flatMap((key) =>
  catalog[key].changeList.map((_, i) => (i === 0 ? key : `${key}_${i}`)),
);

// The preset's own codes, nothing added or forced.
function presetSelection(key, preset) {
  const on = preset.split("/");
  return Object.fromEntries(
    catalog[key].sabun
      .split("/")
      .filter((code) => code !== "")
      .map((code) => [code, on.includes(code)]),
  );
}

const exportedPresets = keys.flatMap((key) =>
  catalog[key].changeList.slice(1).map((preset, i) => ({ key, preset, page: `${key}_${i + 1}` })),
);

function pngSize(bytes) {
  assert.deepEqual([...bytes.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

const lastImagePage = () => `#${imagePageIds.at(-1)}`;
const marks = (page) => page.locator(".mark").allTextContents();
const pageErrors = (lines) => lines.filter((line) => line.startsWith("pageerror"));

const storedText = (page) => page.evaluate(() => localStorage.getItem("settings"));

// The page is opened with its download listener already in place: the png batch starts at load. A plain
// visit comes first and stores its new record, which the mode must leave as it was.
async function openMode(query) {
  const context = await viewers.browser.newContext({
    viewport: { width: 1500, height: 900 },
    acceptDownloads: true,
  });
  // Counts the image pages at the moment each export hands its file over.
  await context.addInitScript(() => {
    window.pagesAtExport = [];
    const click = HTMLAnchorElement.prototype.click;
    HTMLAnchorElement.prototype.click = function () {
      if (this.download) window.pagesAtExport.push(document.querySelectorAll(".pdfPage[id]").length);
      return click.call(this);
    };
  });
  const page = await context.newPage();
  const consoleLines = [];
  const downloads = [];
  page.on("console", (message) => consoleLines.push(message.text()));
  page.on("pageerror", (error) => consoleLines.push(`pageerror: ${error.message}`));
  page.on("download", (download) => downloads.push(download));
  await page.goto(viewers.url);
  await page.waitForFunction(() => localStorage.getItem("settings") !== null);
  const storedBefore = await storedText(page);
  consoleLines.length = 0;
  await page.goto(viewers.url + query);
  return { context, page, consoleLines, downloads, storedBefore };
}

// Page modes change no entry's state and save nothing.
async function assertRecordKept({ page, storedBefore }) {
  assert.equal(await storedText(page), storedBefore);
}

// Back on the plain page, the first entry opens fitted, as its stored view has it.
async function assertFirstEntryFitted(page) {
  await page.goto(viewers.url);
  await openEntry(page, keys[0]);
  await assertFitted(page);
}

async function waitForDownloads(downloads, count) {
  // A loaded machine composes slowly: the limit is generous, and running out of it says so.
  const deadline = Date.now() + 300_000;
  while (downloads.length < count) {
    assert.ok(Date.now() < deadline, `${downloads.length} of ${count} downloads before the limit`);
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

// Every download, by name and picture size, in the order the page handed them over.
async function downloaded(downloads) {
  const files = [];
  for (const download of downloads) {
    files.push({ name: download.suggestedFilename(), size: pngSize(await readFile(await download.path())) });
  }
  return files;
}

// The view-screen keys stay without effect while the view screen was never shown.
async function pressViewKeys(page) {
  const stored = await page.evaluate(() => localStorage.getItem("settings"));
  for (const key of ["ArrowRight", "ArrowLeft", "PageUp", "Escape", "Backspace"])
    await page.keyboard.press(key);
  // A view or a save they started would have come by now; nothing in the page marks a key it ignored.
  await page.waitForTimeout(700);
  assert.equal(await page.locator(".viewLayer").isVisible(), false);
  assert.equal(await page.evaluate(() => localStorage.getItem("settings")), stored);
}

describe("sel", () => {
  test("no marks and an empty completion line until the first return from the view screen", async () => {
    const viewer = await openMode("?sel");
    const { context, page, consoleLines } = viewer;
    await page.locator(".configPanel").waitFor({ state: "attached" });
    // A save that start-up scheduled would have been written by now.
    await page.waitForTimeout(700);
    await assertRecordKept(viewer);
    assert.equal(await page.locator(".selectArea > .markPanel").count(), 29);
    assert.deepEqual(new Set(await marks(page)), new Set([""]));
    assert.equal(await page.locator(".tail.info").textContent(), "");
    await page.locator(".markPanel:has(.mark.r20230321)").click();
    await page.locator(".viewLayer").waitFor({ state: "visible" });
    assert.equal(await page.locator(".tail.info").textContent(), "");
    await page.keyboard.press("Escape");
    await page.locator(".selectLayer").waitFor({ state: "visible" });
    assert.equal(await page.locator(".mark.r20230321").textContent(), "");
    assert.deepEqual(new Set(await marks(page)), new Set(["", "New"]));
    assert.equal((await marks(page)).filter((mark) => mark === "New").length, 28);
    assert.equal(await page.locator(".tail.info").textContent(), "Completed 0/29");
    assert.deepEqual(pageErrors(consoleLines), []);
    await assertFirstEntryFitted(page);
    await context.close();
  });
});

describe("pdf", () => {
  let viewer;
  before(async () => {
    viewer = await openMode("?pdf");
    await viewer.page.locator(lastImagePage()).waitFor({ state: "attached", timeout: 300_000 });
  });
  after(() => viewer.context.close());

  test("two selection pages of 15 and 14 linked panels, the title on the first, the credit on the last", async () => {
    const { page } = viewer;
    const selectionPages = await page.locator(".selectLayer > .pdfPage:not([id])").evaluateAll((boxes) =>
      boxes.map((box) => ({
        panels: box.querySelectorAll(".selectArea > a > .markPanel").length,
        title: box.querySelector(".title")?.textContent ?? null,
        tails: [...box.querySelectorAll(".tail")].map((tail) => tail.textContent),
      })),
    );
    assert.deepEqual(selectionPages, [
      { panels: 15, title: "Velquist Orvelle 7391Q", tails: [] },
      { panels: 14, title: null, tails: ["Illustrated by Pellandry"] },
    ]);
    const hrefs = await page
      .locator(".selectArea > a")
      .evaluateAll((links) => links.map((link) => link.getAttribute("href")));
    assert.deepEqual(
      hrefs,
      keys.map((key) => "#" + key),
    );
    const credit = await page
      .locator("#authorlink")
      .evaluate((link) => [link.getAttribute("href"), link.target]);
    assert.deepEqual(credit, ["#authorlink", "_blank"]);
    assert.equal(await page.locator(".tail.info").count(), 0);
    assert.deepEqual(new Set(await marks(page)), new Set([""]));
  });

  test("linked panels and the title keep their looks", async () => {
    const looks = await viewer.page.evaluate(() => {
      const link = getComputedStyle(document.querySelector(".selectArea > a"));
      const title = getComputedStyle(document.querySelector(".pdfPage .title"));
      return { underline: link.textDecorationLine, title: title.color, shadow: title.textShadow };
    });
    const outline = "rgb(53, 53, 53) 0px 0px 4px";
    assert.deepEqual(looks, {
      underline: "none",
      title: "rgb(255, 255, 255)",
      shadow: [outline, outline, outline].join(", "),
    });
  });

  test("selection pages are 1500 px wide with 20 px above and below and a fixed height", async () => {
    const boxes = await viewer.page.locator(".pdfPage:not([id])").evaluateAll((pages) =>
      pages.map((box) => {
        const style = getComputedStyle(box);
        return [
          box.offsetWidth,
          style.paddingTop,
          style.paddingBottom,
          style.paddingLeft,
          box.style.height === box.offsetHeight + "px",
        ];
      }),
    );
    assert.deepEqual(boxes, [
      [1500, "20px", "20px", "0px", true],
      [1500, "20px", "20px", "0px", true],
    ]);
  });

  test("one image page per preset, in catalog order, at half its canvas's size", async () => {
    const pages = await viewer.page.locator(".pdfPage[id]").evaluateAll((boxes) =>
      boxes.map((box) => {
        const canvas = box.querySelector(":scope > canvas");
        const shown = canvas.getBoundingClientRect();
        return {
          id: box.id,
          box: [box.offsetWidth, box.offsetHeight],
          canvas: [canvas.width, canvas.height],
          shown: [shown.width, shown.height],
        };
      }),
    );
    assert.deepEqual(
      pages.map((page) => page.id),
      imagePageIds,
    );
    assert.equal(await viewer.page.locator(".selectLayer > .pdfPage").count(), 2 + 91);
    const wrong = pages.filter(
      ({ box, canvas, shown }) =>
        box[0] !== Math.round(canvas[0] / 2) ||
        box[1] !== Math.round(canvas[1] / 2) ||
        shown.join() !== box.join(),
    );
    assert.deepEqual(wrong, []);
    assert.deepEqual(pages.find((page) => page.id === "r20240812_4").box, [875, 1235]);
  });

  test("a panel's link leads to its entry's first image page and opens no view", async () => {
    const { page, consoleLines } = viewer;
    await page.locator(".markPanel:has(.mark.r20240812)").click();
    await page.waitForFunction(() => location.hash === "#r20240812");
    const [scrolled, top] = await page.evaluate(() => [
      window.scrollY,
      document.getElementById("r20240812").offsetTop,
    ]);
    assert.equal(scrolled, top);
    // A view the click opened would show by now; nothing in the page marks one not opened.
    await page.waitForTimeout(300);
    assert.equal(await page.locator(".viewLayer").isVisible(), false);
    await pressViewKeys(page);
    assert.deepEqual(new Set(await marks(page)), new Set([""]));
    assert.deepEqual(pageErrors(consoleLines), []);
  });

  // Last: it leaves the pdf page.
  test("leaves the stored record as it was, and the first entry then opens fitted", async () => {
    await assertRecordKept(viewer);
    await assertFirstEntryFitted(viewer.page);
  });
});

test("pdf: a failed composition leaves its text in the page box and the batch goes on", async () => {
  const context = await viewers.browser.newContext({ viewport: { width: 1500, height: 900 } });
  await context.route("**/r20240917*.png", (route) => route.fulfill({ status: 404 }));
  const page = await context.newPage();
  await page.goto(viewers.url + "?pdf");
  await page.locator(lastImagePage()).waitFor({ state: "attached", timeout: 300_000 });
  const boxes = await page.evaluate(() =>
    ["r20240917", "r20240917_1", "r20241022"].map((id) => {
      const box = document.getElementById(id);
      return [box.firstElementChild.tagName, box.textContent, box.style.width, box.style.height];
    }),
  );
  assert.deepEqual(boxes.slice(0, 2), [
    ["DIV", "画像が読み込めません", "", ""],
    ["DIV", "画像が読み込めません", "", ""],
  ]);
  assert.equal(boxes[2][0], "CANVAS");
  await context.close();
});

describe("png", () => {
  test("every preset but the first, as downloads named from the preset's own codes, in catalog order", async () => {
    const viewer = await openMode("?png");
    const { context, page, consoleLines, downloads } = viewer;
    await page.locator(".configPanel").waitFor({ state: "attached" });
    // Clicks on panels while the batch runs open nothing.
    await page.locator(".markPanel:has(.mark.r20230214)").click();
    // Headless Chromium runs the batch at half speed while the pointer rests on a clicked panel.
    await page.mouse.move(5, 5);
    await waitForDownloads(downloads, exportedPresets.length);
    await page.waitForTimeout(1500); // a further export would have come by now
    const files = await downloaded(downloads);
    assert.deepEqual(
      files.map((file) => file.name),
      exportedPresets.map(({ key, preset }) => exportFileName(key, presetSelection(key, preset))),
    );
    // Gags first, base-file codes unseparated, "__" where the preset holds no gag.
    for (const name of [
      "r20230321_gt_sg.png",
      "r20230801__nr_mtk_tz.png",
      "r20240812p3_bg_nd.png",
      "r20240605mg_tbg.png",
    ]) {
      assert.ok(
        files.some((file) => file.name === name),
        name,
      );
    }
    assert.deepEqual(
      consoleLines.filter((line) => line.startsWith("Saving ")),
      exportedPresets.map(({ key, preset }) => `Saving ${key} ${catalog[key].name} ${preset}`),
    );
    assert.equal(await page.locator(".viewLayer").isVisible(), false);
    await pressViewKeys(page);
    assert.deepEqual(pageErrors(consoleLines), []);
    await assertRecordKept(viewer);
    await assertFirstEntryFitted(page);
    await context.close();
  });
});

describe("pdf and png", () => {
  test("the png batch starts after the last image page and exportedPresets the pictures it composed", async () => {
    const viewer = await openMode("?pdf&png");
    const { context, page, consoleLines, downloads } = viewer;
    await waitForDownloads(downloads, exportedPresets.length);
    await page.waitForTimeout(1500); // a further export would have come by now
    const files = await downloaded(downloads);
    assert.deepEqual(
      await page.evaluate(() => window.pagesAtExport),
      exportedPresets.map(() => 91),
    );
    assert.equal(await page.locator(".pdfPage").count(), 2 + 91);
    // Each file has the size of the same preset's canvas on its image page.
    const pageSizes = await page.evaluate(
      (ids) =>
        ids.map((id) => {
          const canvas = document.querySelector(`[id="${id}"] > canvas`);
          return [canvas.width, canvas.height];
        }),
      exportedPresets.map((item) => item.page),
    );
    assert.deepEqual(
      files.map((file) => file.size),
      pageSizes,
    );
    assert.deepEqual(
      files.map((file) => file.name),
      exportedPresets.map(({ key, preset }) => exportFileName(key, presetSelection(key, preset))),
    );
    assert.deepEqual(pageErrors(consoleLines), []);
    await assertRecordKept(viewer);
    await assertFirstEntryFitted(page);
    await context.close();
  });
});
