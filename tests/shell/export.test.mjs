import assert from "node:assert/strict";
import { existsSync, mkdirSync, readdirSync, rmSync, statSync, writeFileSync } from "node:fs";
import { after, before, test } from "node:test";
import { join } from "node:path";

import { catalog } from "../../page/catalog/catalogTables.js";
import { copyApp } from "../../tools/launch/resourceDirectory.mjs";
import { waitFor } from "../../tools/launch/wait.mjs";
import { startXvfb } from "../../tools/launch/xserver.mjs";
import {
  clickFirstPanel,
  clickSaveButton,
  clipboardText,
  closeWindow,
  launch,
  panelShown,
  screenShown,
  shownWindow,
  windowRole,
  windowsOf,
  xdotool,
} from "./harness.mjs";

let xvfb;
before(async () => (xvfb = await startXvfb()));
after(() => xvfb.stop());

// With nothing on, the export is named by the entry key alone.
const exported = `${Object.keys(catalog)[0]}.png`;
const chooserRole = "GtkFileChooserDialog";

// The viewer on its first entry, started from a folder of its own with a home of its own whose user
// folders name `pictures` (a path in the home); its parent folder is there, and itself when `made`.
async function openViewer(app, { pictures, made }) {
  const home = join(app.dir, "home");
  const started = join(app.dir, "started");
  const config = join(home, ".config");
  mkdirSync(config, { recursive: true });
  mkdirSync(started);
  writeFileSync(join(config, "user-dirs.dirs"), `XDG_PICTURES_DIR="$HOME/${pictures}"\n`);
  mkdirSync(join(home, pictures, made ? "" : ".."), { recursive: true });
  const env = {
    HOME: home,
    XDG_CONFIG_HOME: config,
    XDG_DATA_HOME: join(home, ".local", "share"),
    XDG_STATE_HOME: join(home, ".local", "state"),
    XDG_CACHE_HOME: join(home, ".cache"),
  };
  const viewer = launch(join(app.dir, "viewer"), xvfb.display, env, started);
  const window = await shownWindow(xvfb.display, viewer.child.pid);
  await panelShown(xvfb.display, window.id);
  await clickFirstPanel(xvfb.display, window.id);
  await screenShown(xvfb.display, window.id, "view");
  return { viewer, window, home, started };
}

// The viewer's mapped windows besides its main one, each with the role GTK gave it; one that closes
// meanwhile is left out.
async function dialogs({ viewer, window }) {
  const shown = ((await windowsOf(xvfb.display, viewer.child.pid)) ?? []).filter(
    (w) => w.mapped && w.id !== window.id,
  );
  const described = await Promise.all(
    shown.map(async (w) => ({ ...w, role: await windowRole(xvfb.display, w.id) })),
  );
  return described.filter((w) => w.role !== null);
}

// The window shown besides the main one, once one is; a second one beside it fails the test.
async function onlyDialog(viewing, what) {
  const shown = await waitFor(what, async () => {
    const now = await dialogs(viewing);
    return now.length > 0 && now;
  });
  assert.equal(shown.length, 1, `${what} alone`);
  return shown[0];
}

async function dialogsClosed(viewing) {
  await waitFor("every dialog closed", async () => (await dialogs(viewing)).length === 0);
}

// Presses "画像保存" and answers the save dialog: a path typed over the suggested name, if given, then
// the key. The dialog must be the one window shown besides the main one, so a message left from an
// earlier save fails here.
async function answerSaveDialog(viewing, { typed, key = "Return" } = {}) {
  await clickSaveButton(xvfb.display, viewing.window.id);
  const dialog = await onlyDialog(viewing, "the save dialog");
  assert.equal(dialog.role, chooserRole);
  await xdotool(xvfb.display, "windowfocus", "--sync", dialog.id);
  // "type" takes every word after it as text
  if (typed) await xdotool(xvfb.display, "key", "ctrl+a", "type", typed);
  await xdotool(xvfb.display, "key", key);
  await waitFor(
    "the save dialog to close",
    async () => !(await dialogs(viewing)).some((w) => w.id === dialog.id),
  );
}

// Saves under the suggested name in the folder the dialog opens in.
const saveHere = (viewing) => answerSaveDialog(viewing);
const saveAs = (viewing, path) => answerSaveDialog(viewing, { typed: path });

// Which of the folders received the export, or "a message" when a window besides the main one
// shows instead.
async function landedIn(viewing, folders) {
  return waitFor("the export or a message", async () => {
    const folder = folders.find((f) => existsSync(join(f, exported)) && statSync(join(f, exported)).size > 0);
    if (folder) return folder;
    return (await dialogs(viewing)).some((w) => w.role !== chooserRole) && "a message";
  });
}

// The text of a message window, copied the way a user would copy it.
async function messageText(message) {
  await xdotool(xvfb.display, "windowfocus", "--sync", message.id, "key", "Tab", "ctrl+a", "ctrl+c");
  return waitFor("the copied message", () => clipboardText(xvfb.display));
}

async function closeViewer({ viewer, window }) {
  await closeWindow(xvfb.display, window.id);
  assert.equal((await viewer.exited).code, 0);
}

// A missing Pictures stands in a folder of its own, as on a disk not mounted: a dialog sent to a missing
// folder opens in the nearest one that exists.
for (const { pictures, made, first } of [
  { pictures: "Pictures", made: true, first: (home) => join(home, "Pictures") },
  { pictures: "disk/Pictures", made: false, first: (home) => home },
]) {
  test(`the save dialog opens first in ${made ? "Pictures" : "home when Pictures is missing"}, then in the folder of the last save, never where the viewer started`, async () => {
    const app = copyApp();
    try {
      const viewing = await openViewer(app, { pictures, made });
      const { home, started } = viewing;
      const elsewhere = join(app.dir, "elsewhere");
      mkdirSync(elsewhere);
      const folders = [join(home, pictures), join(home, pictures, ".."), home, started, elsewhere];

      await saveHere(viewing);
      assert.equal(await landedIn(viewing, folders), first(home));
      rmSync(join(first(home), exported)); // so the next save's Return lands without a question

      await saveAs(viewing, join(elsewhere, "chosen.png"));
      await waitFor("the save typed elsewhere", () => existsSync(join(elsewhere, "chosen.png")));
      await saveHere(viewing);
      assert.equal(await landedIn(viewing, folders), elsewhere);

      assert.deepEqual(readdirSync(started), []);
      await closeViewer(viewing);
    } finally {
      app.remove();
    }
  });
}

// No account may create a file in /proc, root included, and the dialog takes it as a folder like any.
test("a save the system refuses says so in a message over the window; a cancelled one says nothing; neither moves the dialog", async () => {
  const app = copyApp();
  try {
    const viewing = await openViewer(app, { pictures: "Pictures", made: false });
    const folders = [viewing.home, viewing.started, "/proc"];

    await answerSaveDialog(viewing, { key: "Escape" });
    await dialogsClosed(viewing);

    await saveAs(viewing, join("/proc", exported));
    const message = await onlyDialog(viewing, "the failure message");
    assert.notEqual(message.role, chooserRole);
    const [firstLine, reason, ...more] = (await messageText(message)).split("\n");
    assert.equal(firstLine, "画像の保存に失敗しました");
    assert.ok(reason, "the error's text follows on a line of its own");
    assert.deepEqual(more, []);
    await xdotool(xvfb.display, "key", "Escape");
    await dialogsClosed(viewing);

    await saveHere(viewing);
    assert.equal(await landedIn(viewing, folders), viewing.home);
    await closeViewer(viewing);
  } finally {
    app.remove();
  }
});
