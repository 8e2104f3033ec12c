import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { after, before, test } from "node:test";
import { join } from "node:path";

import { catalog } from "../../page/catalog/catalogTables.js";
import { copyApp } from "../../tools/launch/resourceDirectory.mjs";
import { waitFor } from "../../tools/launch/wait.mjs";
import { startXvfb } from "../../tools/launch/xserver.mjs";
import {
  clickFirstPanel,
  closeWindow,
  launch,
  panelShown,
  screenShown,
  shownWindow,
  xdotool,
} from "./harness.mjs";

let xvfb;
before(async () => (xvfb = await startXvfb()));
after(() => xvfb.stop());

// The scripts and the style sheet the built start page names, as page-origin URLs.
function startPageFiles() {
  const page = readFileSync(new URL("../../dist/index.html", import.meta.url), "utf8");
  const names = [...page.matchAll(/(?:src|href)="\.\/([^"]+)"/g)].map((match) => match[1]);
  return ["index.html", ...names].map((name) => `viewer://localhost/${name}`);
}

// The thumbnails the page preloads for the selection screen's panels.
const thumbnailFiles = Object.keys(catalog).map((key) => `viewer://localhost/thumb/${key}.png`);

// GLib writes debug messages to standard output.
const servedFiles = (viewer) => [...viewer.output.stdout.matchAll(/serving (\S+)/g)].map((match) => match[1]);

test("start-up asks the page server for each file once, the start page's scripts, style sheet and thumbnails too", async () => {
  const app = copyApp();
  try {
    const viewer = launch(join(app.dir, "viewer"), xvfb.display, { G_MESSAGES_DEBUG: "viewer-page" });
    const window = await shownWindow(xvfb.display, viewer.child.pid);
    await panelShown(xvfb.display, window.id);

    // A preload no image took up by the time the cache model changed would be asked for again.
    await waitFor("every thumbnail served", () =>
      thumbnailFiles.every((file) => servedFiles(viewer).includes(file)),
    );
    const served = servedFiles(viewer);
    const files = startPageFiles();
    assert.equal(files.length, 5, "the start page, two libraries, the page script and the style sheet");
    for (const file of files) assert.ok(served.includes(file), `${file} served`);
    const twice = served.filter((uri, index) => served.indexOf(uri) !== index);
    assert.deepEqual(twice, []);

    await closeWindow(xvfb.display, window.id);
    assert.equal((await viewer.exited).code, 0);
  } finally {
    app.remove();
  }
});

// Once the window shows, the memory cache keeps nothing but what is in use: an entry's picture is asked
// for again when the entry is opened again, not held decoded from the composition before.
test("an entry opened again asks for its picture again", async () => {
  const app = copyApp();
  try {
    const viewer = launch(join(app.dir, "viewer"), xvfb.display, { G_MESSAGES_DEBUG: "viewer-page" });
    const window = await shownWindow(xvfb.display, viewer.child.pid);
    const basePicture = encodeURIComponent(`/png/${Object.keys(catalog)[0]}.png`);
    const pictureServed = () => servedFiles(viewer).filter((uri) => uri.endsWith(basePicture)).length;
    const open = async () => {
      await panelShown(xvfb.display, window.id);
      await clickFirstPanel(xvfb.display, window.id);
      await screenShown(xvfb.display, window.id, "view");
    };

    await open();
    const first = await waitFor("the entry's picture served", pictureServed);
    await xdotool(xvfb.display, "key", "--window", window.id, "Escape");
    await screenShown(xvfb.display, window.id, "selection");
    await open();
    await waitFor("the picture served again", () => pictureServed() > first);

    await closeWindow(xvfb.display, window.id);
    assert.equal((await viewer.exited).code, 0);
  } finally {
    app.remove();
  }
});
