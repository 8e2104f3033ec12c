import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";
import { launchBrowser } from "./harness.mjs";
import { assertDrawnAlike, outlinedElements, pixels, viewport, writeFixture } from "./textOutline.mjs";

test("Chromium draws the built sheet's text outlines as the 36 stacked shadows", async () => {
  const dir = mkdtempSync(join(tmpdir(), "outline-"));
  const browser = await launchBrowser();
  try {
    const page = await (await browser.newContext({ viewport })).newPage();
    const draw = async (stacked) => {
      await page.goto(writeFixture(dir, { stacked }));
      const elements = await page.evaluate(`(async () => {${outlinedElements}})()`);
      return { elements, pixels: await pixels(await page.screenshot()) };
    };
    assertDrawnAlike(await draw(true), await draw(false));
  } finally {
    await browser.close();
    rmSync(dir, { recursive: true, force: true });
  }
});
