import assert from "node:assert/strict";
import { randomBytes } from "node:crypto";
import { existsSync, mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { after, before, test } from "node:test";
import { join } from "node:path";

import { catalog } from "../../page/catalog/catalogTables.js";
import { copyApp } from "../../tools/launch/resourceDirectory.mjs";
import { sleep, waitFor } from "../../tools/launch/wait.mjs";
import { startXvfb } from "../../tools/launch/xserver.mjs";
import {
  clickFirstPanel,
  closeWindow,
  launch,
  panelShown,
  savedSettings,
  screenShown,
  shownWindow,
  xdotool,
} from "./harness.mjs";

let xvfb;
before(async () => (xvfb = await startXvfb()));
after(() => xvfb.stop());

const savePath = (app) => join(app.dir, "viewer.sav");
const leftovers = (app) =>
  readdirSync(app.dir).filter((name) => name.startsWith("viewer.sav") && name.endsWith("-tmp"));

async function closeViewer(viewer, window) {
  await closeWindow(xvfb.display, window.id);
  assert.equal((await viewer.exited).code, 0);
}

// The record the page saves when it starts anew, once it is there.
async function newRecordSaved(app) {
  await waitFor("the new record", () => {
    try {
      return savedSettings(app).soundMode === 2;
    } catch {
      return false;
    }
  });
}

// A record cut short, with a byte that is no UTF-8 at all, so each start's file can be told apart.
const unusableRecord = (start) => Buffer.from([...Buffer.from('{"soundMode":'), 0xff, 0x30 + start]);

// Each start finds a viewer.sav it can't use and keeps it aside under a name no earlier start took.
const keepCases = [
  { name: "two bad starts in a row", starts: 2, kept: ["viewer.sav.bak", "viewer.sav.bak.1"] },
  {
    name: "three bad starts in a row",
    starts: 3,
    kept: ["viewer.sav.bak", "viewer.sav.bak.1", "viewer.sav.bak.2"],
  },
  {
    name: "a folder named viewer.sav.bak",
    starts: 1,
    kept: ["viewer.sav.bak.1"],
    prepare: (app) => {
      mkdirSync(join(app.dir, "viewer.sav.bak"));
      writeFileSync(join(app.dir, "viewer.sav.bak", "inside"), "mine");
    },
    check: (app) => assert.equal(readFileSync(join(app.dir, "viewer.sav.bak", "inside"), "utf8"), "mine"),
  },
];

for (const { name, starts, kept, prepare, check } of keepCases) {
  test(`${name}: every unusable settings file is kept byte for byte`, async () => {
    const app = copyApp();
    try {
      prepare?.(app);
      for (let start = 0; start < starts; start++) {
        writeFileSync(savePath(app), unusableRecord(start));
        const viewer = launch(join(app.dir, "viewer"), xvfb.display);
        const window = await shownWindow(xvfb.display, viewer.child.pid);
        await newRecordSaved(app);
        await closeViewer(viewer, window);
      }
      kept.forEach((file, start) =>
        assert.ok(unusableRecord(start).equals(readFileSync(join(app.dir, file))), file),
      );
      check?.(app);
    } finally {
      app.remove();
    }
  });
}

// Every name an unusable viewer.sav could be kept under is taken, while the folder would take a write:
// the file is never replaced, not by start-up's new record nor after a change, and the viewer runs on.
test("with every name to keep it under taken, an unusable settings file stays as it is, and the viewer runs on", async () => {
  const app = copyApp();
  try {
    const keptNames = ["viewer.sav.bak", ...Array.from({ length: 99 }, (_, n) => `viewer.sav.bak.${n + 1}`)];
    keptNames.forEach((file) => writeFileSync(join(app.dir, file), `kept as ${file}`));
    writeFileSync(savePath(app), unusableRecord(0));
    const viewer = launch(join(app.dir, "viewer"), xvfb.display);
    const window = await shownWindow(xvfb.display, viewer.child.pid);
    await panelShown(xvfb.display, window.id);
    await clickFirstPanel(xvfb.display, window.id);
    await screenShown(xvfb.display, window.id, "view");
    // The opening would be saved half a second on; nothing outside the page tells a save held.
    await sleep(2000);
    await xdotool(xvfb.display, "key", "Escape");
    await screenShown(xvfb.display, window.id, "selection");

    assert.ok(unusableRecord(0).equals(readFileSync(savePath(app))));
    keptNames.forEach((file) => assert.equal(readFileSync(join(app.dir, file), "utf8"), `kept as ${file}`));
    assert.deepEqual(
      readdirSync(app.dir)
        .filter((file) => file.startsWith("viewer.sav"))
        .sort(),
      ["viewer.sav", ...keptNames].sort(),
    );
    await closeViewer(viewer, window);
  } finally {
    app.remove();
  }
});

// Starts the viewer on a settings file it can't go on from: the file is kept aside byte for byte and a
// new record with every entry is saved in its place.
async function startsAfreshKeeping(stored) {
  const app = copyApp();
  try {
    writeFileSync(savePath(app), stored);
    const viewer = launch(join(app.dir, "viewer"), xvfb.display);
    const window = await shownWindow(xvfb.display, viewer.child.pid);

    await newRecordSaved(app);
    assert.deepEqual(Object.keys(savedSettings(app)), [
      "soundMode",
      ...Object.keys(catalog),
      "width",
      "height",
    ]);
    assert.ok(
      stored.equals(readFileSync(join(app.dir, "viewer.sav.bak"))),
      "the original is kept aside byte for byte",
    );
    await closeViewer(viewer, window);
  } finally {
    app.remove();
  }
}

test("a settings file too large to read is kept aside whole and start-up goes on from a new record", async () => {
  await startsAfreshKeeping(randomBytes(64 * 1024 * 1024));
});

// Records the page can read and use but could not save again: no JSON text for one nested deeper than
// the engine serialises, and no room under the shell's 8 MiB write limit for the entries and the window
// size in one that is just short of it. Each is kept aside like an unreadable one.
const unsavableCases = [
  {
    name: "an unknown member nested 50,000 deep",
    content: () => Buffer.from(`{"soundMode":0,"r20990101":${'{"a":'.repeat(50000)}1${"}".repeat(50000)}}`),
  },
  {
    name: "a record two kilobytes short of the limit",
    content: () => {
      const head = '{"soundMode":0,"note":"';
      return Buffer.from(head + "x".repeat(8 * 1024 * 1024 - 2048 - head.length - 2) + '"}');
    },
  },
];

for (const { name, content } of unsavableCases) {
  test(`${name}: the settings file is kept aside byte for byte and the viewer starts afresh`, async () => {
    await startsAfreshKeeping(content());
  });
}

test("saves cut short by kill -9 leave the record whole, and the next start removes their temporary files", async () => {
  const app = copyApp();
  try {
    // Each round opens the first entry, which saves half a second later, and is killed around that save.
    for (const delay of [350, 450, 500, 520, 540, 560, 600, 700]) {
      const viewer = launch(join(app.dir, "viewer"), xvfb.display);
      const window = await shownWindow(xvfb.display, viewer.child.pid);
      await waitFor("the record", () => existsSync(savePath(app)));
      await panelShown(xvfb.display, window.id);
      await clickFirstPanel(xvfb.display, window.id);
      await sleep(delay);
      viewer.child.kill("SIGKILL");
      await viewer.exited;
      assert.equal(savedSettings(app).soundMode, 2, "the record is never cut short");
    }
    // A kill may miss the moment between the temporary file and its rename: plant one as it would stay.
    writeFileSync(join(app.dir, "viewer.sav.0123456789abcdef.viewer-tmp"), '{"soundMode":');
    const stored = readFileSync(savePath(app));
    const storedTime = statSync(savePath(app)).mtimeMs;

    const viewer = launch(join(app.dir, "viewer"), xvfb.display);
    const window = await shownWindow(xvfb.display, viewer.child.pid);
    await waitFor("the temporary files removed", () => leftovers(app).length === 0);
    // The stored record is taken as it is: nothing is written until the first change. A start-up save
    // would land half a second on; nothing outside the page tells that none is coming.
    await sleep(1500);
    assert.equal(statSync(savePath(app)).mtimeMs, storedTime);
    assert.ok(stored.equals(readFileSync(savePath(app))));
    await closeViewer(viewer, window);
  } finally {
    app.remove();
  }
});
