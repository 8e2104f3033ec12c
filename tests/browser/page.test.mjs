import assert from "node:assert/strict";
import { test } from "node:test";

import { serveViewer } from "./harness.mjs";

const viewer = serveViewer();

test("the page starts in a plain browser and takes the catalog title", async () => {
  const { context, page, consoleLines } = await viewer.open();
  await page.waitForFunction(() => document.title.endsWith(" 専用ビューア"));
  assert.equal(await page.title(), "Velquist Orvelle 7391Q 専用ビューア");
  assert.deepEqual(
    consoleLines.filter((line) => line.startsWith("pageerror")),
    [],
  );
  await context.close();
});
