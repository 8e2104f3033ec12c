import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { join } from "node:path";

import { copyApp } from "../../tools/launch/resourceDirectory.mjs";
import { waitFor } from "../../tools/launch/wait.mjs";
import { startXvfb } from "../../tools/launch/xserver.mjs";
import { watchStart } from "../../tools/paint-watch/paintWatch.mjs";
import { closeWindow, launch, paintWatchTool, windowInfo, windowsOf } from "./harness.mjs";

let xvfb;
before(async () => (xvfb = await startXvfb()));
after(() => xvfb.stop());

test("the main window starts hidden as 'viewer' and closing it ends the process with 0", async () => {
  const app = copyApp();
  try {
    const viewer = launch(join(app.dir, "viewer"), xvfb.display);
    const [first] = await waitFor("the main window", () => windowsOf(xvfb.display, viewer.child.pid));
    assert.equal(first.title, "viewer");
    assert.equal(first.mapped, false, "hidden until the page shows it");

    await closeWindow(xvfb.display, first.id);
    const { code } = await viewer.exited;
    assert.equal(code, 0, viewer.output.stderr);
  } finally {
    app.remove();
  }
});

test("without a display the process ends with 101 and one line on standard error", async () => {
  const app = copyApp();
  try {
    const viewer = launch(join(app.dir, "viewer"), "", { DISPLAY: "", WAYLAND_DISPLAY: "" });
    const { code } = await viewer.exited;
    assert.equal(code, 101);
    const lines = viewer.output.stderr.trim().split("\n");
    assert.equal(lines.length, 1, viewer.output.stderr);
    assert.match(lines[0], /display/);
  } finally {
    app.remove();
  }
});

// Until the page's first frame the web view draws nothing, so the window showed black for up to a
// second. paint_watch takes the window's picture every few milliseconds from its mapping until the
// selection screen has settled, and counts the ones that are mostly black.
const renderers = [
  { name: "WebKit's default renderer", env: {} },
  { name: "software rendering", env: { GDK_GL: "disable", WEBKIT_DISABLE_DMABUF_RENDERER: "1" } },
];

for (const { name, env } of renderers) {
  test(`with ${name} no picture of the window is mostly black from its mapping to the selection screen`, async () => {
    const app = copyApp();
    const screen = await startXvfb();
    try {
      const seen = await watchStart(
        paintWatchTool,
        join(app.dir, "settled.raw"),
        [join(app.dir, "viewer")],
        { DISPLAY: screen.display, GDK_BACKEND: "x11", NO_AT_BRIDGE: "1", ...env },
        120000,
      );
      assert.equal(seen.darkPictures, 0);
      await closeWindow(screen.display, seen.window);
      await waitFor(
        "the window to close",
        async () => (await windowInfo(screen.display, seen.window)) === null,
      );
    } finally {
      screen.stop();
      app.remove();
    }
  });
}
