import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { join } from "node:path";

import { closeWindow, copyApp, launch, startXvfb, waitFor, windowsOf } from "./harness.mjs";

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
