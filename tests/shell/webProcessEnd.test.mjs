import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { join } from "node:path";

import { catalog } from "../../page/catalog/catalogTables.js";
import { treeProcess } from "../../tools/launch/processTree.mjs";
import { copyApp } from "../../tools/launch/resourceDirectory.mjs";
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
} from "./harness.mjs";

let xvfb;
before(async () => (xvfb = await startXvfb()));
after(() => xvfb.stop());

const [firstKey] = Object.keys(catalog);

// The web engine's processes write to the viewer's standard error too: their GLib warnings (there is no
// session bus beside the tests' X servers) are not the viewer's own lines.
const ownLines = (stderr) =>
  stderr.split("\n").filter((line) => line.trim() && !/^\*\* \(WebKit\w*Process:\d+\)/.test(line));

async function openFirstEntry(window) {
  await panelShown(xvfb.display, window.id);
  await clickFirstPanel(xvfb.display, window.id);
  await screenShown(xvfb.display, window.id, "view");
}

// Kills the page's web process as a crash or the out-of-memory killer would, while the view screen
// shows: the window keeps its last picture, so only a page loaded anew brings the selection screen.
async function killPage(viewer) {
  const page = await waitFor("the web process", () => treeProcess(viewer.child.pid, "WebKitWebProcess"));
  process.kill(page, "SIGKILL");
}

// Runs `body` with a viewer of a resource directory of its own, its window shown and the first entry
// open; the viewer is killed after, whatever became of it.
async function withViewer(body) {
  const app = copyApp();
  const viewer = launch(join(app.dir, "viewer"), xvfb.display);
  try {
    const window = await shownWindow(xvfb.display, viewer.child.pid);
    await openFirstEntry(window);
    await body(app, viewer, window);
  } finally {
    viewer.child.kill("SIGKILL");
    app.remove();
  }
}

test("a page whose web process is killed comes back on the selection screen from the last save", () =>
  withViewer(async (app, viewer, window) => {
    await waitFor("the visit saved", () => savedSettings(app)?.[firstKey].viewCount === 1);

    await killPage(viewer);
    await screenShown(xvfb.display, window.id, "selection");
    // The page answers clicks again and goes on from the saved record: this is its second visit.
    await openFirstEntry(window);
    await waitFor("the second visit saved", () => savedSettings(app)?.[firstKey].viewCount === 2);

    await closeWindow(xvfb.display, window.id);
    assert.equal((await viewer.exited).code, 0, viewer.output.stderr);
  }));

test("a web process that ends again within a minute ends the viewer with 101 and one line on standard error", () =>
  withViewer(async (app, viewer, window) => {
    await killPage(viewer);
    await screenShown(xvfb.display, window.id, "selection");

    await openFirstEntry(window);
    await killPage(viewer);
    // Either the process ends, or the page comes back once more. Once the window is gone no screen
    // shows, and the end decides.
    const outcome = await Promise.race([
      viewer.exited,
      screenShown(xvfb.display, window.id, "selection").then(
        () => "the page came back",
        () => viewer.exited,
      ),
    ]);
    assert.deepEqual(outcome, { code: 101, signal: null });
    const lines = ownLines(viewer.output.stderr);
    assert.equal(lines.length, 1, viewer.output.stderr);
    assert.match(lines[0], /^error while running application: .*web process.* crashed again/);
  }));
