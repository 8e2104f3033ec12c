// Every panel's thumbnail, on the selection screen and in the batch page modes.
import assert from "node:assert/strict";
import { test } from "node:test";

import { catalog, catalogConfig } from "../../page/catalog/catalogTables.js";
import { serveViewer } from "./harness.mjs";

const viewers = serveViewer();
const keys = Object.keys(catalog);

for (const query of ["", "?sel", "?pdf"]) {
  test(`${query || "the plain page"}: each panel shows its entry's thumbnail, asked for before the load event`, async () => {
    const { context, page } = await viewers.open(query);
    await page.waitForFunction(
      (count) =>
        document.querySelectorAll(".markPanel .thumb > img").length === count &&
        performance.getEntriesByType("navigation")[0].loadEventStart > 0,
      keys.length,
    );
    const thumbnails = await page.evaluate(async () => {
      const images = [...document.querySelectorAll(".markPanel .thumb > img")];
      await Promise.all(images.map((image) => image.decode().catch(() => {})));
      const loadEvent = performance.getEntriesByType("navigation")[0].loadEventStart;
      const askedAt = new Map(
        performance
          .getEntriesByType("resource")
          .map((entry) => [new URL(entry.name).pathname, entry.startTime]),
      );
      return images.map((image) => {
        const file = new URL(image.src).pathname;
        const box = image.getBoundingClientRect();
        return {
          mark: image.closest(".markPanel").querySelector(".mark").classList[1],
          file,
          shown: [image.naturalWidth, box.width, box.height],
          beforeLoad: askedAt.get(file) < loadEvent,
        };
      });
    });
    assert.deepEqual(
      thumbnails,
      keys.map((key) => ({ mark: key, file: `/thumb/${key}.png`, shown: [170, 170, 170], beforeLoad: true })),
    );
    await context.close();
  });
}

test("start-up waits on no thumbnail: one never comes and leaves its panel empty, a late one fills in", async () => {
  const [held, late] = [keys[3], keys[17]];
  const context = await viewers.browser.newContext({ viewport: { width: 1500, height: 900 } });
  await context.route(`**/thumb/${held}.png`, () => {});
  let releaseLate;
  const lateAsked = new Promise((resolve) => {
    context.route(`**/thumb/${late}.png`, (route) => {
      releaseLate = () => route.continue();
      resolve();
    });
  });
  const page = await context.newPage();
  await page.goto(viewers.url);
  await lateAsked;
  const shownOf = (key) =>
    page.evaluate(
      (mark) => document.querySelector(`.markPanel:has(.mark.${mark}) .thumb > img`).naturalWidth,
      key,
    );
  // Both files are still out: the whole screen stands all the same.
  await page.waitForFunction(
    (count) =>
      document.readyState === "complete" &&
      document.querySelectorAll(".markPanel").length === count &&
      document.querySelector(".tail.info")?.textContent.length > 0,
    keys.length,
  );
  assert.equal(await page.title(), `${catalogConfig.title} 専用ビューア`);
  assert.deepEqual([await shownOf(held), await shownOf(late)], [0, 0]);
  await page.waitForFunction(
    (waiting) =>
      [...document.querySelectorAll(".markPanel")]
        .filter((panel) => !waiting.some((key) => panel.querySelector(`.mark.${key}`)))
        .every((panel) => panel.querySelector(".thumb > img").naturalWidth === 170),
    [held, late],
  );
  releaseLate();
  await page.waitForFunction(
    (mark) => document.querySelector(`.markPanel:has(.mark.${mark}) .thumb > img`).naturalWidth === 170,
    late,
  );
  assert.equal(await shownOf(held), 0);
  await context.close();
});
