import { beforeEach, describe, expect, it, vi } from "vitest";
import { catalog } from "./fixtureCatalog.js";
import { ruleMethods } from "../../page/catalog/rules.js";
import { combinationMethods, shownKey } from "../../page/catalog/combinations.js";

vi.mock("../../page/catalog/catalogTables.js", () => import("./fixtureCatalog.js"));

let app;

beforeEach(() => {
  app = Object.assign({ settings: {}, key: null }, ruleMethods, combinationMethods);
  for (const [key, entry] of Object.entries(catalog)) app.initSetting(key, entry);
});

describe("getSabunMax", () => {
  it.each([
    ["an entry without codes", "r20240101", 1],
    ["two gags and one code under a mandatory gag", "r20240102", 4],
    ["a group of three whose rule collapses each member", "r20240812", 11],
    ["four gags and five codes, two in a group", "r20240401", 120],
    ["three gags and three codes, no rule", "r20240201", 32],
    ["a mandatory flag without gag codes", "r20240402", 4],
  ])("%s counts %i", (_, key, count) => {
    expect(app.getSabunMax(key)).toBe(count);
    expect(catalog[key].sabunMax).toBe(count);
  });

  it("leaves the entry's selection alone and its backup empty", () => {
    const state = app.settings.r20240301;
    state.sabun.sm = true;
    state.sabunBak = { mustGag: true, nd: false };
    const before = { ...state.sabun };
    app.getSabunMax("r20240301");
    expect(state.sabun).toEqual(before);
    expect(state.sabunBak).toEqual({});
  });
});

describe("addDispSabun", () => {
  it.each([
    ["codes sorted by code units", [{ p1: true, nd: true, tj: false, bg: true }], ["bg/nd/p1"]],
    ["no code on", [{ p1: false, bg: false }], [""]],
    [
      "the same combination twice",
      [
        { p1: true, bg: true },
        { p1: true, bg: true },
      ],
      ["bg/p1"],
    ],
    [
      "two combinations",
      [
        { p1: true, bg: false },
        { p1: true, bg: true },
      ],
      ["p1", "bg/p1"],
    ],
  ])("records %s", (_, selections, keys) => {
    app.key = "r20240812";
    const state = app.settings.r20240812;
    for (const sel of selections) {
      state.sabun = sel;
      app.addDispSabun();
    }
    expect(Object.keys(state.dispSabun)).toEqual(keys);
    expect(state.sabunCount).toBe(keys.length);
  });

  it("keeps keys of another catalog and counts them", () => {
    app.key = "r20240201";
    const state = app.settings.r20240201;
    state.dispSabun = { "old/key": true };
    app.addDispSabun();
    expect(state.dispSabun).toEqual({ "old/key": true, "": true });
    expect(state.sabunCount).toBe(2);
  });

  it.each([
    [{ mk: true, nr: true }, "mk/nr"],
    [{ tbgh: true, mk: true, bg: true }, "bg/mk/tbgh"],
    [{ p2: true, p10: true }, "p10/p2"],
  ])("shownKey of %j is %j", (sel, key) => {
    expect(shownKey(sel)).toBe(key);
  });
});

describe("completion", () => {
  it.each([
    ["never opened", undefined, 11, false],
    ["short of the count", 10, 11, false],
    ["at the count", 11, 11, true],
    ["beyond the count", 12, 11, true],
  ])("an entry %s is complete: %s", (_, sabunCount, sabunMax, complete) => {
    if (sabunCount !== undefined) app.settings.r20240812.sabunCount = sabunCount;
    catalog.r20240812.sabunMax = sabunMax;
    expect(app.isComplete("r20240812")).toBe(complete);
  });

  it("is reached by an entry without codes once it was shown", () => {
    app.key = "r20240101";
    expect(app.isComplete("r20240101")).toBe(false);
    app.addDispSabun();
    expect(app.isComplete("r20240101")).toBe(true);
  });

  it("counts the complete entries over the whole catalog", () => {
    app.settings.r20240101.sabunCount = 1;
    app.settings.r20240102.sabunCount = 4;
    app.settings.r20240201.sabunCount = 31;
    app.settings.r20240402.sabunCount = 9;
    expect(app.countComplete()).toBe(3);
  });
});
