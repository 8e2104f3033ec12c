import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { copyFileSync, existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { after, before, test } from "node:test";
import { join } from "node:path";

import { emptyApp } from "../../tools/launch/resourceDirectory.mjs";
import { waitFor } from "../../tools/launch/wait.mjs";
import { startXvfb } from "../../tools/launch/xserver.mjs";
import { bridgeProbe, closeWindow, launch, windowsOf, xdotool } from "./harness.mjs";

let xvfb;
before(async () => (xvfb = await startXvfb()));
after(() => xvfb.stop());

// A resource directory for the probe executable, and a stand-in default handler for mailto: links
// that records every address it is asked to open.
function probeApp() {
  const app = emptyApp();
  copyFileSync(bridgeProbe, join(app.dir, "bridge_probe"));
  mkdirSync(join(app.dir, "png"), { recursive: true });
  execFileSync("convert", ["-size", "4x3", "xc:#ff0000", `PNG32:${join(app.dir, "png", "a.png")}`]);
  writeFileSync(join(app.dir, "viewer.sav"), '{"soundMode":1}');
  writeFileSync(
    join(app.dir, "big.bin"),
    Uint8Array.from({ length: 6 * 1024 * 1024 }, (_, at) => (at * 7) % 256),
  );

  const home = join(app.dir, "home");
  const opened = join(app.dir, "opened.txt");
  mkdirSync(join(home, "share", "applications"), { recursive: true });
  mkdirSync(join(home, "config"), { recursive: true });
  writeFileSync(
    join(home, "share", "applications", "probe-mail.desktop"),
    `[Desktop Entry]\nType=Application\nName=probe mail\nExec=sh -c 'echo "$1" >> ${opened}' sh %u\nMimeType=x-scheme-handler/mailto;\n`,
  );
  writeFileSync(
    join(home, "config", "mimeapps.list"),
    "[Default Applications]\nx-scheme-handler/mailto=probe-mail.desktop\n",
  );
  const env = {
    XDG_DATA_HOME: join(home, "share"),
    XDG_CONFIG_HOME: join(home, "config"),
    XDG_DATA_DIRS: join(home, "share"),
  };
  return { ...app, env, opened };
}

test("every bridge operation answers through the real call channel, refusals with their texts", async () => {
  const app = probeApp();
  try {
    const probe = launch(join(app.dir, "bridge_probe"), xvfb.display, app.env);
    const resultsFile = join(app.dir, "probe-results.json");
    // Its large reads and writes go through the call channel as text: with both suites starting on a
    // busy machine, that alone has taken longer than the usual limit.
    await waitFor("the probe's results", () => existsSync(resultsFile), 300_000);
    const r = JSON.parse(readFileSync(resultsFile, "utf8"));

    assert.equal(r.label, "main");
    assert.equal(r.resourceDir, app.dir);
    assert.deepEqual(r.resolvePath, { ok: join(app.dir, "png", "a.png") });
    assert.equal(r.readSettings.typed, true);
    assert.equal(Buffer.from(r.readSettings.bytes).toString(), '{"soundMode":1}');
    assert.deepEqual(r.readBig, { typed: true, length: 6 * 1024 * 1024, misplaced: 0 });
    assert.match(r.readMissing.error, /missing\.sav/);
    assert.match(r.readParent.error, /\.\./);
    assert.equal(r.readOutside.error, "forbidden path: /etc/hostname");
    assert.deepEqual(r.keepAside, { ok: "viewer.sav.bak" });
    assert.equal(readFileSync(join(app.dir, "viewer.sav.bak"), "utf8"), '{"soundMode":1}');
    assert.equal(existsSync(join(app.dir, "viewer.sav")), false);
    assert.deepEqual(r.writeText, { ok: null });
    assert.equal(readFileSync(join(app.dir, "written.txt"), "utf8"), "書いた ✓");
    assert.deepEqual(r.writeBytes, { ok: null });
    assert.deepEqual(
      [...readFileSync(join(app.dir, "bytes.bin"))],
      Array.from({ length: 256 }, (_, at) => at),
    );
    assert.deepEqual(r.writeBig, { ok: null });
    const bigWritten = readFileSync(join(app.dir, "big-written.bin"));
    assert.equal(bigWritten.length, 6 * 1024 * 1024);
    assert.equal(
      bigWritten.findIndex((value, at) => value !== (at * 5) % 256),
      -1,
    );
    assert.deepEqual(r.writeEmpty, { ok: null });
    assert.equal(readFileSync(join(app.dir, "empty.txt"), "utf8"), "");
    // Calls the channel refuses as a whole: each answered once, with its text, and nothing written.
    assert.equal(r.writeNumber.error, "malformed call: args must be an object");
    assert.equal(existsSync(join(app.dir, "number.txt")), false);
    assert.deepEqual(r.postInvalidBase64, { ok: { error: "malformed call: body is not valid Base64" } });
    assert.equal(existsSync(join(app.dir, "base64.txt")), false);
    assert.deepEqual(r.postNumberBody, { ok: { error: "malformed call: body must be text" } });
    assert.deepEqual(r.postText, { ok: { error: "malformed call: not an object" } });
    assert.deepEqual(r.postDeep, { ok: { error: "call arguments nested too deeply" } });
    assert.equal(r.titleNul.error, "argument title must not hold a NUL character");
    assert.match(r.titleCyclic.error, /^call setWindowTitle cannot be sent: TypeError/);
    assert.match(r.titleDeep.error, /^call setWindowTitle cannot be sent: RangeError/);
    assert.equal(r.writeOutside.error, "forbidden path: /tmp/probe-outside.txt");
    assert.deepEqual(r.outerSize.ok, { width: 1500, height: 900 });
    assert.deepEqual(r.scaleFactor, { ok: 1 });
    assert.match(r.otherWindow.error, /other/);
    assert.equal(r.unknownCommand.error, "Command deleteEverything not allowed by ACL");
    assert.match(r.wrongType.error, /title/);
    assert.equal(r.openFile.error, "Not allowed to open url file:///etc/passwd");
    assert.equal(r.openCapitalised.error, "Not allowed to open url HTTPS://example.org/");
    assert.deepEqual(r.setSize, { ok: null });
    assert.deepEqual(r.assetImage, { loaded: true, pixel: [255, 0, 0, 255], width: 4 });
    assert.deepEqual(r.assetSettings, { loaded: false });

    const window = await waitFor("the shown window", async () =>
      (await windowsOf(xvfb.display, probe.child.pid))?.find((w) => w.mapped),
    );
    assert.equal(window.title, "probe done");

    // Ctrl+click on mailto: links without a target, the second one on the line below: the injected
    // router opens each, once. The second link's address comes after any second opening of the first.
    const ctrlClick = (x, y) =>
      xdotool(
        xvfb.display,
        "mousemove",
        "--window",
        window.id,
        x,
        y,
        "keydown",
        "ctrl",
        "click",
        "1",
        "keyup",
        "ctrl",
      );
    const opened = () => (existsSync(app.opened) ? readFileSync(app.opened, "utf8").trim().split("\n") : []);
    await ctrlClick("20", "16");
    await waitFor("the mail handler", () => opened().length > 0);
    await ctrlClick("20", "35");
    await waitFor("the second address", () => opened().includes("mailto:again@example.org"));
    assert.deepEqual(opened(), ["mailto:probe@example.org", "mailto:again@example.org"]);

    await closeWindow(xvfb.display, window.id);
    assert.equal((await probe.exited).code, 0);
  } finally {
    app.remove();
  }
});
