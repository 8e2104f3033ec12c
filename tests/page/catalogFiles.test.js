// Every picture that any selection of any entry can be composed from lies in the sample resource folder.
import { existsSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";

import { catalog } from "../../page/catalog/catalogTables.js";
import { imagePaths } from "../../page/catalog/imageLayers.js";
import { ruleMethods } from "../../page/catalog/rules.js";

const sample = join(import.meta.dirname, "..", "..", "sample");

// Every on/off pattern of the entry's codes (at most 2^9 of them), and every preset as written.
function selections(key, entry) {
  const codes = entry.sabun.split("/").filter(Boolean);
  const all = [];
  for (let mask = 0; mask < 2 ** codes.length; mask++) {
    all.push(Object.fromEntries(codes.map((code, bit) => [code, Boolean(mask & (1 << bit))])));
  }
  for (const preset of entry.changeList) all.push(ruleMethods.makeSabun(key, preset));
  return all;
}

describe("composition files", () => {
  it.each(Object.entries(catalog))("%s: every base and layer file exists", (key, entry) => {
    const derived = { ...entry, base: entry.base ?? entry.changeList[0] };
    const missing = new Set();
    for (const sel of selections(key, derived)) {
      const { base, layers } = imagePaths(key, derived, sel);
      for (const file of [base, ...layers]) {
        if (!existsSync(join(sample, file))) missing.add(file);
      }
    }
    expect([...missing]).toEqual([]);
  });
});
