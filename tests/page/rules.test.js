import { beforeEach, describe, expect, it, vi } from "vitest";
import { catalog } from "./fixtureCatalog.js";
import { ruleMethods } from "../../page/catalog/rules.js";
import { combinationMethods } from "../../page/catalog/combinations.js";

vi.mock("../../page/catalog/catalogTables.js", () => import("./fixtureCatalog.js"));

let app;
let calls;

// updateButton's own rule run matters to these rules: it is the second evaluation after a switch.
function makeApp() {
  calls = [];
  const viewer = Object.assign({ settings: { soundMode: 2 }, key: null }, ruleMethods, combinationMethods);
  viewer.updateButton = function () {
    calls.push(["updateButton"]);
    this.lastCheck = this.callCheck(this.key, this.settings[this.key].sabun);
  };
  viewer.loadImage = (key, sel) => calls.push(["loadImage", key, sel, { ...sel }]);
  viewer.playSabun = (before, sel) => calls.push(["playSabun", before, sel]);
  for (const [key, entry] of Object.entries(catalog)) viewer.initSetting(key, entry);
  return viewer;
}

function open(key, preset) {
  app.key = key;
  app.settings[key].sabun = app.makeSabun(key, preset);
  return app.settings[key];
}

const onCodes = (sel) => Object.keys(sel).filter((code) => sel[code]);

beforeEach(() => {
  app = makeApp();
});

describe("switching codes", () => {
  it.each([
    ["a gag replaces the gag that is on", "r20240301", "bg", ["km"], ["km"]],
    ["switching the gag off leaves no gag", "r20240301", "bg", ["km", "km"], []],
    ["releasing tbgh falls back to tbg", "r20240201", "tbgh", ["tbgh"], ["tbg"]],
    ["releasing kmh falls back to km", "r20240301", "kmh/tj", ["kmh"], ["tj", "km"]],
    ["tbgh replaces tbg", "r20240201", "tbg", ["tbgh"], ["tbgh"]],
    ["releasing tbg has no fallback", "r20240201", "tbg/mk", ["tbg"], ["mk"]],
    ["a group member replaces the other", "r20240401", "mk", ["nr"], ["nr"]],
    ["switching the member off leaves the group off", "r20240401", "mk", ["nr", "nr"], []],
    ["a group member under a rule", "r20240812", "", ["p1", "p2"], ["p2", "tj"]],
    ["leaving the group gives back the user's values", "r20240812", "nd", ["p1", "p1"], ["nd"]],
    ["a group switch drops the backup of its members", "r20240501", "p1", ["tj", "p2", "tj"], ["p2"]],
    ["a forced code is forced on", "r20240301", "", ["sm"], ["sm", "nd", "bg"]],
    ["a forced code gets the user's value back", "r20240301", "", ["sm", "sm"], []],
    ["a forced code keeps the user's on", "r20240301", "nd", ["sm", "sm"], ["nd"]],
    ["a rule's gag stays once the user chose another", "r20240301", "", ["sm", "km", "sm"], ["km"]],
    ["a rule's gag leaves the gag the user had", "r20240301", "km", ["sm", "sm"], ["km"]],
    ["a mandatory gag can be replaced", "r20240102", "bg", ["kmmk"], ["kmmk"]],
    ["a mandatory gag comes back when switched off", "r20240102", "kmmk", ["kmmk"], ["bg"]],
    ["a mandatory flag without gag codes switches nothing on", "r20240402", "nr/mtk", ["nr", "mtk"], []],
  ])("%s", (_, key, preset, clicks, expectedOn) => {
    const state = open(key, preset);
    for (const code of clicks) app.changeSabun(code);
    expect(onCodes(state.sabun)).toEqual(expectedOn);
  });

  it("locks a forced code and asks for a gag while the trigger is on", () => {
    const state = open("r20240301", "");
    app.changeSabun("sm");
    expect(app.lastCheck).toEqual({ mustGag: true, nd: true });
    expect(state.sabunBak).toEqual({ mustGag: true, nd: false });
    app.changeSabun("sm");
    expect(app.lastCheck).toEqual({});
    expect(state.sabunBak).toEqual({});
  });

  it("leaves no marker for a gag that the entry itself makes mandatory", () => {
    const state = open("r20240102", "mp");
    app.changeSabun("mp");
    expect(onCodes(state.sabun)).toEqual(["bg"]);
    expect(state.sabunBak).toEqual({});
    expect(app.lastCheck).toEqual({ mustGag: true });
  });

  it("hands on to the buttons, the composition and the sounds, in that order", () => {
    const state = open("r20240201", "mk");
    const live = state.sabun;
    app.changeSabun("nr");
    expect(calls.map(([name]) => name)).toEqual(["updateButton", "loadImage", "playSabun"]);
    const [, key, composed, composedCopy] = calls[1];
    expect([key, composed]).toEqual(["r20240201", live]);
    expect(onCodes(composedCopy)).toEqual(["mk", "nr"]);
    const [, before, after] = calls[2];
    expect(onCodes(before)).toEqual(["mk"]);
    expect(after).toBe(live);
  });
});

describe("stepping presets", () => {
  it.each([
    [0, 1, 1, ["p1", "bg"]],
    [3, 1, 0, []],
    [0, -1, 3, ["nd", "bg"]],
    [7, 1, 0, []],
  ])("from index %i by %i goes to %i", (from, delta, to, expectedOn) => {
    const state = open("r20240812", "");
    state.index = from;
    app.changeIndex(delta);
    expect(state.index).toBe(to);
    expect(onCodes(state.sabun)).toEqual(expectedOn);
    expect(calls.map(([name]) => name)).toEqual(["updateButton", "loadImage", "playSabun"]);
  });

  it("rebuilds a single preset and discards the user's switches and backup", () => {
    const state = open("r20240401", "mk/su");
    app.changeSabun("ps");
    app.changeSabun("km");
    state.sabunBak = { su: true };
    app.changeIndex(1);
    expect(state.index).toBe(0);
    expect(onCodes(state.sabun)).toEqual([]);
    expect(state.sabunBak).toEqual({});
  });

  it("applies the rule to the preset it steps to", () => {
    const state = open("r20240301", "");
    app.changeIndex(1);
    expect(onCodes(state.sabun)).toEqual(["sm", "nd", "bg"]);
    expect(calls[2][1]).toEqual({
      sm: false,
      mk: false,
      nd: false,
      tj: false,
      bg: false,
      km: false,
      kmh: false,
    });
  });
});

describe("makeSabun", () => {
  it.each([
    ["tbgh", ["tbgh"]],
    ["tbg/mk", ["mk", "tbg"]],
    ["bgmk", []],
    ["mk/zz/nr", ["mk", "nr"]],
    ["mk_nr", []],
    ["", []],
  ])("preset %j switches on %j", (preset, expectedOn) => {
    const sel = app.makeSabun("r20240201", preset);
    expect(Object.keys(sel)).toEqual(["mk", "nr", "bg", "tbg", "tbgh", "mtk"]);
    expect(onCodes(sel)).toEqual(expectedOn);
  });

  it("applies no rule", () => {
    expect(onCodes(app.makeSabun("r20240812", "p1/p2/bg/tj"))).toEqual(["p1", "p2", "tj", "bg"]);
  });
});

describe("gag helpers", () => {
  it.each([
    [{ mk: true, bg: false, km: true, kmh: true }, "km"],
    [{ mk: true, bg: false }, null],
    [{}, null],
  ])("getGag of %j is %j", (sel, gag) => {
    expect(app.getGag(sel)).toBe(gag);
  });

  it.each([
    ["km", { mk: true, bg: false, km: true, kmh: false }],
    [null, { mk: true, bg: false, km: false, kmh: false }],
  ])("setGag %j touches only the gag codes", (code, expected) => {
    const sel = { mk: true, bg: true, km: false, kmh: true };
    app.setGag(sel, code);
    expect(sel).toEqual(expected);
  });
});

describe("callCheck", () => {
  it("without restore forces values but records nothing and empties the backup", () => {
    const state = open("r20240301", "");
    state.sabunBak = { mustGag: true, nd: true };
    const candidate = { sm: true, mk: false, nd: false, tj: false, bg: false, km: false, kmh: false };
    expect(app.callCheck("r20240301", candidate, false)).toEqual({ mustGag: true, nd: true });
    expect(onCodes(candidate)).toEqual(["sm", "nd", "bg"]);
    expect(state.sabunBak).toEqual({});
  });

  it("restores the backup in the order it was recorded", () => {
    const state = open("r20240301", "km");
    state.sabunBak = { km: true, mustGag: true };
    app.callCheck("r20240301", state.sabun);
    expect(onCodes(state.sabun)).toEqual([]);
    state.sabunBak = { mustGag: true, km: true };
    app.callCheck("r20240301", state.sabun);
    expect(onCodes(state.sabun)).toEqual(["km"]);
  });
});

describe("initSetting", () => {
  it("creates a new state from preset 0", () => {
    expect(app.settings.r20240102).toEqual({
      sabun: { bg: true, kmmk: false, mp: false },
      sabunBak: {},
      index: 0,
      view: { x: 0, y: 0, zoom: 0 },
      viewCount: 0,
      dispSabun: {},
    });
  });

  it.each([[null], [undefined], ["broken"], [[1, 2]]])(
    "replaces a stored state of %j by a new one",
    (stored) => {
      app.settings.r20240402 = stored;
      app.initSetting("r20240402", catalog.r20240402);
      expect(app.settings.r20240402.sabun).toEqual({ nr: true, mtk: true });
    },
  );

  it("repairs a foreign stored selection and keeps the other fields", () => {
    const view = { x: 5, y: 6, zoom: 2, viewX: 800, viewY: 600 };
    app.settings.r20240201 = {
      sabun: { zz: true, mk: true, tbgh: "yes" },
      sabunBak: { mk: false },
      index: 2,
      view,
      viewCount: 3,
      dispSabun: { "mk/nr": true },
      sabunCount: 1,
    };
    app.initSetting("r20240201", catalog.r20240201);
    const state = app.settings.r20240201;
    expect(state.sabun).toEqual({ mk: true, nr: false, bg: false, tbg: false, tbgh: false, mtk: false });
    expect(Object.keys(state.sabun)).toEqual(["mk", "nr", "bg", "tbg", "tbgh", "mtk"]);
    expect(state).toMatchObject({ sabunBak: {}, index: 2, view, viewCount: 3, sabunCount: 1 });
    expect(catalog.r20240201.sabunMax).toBe(32);
  });

  // A state of an entry with two presets, preset 0 "bg", as this page stores it.
  const stored = {
    sabun: { bg: false, kmmk: true, mp: true },
    sabunBak: {},
    index: 1,
    view: { x: -5, y: -6, zoom: 2, viewX: 800, viewY: 600 },
    viewCount: 3,
    dispSabun: { bg: true, "kmmk/mp": true },
    sabunCount: 2,
  };
  const fitted = { x: 0, y: 0, zoom: 0 };
  const preset0 = { bg: true, kmmk: false, mp: false };

  // Each member as JSON text, the way a settings file holds it (1e999 reads as Infinity).
  it.each([
    ["index", '"1"', 0],
    ["index", "null", 0],
    ["index", "1e999", 0],
    ["index", "1e300", 0],
    ["index", "0.5", 0],
    ["index", "1000000001", 1],
    ["index", "-1", 1],
    ["view", "null", fitted],
    ["view", '"0 0 1"', fitted],
    ["view", "[0,0,1]", fitted],
    ["view", '{"x":1e999,"y":0,"zoom":1}', fitted],
    ["view", '{"x":1e300,"y":-1e300,"zoom":-50}', fitted],
    ["view", '{"x":0,"y":"0","zoom":1}', fitted],
    ["view", '{"x":0,"y":0,"zoom":null}', fitted],
    ["view", '{"x":0,"y":0}', fitted],
    ["view", '{"x":0,"y":0,"zoom":1,"viewX":800}', fitted],
    ["view", '{"x":0,"y":0,"zoom":1,"viewX":-800,"viewY":600}', fitted],
    ["view", '{"x":0,"y":0,"zoom":1,"viewX":800,"viewY":1e999}', fitted],
    // Finite, so the clamps of the view transform bring it into the view when it is applied.
    [
      "view",
      '{"x":1e300,"y":-1e300,"zoom":1e300,"viewX":null}',
      { x: 1e300, y: -1e300, zoom: 1e300, viewX: null },
    ],
    ["viewCount", '"3"', 0],
    ["viewCount", "null", 0],
    ["viewCount", "1e999", 0],
    ["viewCount", "1e300", 0],
    ["viewCount", "-1", 0],
    ["viewCount", "2.5", 0],
    ["sabunCount", '"2"', undefined],
    ["sabunCount", "null", undefined],
    ["sabunCount", "1e300", undefined],
    ["sabunCount", "-2", undefined],
    ["dispSabun", "null", {}],
    ["dispSabun", '["bg"]', {}],
    ["dispSabun", '{"bg":true,"mp":false,"kmmk/mp":1,"bg/mp":"true"}', { bg: true }],
    ["sabun", "null", preset0],
    ["sabun", '"bg"', preset0],
    ["sabun", "[true]", preset0],
    ["sabun", '{"bg":1,"kmmk":"true","mp":true,"zz":true}', { bg: false, kmmk: false, mp: true }],
    ["sabunBak", "null", {}],
    ["sabunBak", '{"bg":"x","mustGag":1}', {}],
  ])("takes a stored %s of %s as %j and keeps the other members", (member, json, expected) => {
    const members = Object.entries(stored).map(
      ([name, value]) => `"${name}":${name === member ? json : JSON.stringify(value)}`,
    );
    app.settings = JSON.parse(`{"r20240102":{${members.join(",")}}}`);
    app.initSetting("r20240102", catalog.r20240102);
    const state = app.settings.r20240102;
    const repaired = { ...stored, [member]: expected };
    if (expected === undefined) delete repaired[member];
    expect(state).toStrictEqual(repaired);
  });

  it("keeps members of a state that it doesn't know", () => {
    app.settings.r20240102 = { ...stored, later: [1, { a: null }] };
    app.initSetting("r20240102", catalog.r20240102);
    expect(app.settings.r20240102.later).toEqual([1, { a: null }]);
  });

  it.each([
    ["an empty preset 0", { sabun: "bg", changeList: ["", "bg"] }, undefined, ""],
    ["a non-empty preset 0", { sabun: "bg/nr", changeList: ["bg/nr"] }, true, "bg/nr"],
    ["an explicit flag and base", { sabun: "bg", changeList: ["bg"], mustGag: false, base: "x" }, false, "x"],
  ])("derives mustGag and base from %s", (_, fields, mustGag, base) => {
    const entry = { multiList: [], ...fields };
    catalog.r20990101 = entry;
    try {
      app.initSetting("r20990101", entry);
    } finally {
      delete catalog.r20990101;
    }
    expect([entry.mustGag, entry.base]).toEqual([mustGag, base]);
  });
});
