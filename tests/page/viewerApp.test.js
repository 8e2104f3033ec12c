// The controller is assembled from many modules and the screen tests assemble parts of it with stand-ins,
// both by member name: every name either side relies on must be a member of the real, assembled one.
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { viewerApp } from "../../page/viewerApp.js";
import { makeScreenApp, unknownMembers } from "./screenApp.js";

const pageDir = join(import.meta.dirname, "..", "..", "page");
// Their `this` is an object of their own, not the controller.
const ownObjects = new Set(["helpers.js", "sound/soundManager.js"]);

// Every method called as `this.name(` or `app.name(` in the page's modules.
function controllerCalls() {
  const names = new Set();
  for (const file of readdirSync(pageDir, { recursive: true })) {
    if (!file.endsWith(".js") || ownObjects.has(file)) continue;
    const source = readFileSync(join(pageDir, file), "utf8");
    for (const [, name] of source.matchAll(/\b(?:this|app)\.(\w+)\(/g)) names.add(name);
  }
  return [...names];
}

describe("the assembled controller", () => {
  it("has every method the page's modules call on it", () => {
    const calls = controllerCalls();
    // Names from both spellings, and from a screen, the catalog and the sound, so the scan itself is sound.
    expect(calls).toEqual(
      expect.arrayContaining(["viewStart", "makeSelectPanel", "initSetting", "clickSound"]),
    );
    expect(calls.filter((name) => typeof viewerApp[name] !== "function")).toEqual([]);
  });

  it("has every member the screen app builds or stands in for", () => {
    expect(unknownMembers(makeScreenApp().app)).toEqual([]);
  });

  it("refuses a stand-in for a member it lacks", () => {
    expect(() => makeScreenApp({ viewStrat() {} })).toThrow(/viewStrat/);
  });
});
