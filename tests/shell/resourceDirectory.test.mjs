import assert from "node:assert/strict";
import { readdirSync, writeFileSync } from "node:fs";
import { after, before, test } from "node:test";
import { join } from "node:path";

import { catalog } from "../../page/catalog/catalogTables.js";
import { appDir, copyApp } from "../../tools/launch/resourceDirectory.mjs";
import { waitFor } from "../../tools/launch/wait.mjs";
import { startXvfb } from "../../tools/launch/xserver.mjs";
import {
  clickFirstPanel,
  closeWindow,
  launch,
  panelShown,
  savedSettings,
  screenShown,
  shownWindow,
  windowPixels,
} from "./harness.mjs";

let xvfb;
before(async () => (xvfb = await startXvfb()));
after(() => xvfb.stop());

const [firstKey] = Object.keys(catalog);

// What a user leaves in the build's resource directory after running the viewer from it: a record with
// an entry zoomed in and an odd window size, a file kept aside, and a file of their own.
const userFiles = {
  "viewer.sav": JSON.stringify({
    soundMode: 0,
    [firstKey]: { view: { x: -120, y: -80, zoom: 2.5, viewX: 1502, viewY: 903 }, viewCount: 7 },
    width: 1502,
    height: 903,
  }),
  "viewer.sav.bak": '{"soundMode":',
  "notes.txt": "mine",
};

test("a run starts from the build's executable and pictures alone, not from the record and files a user left beside them", async () => {
  const build = copyApp();
  for (const [name, text] of Object.entries(userFiles)) writeFileSync(join(build.dir, name), text);
  const app = copyApp(build.dir);
  try {
    assert.deepEqual(readdirSync(app.dir).sort(), ["png", "viewer", "viewerData"]);
    const viewer = launch(join(app.dir, "viewer"), xvfb.display);
    const window = await shownWindow(xvfb.display, viewer.child.pid);
    const saved = await waitFor("the new record", () => savedSettings(app));
    assert.equal(saved.soundMode, 2);
    assert.deepEqual(saved[firstKey].view, { x: 0, y: 0, zoom: 0 });
    await closeWindow(xvfb.display, window.id);
    assert.equal((await viewer.exited).code, 0);
  } finally {
    app.remove();
    build.remove();
  }
});

// The view fits the entry's picture to the window's height, in its middle; where no picture loads,
// the screen there stays black around the failure notice.
const pictureStrip = { x: 650, y: 100, width: 200, height: 1 };
function allLight(rgb) {
  for (let at = 0; at < rgb.length; at += 3) {
    if (Math.max(rgb[at], rgb[at + 1], rgb[at + 2]) <= 0x80) return false;
  }
  return true;
}

test("from a folder whose name holds a backslash the viewer still shows its pictures and keeps its record", async () => {
  const app = copyApp(appDir, "viewer", "a\\b");
  try {
    const viewer = launch(join(app.dir, "viewer"), xvfb.display);
    const window = await shownWindow(xvfb.display, viewer.child.pid);
    await panelShown(xvfb.display, window.id);
    await clickFirstPanel(xvfb.display, window.id);
    await screenShown(xvfb.display, window.id, "view");
    await waitFor("the entry's picture", async () =>
      allLight(await windowPixels(xvfb.display, window.id, pictureStrip)),
    );
    await waitFor("the visit saved", () => savedSettings(app)?.[firstKey].viewCount === 1);
    await closeWindow(xvfb.display, window.id);
    assert.equal((await viewer.exited).code, 0);
  } finally {
    app.remove();
  }
});
