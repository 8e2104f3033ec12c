// Every panel's thumbnail, on the selection screen and in the batch page modes.
import assert from "node:assert/strict";
import { test } from "node:test";

import { catalog } from "../../page/catalog/catalogTables.js";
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
