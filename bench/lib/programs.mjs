// The programs compared: our viewer, the bare WebKitGTK window, and Chromium showing the same page.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { copyApp } from "../../tools/launch/resourceDirectory.mjs";

// Under Xvfb GTK's GL set-up alone is costly; users with a GPU take the default path, so both count.
export const webkitEnvironments = {
  default: {},
  software: { GDK_GL: "disable", WEBKIT_DISABLE_DMABUF_RENDERER: "1" },
};

const desktop = (display) => ({ DISPLAY: display, GDK_BACKEND: "x11", NO_AT_BRIDGE: "1" });

// Each launch gets a resource directory of its own with only the executable and the pictures, so every
// start finds no viewer.sav.
export function viewer(display, environment, buildAppDir = undefined) {
  const app = copyApp(buildAppDir);
  return {
    command: [join(app.dir, "viewer")],
    env: { ...desktop(display), ...environment },
    cleanup: app.remove,
  };
}

export function floorWindow(executable, display, environment) {
  return { command: [executable], env: { ...desktop(display), ...environment }, cleanup: () => {} };
}

// A display at twice the pixels per point: GTK's scale, Chromium's device scale factor.
export const doubleScale = { GDK_SCALE: "2" };

// As root Chromium needs --no-sandbox; --test-type hides the warning bar that would shift the page.
export function chromium(url, display, scale = 1) {
  const profile = mkdtempSync(join(tmpdir(), "bench-chromium-"));
  return {
    command: [
      "/usr/bin/chromium",
      "--no-sandbox",
      "--test-type",
      "--password-store=basic",
      `--user-data-dir=${profile}`,
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--window-position=0,0",
      "--window-size=1500,900",
      `--force-device-scale-factor=${scale}`,
      `--app=${url}`,
    ],
    env: { DISPLAY: display },
    cleanup: () => rmSync(profile, { recursive: true, force: true }),
  };
}
