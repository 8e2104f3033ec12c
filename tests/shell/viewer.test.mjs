import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, statSync } from "node:fs";
import { after, before, test } from "node:test";
import { join } from "node:path";

import { catalog } from "../../page/catalog/catalogTables.js";
import { copyApp } from "../../tools/launch/resourceDirectory.mjs";
import { sleep, waitFor } from "../../tools/launch/wait.mjs";
import { startXvfb } from "../../tools/launch/xserver.mjs";
import {
  clickFirstPanel,
  clickSaveButton,
  closeWindow,
  launch,
  panelShown,
  savedSettings,
  screenShown,
  shownWindow,
  windowsOf,
  xdotool,
} from "./harness.mjs";

// As on a minimal Debian 12, no locale comes from the caller: the X tools that read the Japanese title
// must be given a UTF-8 one by the harness.
for (const name of ["LANG", "LC_ALL", "LC_CTYPE"]) delete process.env[name];

let xvfb;
before(async () => (xvfb = await startXvfb()));
after(() => xvfb.stop());

test("the viewer shows itself titled by the catalog, keeps its first record in viewer.sav, and restores it", async () => {
  const app = copyApp();
  try {
    const viewer = launch(join(app.dir, "viewer"), xvfb.display);
    const window = await shownWindow(xvfb.display, viewer.child.pid);
    assert.equal(window.title, "Velquist Orvelle 7391Q 専用ビューア");

    const settings = await waitFor("viewer.sav", () => savedSettings(app));
    assert.deepEqual(Object.keys(settings), ["soundMode", ...Object.keys(catalog), "width", "height"]);
    assert.equal(settings.soundMode, 2);
    assert.equal(settings.width, 1500);
    assert.equal(settings.height, 900);
    await closeWindow(xvfb.display, window.id);
    assert.equal((await viewer.exited).code, 0);

    // A second start takes the stored record and writes nothing until the first change.
    const stored = statSync(join(app.dir, "viewer.sav")).mtimeMs;
    const again = launch(join(app.dir, "viewer"), xvfb.display);
    const second = await shownWindow(xvfb.display, again.child.pid);
    // A start-up save would land half a second on; nothing outside the page tells that none is coming.
    await sleep(2000);
    assert.equal(statSync(join(app.dir, "viewer.sav")).mtimeMs, stored);
    await closeWindow(xvfb.display, second.id);
    assert.equal((await again.exited).code, 0);
  } finally {
    app.remove();
  }
});

// The first click comes as soon as the panel shows. On the second start the entry was opened before,
// so the pointer coming onto its panel starts the hover preview's composition as the click lands.
test("the first click on a panel after each start opens its entry, Escape returns, and each visit reaches viewer.sav", async () => {
  const app = copyApp();
  const [firstKey] = Object.keys(catalog);
  try {
    for (const visits of [1, 2]) {
      const viewer = launch(join(app.dir, "viewer"), xvfb.display);
      const window = await shownWindow(xvfb.display, viewer.child.pid);
      await panelShown(xvfb.display, window.id);

      await clickFirstPanel(xvfb.display, window.id);
      await screenShown(xvfb.display, window.id, "view");
      await waitFor("the visit saved", () => savedSettings(app)?.[firstKey].viewCount === visits);

      await xdotool(xvfb.display, "key", "Escape");
      await screenShown(xvfb.display, window.id, "selection");

      await closeWindow(xvfb.display, window.id);
      assert.equal((await viewer.exited).code, 0);
    }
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
    const window = await shownWindow(xvfb.display, viewer.child.pid);
    await panelShown(xvfb.display, window.id);
    const [key] = Object.keys(catalog);
    await clickFirstPanel(xvfb.display, window.id);
    await screenShown(xvfb.display, window.id, "view");

    await clickSaveButton(xvfb.display, window.id);
    const dialog = await waitFor("the save dialog", async () =>
      (await windowsOf(xvfb.display, viewer.child.pid))?.find((w) => w.mapped && w.id !== window.id),
    );
    // The key goes to the dialog once it has the focus, not after some time.
    await xdotool(xvfb.display, "windowfocus", "--sync", dialog.id, "key", "Return");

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
