import { beforeAll, describe, expect, it } from "vitest";
import { catalog } from "../../page/catalog/catalogTables.js";
import { ruleMethods } from "../../page/catalog/rules.js";
import { combinationMethods } from "../../page/catalog/combinations.js";

// The real tables, prepared as start-up prepares them.
const app = Object.assign({ settings: { soundMode: 2 }, key: null }, ruleMethods, combinationMethods);

beforeAll(() => {
  for (const [key, entry] of Object.entries(catalog)) app.initSetting(key, entry);
});

describe("the whole catalog", () => {
  it("holds 91 presets and 408 reachable combinations", () => {
    const entries = Object.values(catalog);
    const presets = entries.reduce((sum, entry) => sum + entry.changeList.length, 0);
    const combinations = entries.reduce((sum, entry) => sum + entry.sabunMax, 0);
    expect([presets, combinations]).toEqual([91, 408]);
  });

  it("counts between 1 and 120 combinations per entry", () => {
    const outside = Object.entries(catalog).filter(
      ([, entry]) => !(entry.sabunMax >= 1 && entry.sabunMax <= 120),
    );
    expect(outside).toEqual([]);
  });

  it.each([
    ["r20230214ci", 1],
    ["r20240409ci", 4],
    ["r20240812", 11],
    ["r20230627", 120],
  ])("%s counts %i", (key, count) => {
    expect(catalog[key].sabunMax).toBe(count);
  });
});
