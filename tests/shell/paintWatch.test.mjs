// paint_watch refuses to start over a shown window, which a new window would pass for; a window still
// shown a moment after its program ended (a busy X server drops it late) is waited for.
import assert from "node:assert/strict";
import { join } from "node:path";
import { test } from "node:test";

import { stopTree } from "../../tools/launch/processTree.mjs";
import { copyApp } from "../../tools/launch/resourceDirectory.mjs";
import { sleep } from "../../tools/launch/wait.mjs";
import { startXvfb } from "../../tools/launch/xserver.mjs";
import { watchStart } from "../../tools/paint-watch/paintWatch.mjs";
import { launch, paintWatchTool, shownWindow } from "./harness.mjs";

test("paint_watch refuses a window that stays and waits for one that goes", async (t) => {
  const screen = await startXvfb();
  const shownApp = copyApp();
  const watchedApp = copyApp();
  t.after(() => {
    screen.stop();
    shownApp.remove();
    watchedApp.remove();
  });
  const shown = launch(join(shownApp.dir, "viewer"), screen.display);
  await shownWindow(screen.display, shown.child.pid);
  const watch = () =>
    watchStart(
      paintWatchTool,
      join(watchedApp.dir, "settled.raw"),
      [join(watchedApp.dir, "viewer")],
      { DISPLAY: screen.display, GDK_BACKEND: "x11", NO_AT_BRIDGE: "1" },
      120000,
    );

  await assert.rejects(watch(), /a window is already shown/);

  // The watcher is looking at the shown window by the time its program is ended.
  const watching = watch();
  await sleep(500);
  await stopTree(shown.child.pid);
  const seen = await watching;
  await stopTree(seen.pid);
  assert.ok(seen.paintedMs > 0, JSON.stringify(seen));
});
