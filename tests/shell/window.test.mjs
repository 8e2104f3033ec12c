import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { after, before, test } from "node:test";
import { join } from "node:path";

import { treeProcess } from "../../tools/launch/processTree.mjs";
import { copyApp } from "../../tools/launch/resourceDirectory.mjs";
import { waitFor } from "../../tools/launch/wait.mjs";
import { startXvfb } from "../../tools/launch/xserver.mjs";
import { watchStart } from "../../tools/paint-watch/paintWatch.mjs";
import { closeWindow, launch, outside, paintWatchTool, windowInfo, windowsOf, xdotool } from "./harness.mjs";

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

// The selection screen's background, as the page's style sheet sets it.
const pageBackground = readFileSync(new URL("../../page/style.css", import.meta.url), "utf8").match(
  /\.selectLayer \{[^}]*\sbackground: #([0-9a-f]{6});/,
)[1];

// Until the page's first frame the web view draws nothing: the window showed black at its mapping, and
// GTK then drew the theme's grey behind the empty web view. paint_watch takes the window's picture every
// few milliseconds from its mapping until the selection screen has settled; each one must be the page's
// background all over, or the selection screen partly drawn over it, or whole. The page's first frame
// is held back for two seconds from the mapping, as on a busy machine, so that GTK draws meanwhile.
const renderers = [
  { name: "WebKit's default renderer", env: {} },
  { name: "software rendering", env: { GDK_GL: "disable", WEBKIT_DISABLE_DMABUF_RENDERER: "1" } },
];
const firstFrameHeldMs = 2000;

for (const { name, env } of renderers) {
  test(`with ${name} every picture of the window from its mapping to the selection screen is the page's background or that screen`, async () => {
    const app = copyApp();
    const screen = await startXvfb();
    let webProcess;
    const holdFirstFrame = ({ pid }) => {
      webProcess = treeProcess(pid, "WebKitWebProcess");
      if (webProcess === undefined) return;
      process.kill(webProcess, "SIGSTOP");
      setTimeout(() => process.kill(webProcess, "SIGCONT"), firstFrameHeldMs);
    };
    try {
      // Under the pointer a panel would show hovered for a moment, which the settled screen is not.
      await xdotool(screen.display, "mousemove", String(outside.x), String(outside.y));
      const seen = await watchStart(
        paintWatchTool,
        join(app.dir, "settled.raw"),
        [join(app.dir, "viewer")],
        { DISPLAY: screen.display, GDK_BACKEND: "x11", NO_AT_BRIDGE: "1", ...env },
        120000,
        { background: pageBackground, onMapped: holdFirstFrame },
      );
      assert.ok(webProcess, "a web process to hold");
      assert.equal(seen.darkPictures, 0, "mostly black pictures");
      assert.equal(seen.foreignPictures, 0, `pictures neither #${pageBackground} nor the selection screen`);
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
