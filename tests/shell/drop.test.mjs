import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

import { catalog } from "../../page/catalog/catalogTables.js";
import { copyApp } from "../../tools/launch/resourceDirectory.mjs";
import { waitFor } from "../../tools/launch/wait.mjs";
import { startXvfb } from "../../tools/launch/xserver.mjs";
import {
  clickFirstPanel,
  closeWindow,
  dropUri,
  launch,
  outside,
  panelShown,
  savedSettings,
  screenShown,
  shownWindow,
  windowPixels,
  xdotool,
} from "./harness.mjs";

let xvfb;
before(async () => (xvfb = await startXvfb()));
after(() => xvfb.stop());

const [firstKey] = Object.keys(catalog);

// The window's pixels less a strip by its right edge: the overlay scrollbar shows there for a while after
// the pointer passes, and its repaint can shift the smoothing of the panels' corners next to it.
const comparedArea = (window) => ({ x: 0, y: 0, width: window.width - 32, height: window.height });

// The pixels once two readings in a row agree.
async function settledPixels(window) {
  let last;
  return waitFor("the window at rest", async () => {
    const next = await windowPixels(xvfb.display, window.id, comparedArea(window));
    const settled = last?.equals(next) ? next : null;
    last = next;
    return settled;
  });
}

const drops = [
  { dropped: "a picture file", uri: (app) => pathToFileURL(join(app.dir, "png", `${firstKey}.png`)).href },
  // Nothing listens there, so even a followed drop would not leave the machine.
  { dropped: "an https address", uri: () => "https://127.0.0.1:9/" },
];

for (const { dropped, uri } of drops) {
  test(`${dropped} dropped on the window leaves the selection screen as it was, and an entry still opens`, async () => {
    const app = copyApp();
    try {
      // A pointer that never was over the window leaves no hover in the picture taken before the drop.
      await xdotool(xvfb.display, "mousemove", String(outside.x), String(outside.y));
      const viewer = launch(join(app.dir, "viewer"), xvfb.display);
      const window = await shownWindow(xvfb.display, viewer.child.pid);
      await panelShown(xvfb.display, window.id);
      const before = await settledPixels(window);

      const taken = await dropUri(xvfb.display, uri(app), window, {
        x: Math.trunc(window.width / 2),
        y: Math.trunc(window.height / 2),
      });
      assert.ok(taken, "the window takes the drop");
      // The drop leaves the pointer over a panel, and the hover it gets there goes only once the page
      // has taken the pointer's leaving and repainted: until then the window may show it however still.
      await xdotool(xvfb.display, "mousemove", String(outside.x), String(outside.y));
      await waitFor("the window to show what it showed before the drop", async () =>
        (await windowPixels(xvfb.display, window.id, comparedArea(window))).equals(before),
      );

      await clickFirstPanel(xvfb.display, window.id);
      await screenShown(xvfb.display, window.id, "view");
      await waitFor("the visit saved", () => savedSettings(app)?.[firstKey].viewCount === 1);

      await closeWindow(xvfb.display, window.id);
      assert.equal((await viewer.exited).code, 0);
    } finally {
      app.remove();
    }
  });
}
