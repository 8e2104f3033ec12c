// Every picture that any selection of any entry can be composed from lies in the sample resource folder.
import { existsSync } from "node:fs";
import { join } from "node:path";
import { beforeAll, describe, expect, it } from "vitest";

import { catalog } from "../../page/catalog/catalogTables.js";
import { imagePaths } from "../../page/catalog/imageLayers.js";
import { ruleMethods } from "../../page/catalog/rules.js";
import { combinationMethods } from "../../page/catalog/combinations.js";

const sample = join(import.meta.dirname, "..", "..", "sample");

// The real tables, prepared as start-up prepares them (each entry's base among them).
const app = Object.assign({ settings: {} }, ruleMethods, combinationMethods);

beforeAll(() => {
  for (const [key, entry] of Object.entries(catalog)) app.initSetting(key, entry);
});

// Every on/off pattern of the entry's codes (at most 2^9 of them), and every preset as written.
function selections(key, entry) {
  const codes = entry.sabun.split("/").filter(Boolean);
  const all = [];
  for (let mask = 0; mask < 2 ** codes.length; mask++) {
    all.push(Object.fromEntries(codes.map((code, bit) => [code, Boolean(mask & (1 << bit))])));
  }
  for (const preset of entry.changeList) all.push(app.makeSabun(key, preset));
  return all;
}

describe("composition files", () => {
  it.each(Object.entries(catalog))("%s: every base and layer file exists", (key, entry) => {
    const missing = new Set();
    for (const sel of selections(key, entry)) {
      const { base, layers } = imagePaths(key, entry, sel);
      for (const file of [base, ...layers]) {
        if (!existsSync(join(sample, file))) missing.add(file);
      }
    }
    expect([...missing]).toEqual([]);
  });
});
