import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";
import { startXvfb } from "../../tools/launch/xserver.mjs";
import { launch, pageSnapshotTool } from "./harness.mjs";
import {
  assertDrawnAlike,
  outlinedElements,
  pixels,
  viewport,
  writeFixture,
} from "../browser/textOutline.mjs";

test("WebKitGTK without hardware acceleration draws the built sheet's text outlines as the 36 stacked shadows", async () => {
  const dir = mkdtempSync(join(tmpdir(), "outline-"));
  const xvfb = await startXvfb();
  try {
    const draw = async (stacked) => {
      const snapshot = join(dir, "snapshot.png");
      const size = `${viewport.width}x${viewport.height}`;
      const tool = launch(pageSnapshotTool, xvfb.display, {}, undefined, [
        writeFixture(dir, { stacked }),
        size,
        outlinedElements,
        snapshot,
      ]);
      assert.equal((await tool.exited).code, 0, tool.output.stderr);
      return { elements: JSON.parse(tool.output.stdout), pixels: await pixels(snapshot) };
    };
    assertDrawnAlike(await draw(true), await draw(false));
  } finally {
    xvfb.stop();
    rmSync(dir, { recursive: true, force: true });
  }
});
