import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { launchBrowser, openViewer, startServer } from "./harness.mjs";

let server, browser;
before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});
after(async () => {
  await browser.close();
  await server.stop();
});

test("the page starts in a plain browser and takes the catalog title", async () => {
  const { context, page, consoleLines } = await openViewer(browser, server.url);
  await page.waitForFunction(() => document.title.endsWith(" 専用ビューア"));
  assert.equal(await page.title(), "Velquist Orvelle 7391Q 専用ビューア");
  assert.deepEqual(consoleLines.filter((line) => line.startsWith("pageerror")), []);
  await context.close();
});
