import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, statSync } from "node:fs";
import { after, before, test } from "node:test";
import { join } from "node:path";

import { catalog } from "../../page/catalog/catalogTables.js";
import { closeWindow, copyApp, launch, pixelAt, screenshot, sleep, startXvfb, waitFor, windowsOf } from "./harness.mjs";

let xvfb;
before(async () => (xvfb = await startXvfb()));
after(() => xvfb.stop());

const readSettings = (app) => JSON.parse(readFileSync(join(app.dir, "viewer.sav"), "utf8"));
const xdotool = (...args) => execFileSync("xdotool", args, { env: { ...process.env, DISPLAY: xvfb.display } });

async function shownWindow(viewer) {
  return waitFor("the shown window", async () => (await windowsOf(xvfb.display, viewer.child.pid))?.find((w) => w.mapped));
}

test("the viewer shows itself titled by the catalog, keeps its first record in viewer.sav, and restores it", async () => {
  const app = copyApp();
  try {
    const viewer = launch(join(app.dir, "viewer"), xvfb.display);
    const window = await shownWindow(viewer);
    assert.equal(window.title, "Velquist Orvelle 7391Q 専用ビューア");

    await waitFor("viewer.sav", () => existsSync(join(app.dir, "viewer.sav")));
    const settings = readSettings(app);
    assert.deepEqual(Object.keys(settings), ["soundMode", ...Object.keys(catalog), "width", "height"]);
    assert.equal(settings.soundMode, 2);
    assert.equal(settings.width, 1500);
    assert.equal(settings.height, 900);
    await closeWindow(xvfb.display, window.id);
    assert.equal((await viewer.exited).code, 0);

    // A second start takes the stored record and writes nothing until the first change.
    const stored = statSync(join(app.dir, "viewer.sav")).mtimeMs;
    const again = launch(join(app.dir, "viewer"), xvfb.display);
    const second = await shownWindow(again);
    await sleep(2000);
    assert.equal(statSync(join(app.dir, "viewer.sav")).mtimeMs, stored);
    await closeWindow(xvfb.display, second.id);
    assert.equal((await again.exited).code, 0);
  } finally {
    app.remove();
  }
});

test("a click on a panel opens the composed picture, Escape returns, and the visit reaches viewer.sav", async () => {
  const app = copyApp();
  try {
    const viewer = launch(join(app.dir, "viewer"), xvfb.display);
    const window = await shownWindow(viewer);
    await waitFor("viewer.sav", () => existsSync(join(app.dir, "viewer.sav")));
    // The left edge shows the selection's light background, or the view's dark side panel.
    const edge = async () => {
      const file = join(app.dir, "screen.png");
      await screenshot(xvfb.display, file);
      return pixelAt(file, 3, 450);
    };
    const light = (pixel) => Math.min(...pixel) > 0xc0;
    const dark = (pixel) => Math.max(...pixel) < 0x60;
    await waitFor("the selection screen", async () => light(await edge()));

    const firstKey = Object.keys(catalog)[0];
    xdotool("mousemove", "--window", window.id, "250", "160", "click", "1");
    await waitFor("the view screen", async () => dark(await edge()));
    await waitFor("the visit saved", () => readSettings(app)[firstKey].viewCount === 1);

    xdotool("key", "Escape");
    await waitFor("the selection screen again", async () => light(await edge()));

    await closeWindow(xvfb.display, window.id);
    assert.equal((await viewer.exited).code, 0);
  } finally {
    app.remove();
  }
});

test("the save button writes the composed picture where the native save dialog says", async () => {
  const app = copyApp();
  const home = join(app.dir, "home");
  mkdirSync(home);
  try {
    const viewer = launch(join(app.dir, "viewer"), xvfb.display, { HOME: home }, home);
    const window = await shownWindow(viewer);
    await waitFor("viewer.sav", () => existsSync(join(app.dir, "viewer.sav")));
    const [key] = Object.keys(catalog);
    xdotool("mousemove", "--window", window.id, "250", "160", "click", "1");
    await waitFor("the visit saved", () => readSettings(app)[key].viewCount === 1);

    // The config panel stands centred at the top: its left edge 300 px left of the middle, its content
    // 20 px further in; "画像保存" is the second 174 px button of the first row, 15 px after the first.
    xdotool("mousemove", "--window", window.id, String(750 - 280 + 174 + 15 + 87), "55", "click", "1");
    const dialog = await waitFor("the save dialog", async () =>
      (await windowsOf(xvfb.display, viewer.child.pid))?.find((w) => w.mapped && w.id !== window.id),
    );
    xdotool("windowfocus", dialog.id, "sleep", "0.3", "key", "Return");

    const saved = join(home, `${key}.png`);
    await waitFor("the exported file", () => existsSync(saved) && statSync(saved).size > 0);
    const size = execFileSync("identify", ["-format", "%m %wx%h", saved]).toString();
    assert.equal(size, "PNG 1600x2260", "the whole composed canvas, readable although drawn from asset URLs");

    await closeWindow(xvfb.display, window.id);
    assert.equal((await viewer.exited).code, 0);
  } finally {
    app.remove();
  }
});
