// Resource directories of a run's own: the viewer keeps its viewer.sav beside its executable.
import { cpSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { built } from "./built.mjs";

// The build's own, where the user's viewer.sav is kept.
export const appDir = built("VIEWER_APP_DIR", "app");

// An empty one of the run's own, so the run owns the viewer.sav in it; `below` names folders to put it
// in inside the fresh one.
export function emptyApp(below = "") {
  const top = mkdtempSync(join(tmpdir(), "viewer-app-"));
  const dir = join(top, below);
  mkdirSync(dir, { recursive: true });
  return { dir, remove: () => rmSync(top, { recursive: true, force: true }) };
}

// A resource directory laid out from a build's: its executable beside png/ and viewerData/, and
// nothing else, so no run starts from the viewer.sav or the kept files a user left there.
export function copyApp(from = appDir, executable = "viewer", below = "") {
  const app = emptyApp(below);
  for (const name of [executable, "png", "viewerData"]) {
    cpSync(join(from, name), join(app.dir, name), { recursive: true });
  }
  return app;
}
