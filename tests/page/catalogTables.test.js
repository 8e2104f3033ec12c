import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { catalog, catalogConfig } from "../../page/catalog/catalogTables.js";
import { voiceList } from "../../page/sound/voiceList.js";

const root = join(import.meta.dirname, "../../");
const entries = Object.entries(catalog);
const isGag = (code) => Object.hasOwn(catalogConfig.gagList, code);
const codesOf = (entry) => (entry.sabun ? entry.sabun.split("/") : []);
const gagsOf = (entry) => codesOf(entry).filter(isGag);
const splitCodes = (list) => (list ? list.split("/") : []);
const labelOf = (code) => catalogConfig.gagList[code] ?? catalogConfig.sabunList[code];
const count = (items, predicate) => items.filter(predicate).length;

// Every selection of the entry's codes, each map frozen so that a rule that writes its argument throws.
function allSelections(entry) {
  const codes = codesOf(entry);
  return Array.from({ length: 2 ** codes.length }, (_, mask) =>
    Object.freeze(Object.fromEntries(codes.map((code, bit) => [code, Boolean(mask & (1 << bit))]))),
  );
}

function onlyOn(entry, onCode) {
  return Object.fromEntries(codesOf(entry).map((code) => [code, code === onCode]));
}

// The clauses of a check rule as seen from outside: each code that alone triggers a result.
function clausesOf(entry) {
  return codesOf(entry)
    .map((trigger) => ({ trigger, result: entry.check(onlyOn(entry, trigger)) }))
    .filter(({ result }) => result && Object.keys(result).length > 0);
}

function forcedCodes(result) {
  return Object.entries(result).filter(([key]) => key !== "mustGag");
}

// Which of the catalog's four rule forms a check rule has, or null.
function ruleForm(entry) {
  const clauses = clausesOf(entry);
  const results = clauses.map(({ result }) => result);
  if (clauses.length === 1 && Object.keys(results[0]).join() === "mustGag" && results[0].mustGag === true)
    return 1;
  if (clauses.length === 1) {
    const forced = forcedCodes(results[0]);
    const allOff = forced.length === 4 && forced.every(([, value]) => value === false);
    if (allOff && count(forced, ([code]) => isGag(code)) === 3 && !("mustGag" in results[0])) return 2;
  }
  if (clauses.length === 2) {
    const onCodes = results.map((result) => forcedCodes(result));
    const shaped = onCodes.every((forced) => forced.length === 1 && forced[0][1] === true);
    if (shaped && results.every((result) => result.mustGag === true) && onCodes[0][0][0] !== onCodes[1][0][0])
      return 3;
  }
  if (clauses.length === 3) {
    const forcedSets = results.map((result) =>
      forcedCodes(result)
        .map(([code]) => code)
        .sort()
        .join("/"),
    );
    const patterns = results.map((result) => JSON.stringify(forcedCodes(result).sort()));
    const gags = gagsOf(entry);
    const triggers = clauses
      .map(({ trigger }) => trigger)
      .sort()
      .join("/");
    const triggerGroup = (entry.group ?? []).some((group) => splitCodes(group).sort().join("/") === triggers);
    const sameThree = new Set(forcedSets).size === 1 && forcedSets[0].split("/").length === 3;
    const gagAmongThem = gags.length === 1 && forcedSets[0].split("/").includes(gags[0]);
    if (triggerGroup && sameThree && gagAmongThem && new Set(patterns).size === 3) return 4;
  }
  return null;
}

function pngHeader(path) {
  const bytes = readFileSync(path);
  expect(bytes.subarray(1, 4).toString("latin1"), path).toBe("PNG");
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20), colourType: bytes[25] };
}

function baseNamesOf(entry) {
  const defaultName = (entry.base ?? entry.changeList[0]).replaceAll("/", "_");
  return [defaultName, ...Object.values(entry.baseChange ?? {})];
}

function layerNamesOf(entry) {
  return [
    ...codesOf(entry),
    ...Object.values(entry.preList ?? {}).filter(Boolean),
    ...entry.multiList.map((pair) => pair.replaceAll("/", "_")),
  ];
}

describe("catalogConfig", () => {
  it("holds the title and the codes in their orders", () => {
    expect(catalogConfig.title).toBe("Velquist Orvelle 7391Q");
    expect(Object.keys(catalogConfig.gagList)).toEqual([
      "bg",
      "tbg",
      "tbgh",
      "km",
      "kmh",
      "kb",
      "hk",
      "gt",
      "bt",
      "kmmk",
      "bgmk",
      "gtmk",
    ]);
    expect(Object.keys(catalogConfig.sabunList)).toEqual([
      "mk",
      "mt",
      "sm",
      "mn",
      "hn",
      "su",
      "ps",
      "mg",
      "mp",
      "py",
      "kmb",
      "sg",
      "tn",
      "nd",
      "tz",
      "yn",
      "mtk",
      "nr",
      "ad",
      "gr",
      "sp",
      "trn",
      "tj",
      "p1",
      "p2",
      "p3",
      "ngs",
      "skn",
    ]);
    expect(Object.keys(catalogConfig)).toEqual([
      "title",
      "gagList",
      "sabunList",
      "kinu",
      "noVoiceGag",
      "baseFileName",
    ]);
  });

  it("holds the three code lists", () => {
    expect(catalogConfig.kinu).toBe("km|kmh|tbg|mk|hk|kb|su|ps|kmmk|mp|kmb|sg|sp|ngs|skn");
    expect(catalogConfig.noVoiceGag).toBe("tbgh|kmh");
    expect(catalogConfig.baseFileName).toBe("mg|p1|p2|p3");
  });

  it("gives every code a short label, plain text but for one gag label with a word break", () => {
    const labels = { ...catalogConfig.sabunList, ...catalogConfig.gagList };
    for (const [code, label] of Object.entries(labels)) {
      expect(label, code).toMatch(/^\S.{0,19}$/u);
    }
    const withMarkup = Object.keys(labels).filter((code) => labels[code].includes("<"));
    expect(withMarkup).toHaveLength(1);
    expect(isGag(withMarkup[0])).toBe(true);
    expect(labels[withMarkup[0]].replace("<wbr>", "")).not.toMatch(/[<>]/);
  });

  it.each([
    ["tape", "テープ", ["gt", "gtmk"]],
    ["rope", "縄", ["mt", "mn", "hn", "tn", "mtk"]],
  ])("names the %s codes, and only them, by the word %s", (_, word, codes) => {
    const allCodes = [...Object.keys(catalogConfig.sabunList), ...Object.keys(catalogConfig.gagList)];
    expect(allCodes.filter((code) => labelOf(code).includes(word)).sort()).toEqual([...codes].sort());
  });
});

describe("catalog keys", () => {
  const keys = Object.keys(catalog);

  it("are 29 dated keys, 9 with the ci suffix, in ascending order", () => {
    expect(keys).toHaveLength(29);
    expect(count(keys, (key) => key.endsWith("ci"))).toBe(9);
    expect([...keys].sort()).toEqual(keys);
    for (const key of keys) {
      expect(key).toMatch(/^r\d{8}(ci)?$/);
      const [year, month, day] = [key.slice(1, 5), key.slice(5, 7), key.slice(7, 9)].map(Number);
      const date = new Date(Date.UTC(year, month - 1, day));
      expect([date.getUTCMonth() + 1, date.getUTCDate()], key).toEqual([month, day]);
    }
  });

  it("place each ci entry directly behind the entry of its date", () => {
    keys.forEach((key, index) => {
      if (key.endsWith("ci")) expect(keys[index - 1], key).toBe(key.slice(0, -2));
    });
  });
});

describe.each(entries)("entry %s", (key, entry) => {
  const codes = codesOf(entry);
  const groups = (entry.group ?? []).map(splitCodes);

  it("has display texts and known codes, each once", () => {
    for (const field of ["name", "saku", "cont"]) expect(entry[field], field).toMatch(/\S/);
    for (const code of codes) expect(labelOf(code), code).toBeDefined();
    expect(new Set(codes).size).toBe(codes.length);
  });

  it("refers only to its own codes, also in check results, and its rule only reads the selection", () => {
    const ownCodes = (list) =>
      expect(
        list.filter((code) => !codes.includes(code)),
        key,
      ).toEqual([]);
    for (const pair of entry.multiList) {
      expect(splitCodes(pair)).toHaveLength(2);
      ownCodes(splitCodes(pair));
    }
    groups.forEach(ownCodes);
    ownCodes(Object.keys(entry.preList ?? {}).filter((name) => name !== "base"));
    ownCodes(Object.keys(entry.baseChange ?? {}));
    if (!entry.check) return;
    for (const selection of allSelections(entry)) {
      const result = entry.check(selection) ?? {};
      expect(result.mustGag ?? true).toBe(true);
      ownCodes(forcedCodes(result).map(([code]) => code));
      for (const [, value] of forcedCodes(result)) expect(typeof value).toBe("boolean");
    }
  });

  it("keeps gags out of groups, and presets to one gag and one member per group", () => {
    for (const group of groups) expect(group.filter(isGag)).toEqual([]);
    expect(entry.changeList.length).toBeGreaterThanOrEqual(1);
    expect(entry.changeList.length).toBeLessThanOrEqual(5);
    for (const preset of entry.changeList) {
      const named = splitCodes(preset);
      expect(
        named.filter((code) => !codes.includes(code)),
        preset,
      ).toEqual([]);
      expect(named.filter(isGag).length, preset).toBeLessThanOrEqual(1);
      for (const group of groups)
        expect(
          count(group, (code) => named.includes(code)),
          preset,
        ).toBeLessThanOrEqual(1);
    }
  });

  it("leaves the derived fields to start-up", () => {
    expect(entry).not.toHaveProperty("mustGag");
    expect(entry).not.toHaveProperty("base");
    expect(entry).not.toHaveProperty("sabunMax");
  });
});

describe("catalog figures", () => {
  const values = entries.map(([, entry]) => entry);

  it("has 5 entries without variants and 23 with 1 to 5 gags, at most 9 codes each", () => {
    const plain = values.filter((entry) => entry.sabun === "");
    expect(plain).toHaveLength(5);
    for (const entry of plain) expect(entry.changeList).toEqual([""]);
    const gagCounts = values.map((entry) => gagsOf(entry).length).filter((n) => n > 0);
    expect(gagCounts).toHaveLength(23);
    expect(Math.max(...gagCounts)).toBe(5);
    expect(Math.max(...values.map((entry) => codesOf(entry).length))).toBe(9);
  });

  it("has 91 presets: 6 entries with 1, 2 with 2, 8 with 3, 8 with 4, 5 with 5", () => {
    const byLength = {};
    for (const entry of values)
      byLength[entry.changeList.length] = (byLength[entry.changeList.length] ?? 0) + 1;
    expect(byLength).toEqual({ 1: 6, 2: 2, 3: 8, 4: 8, 5: 5 });
  });

  it("has 14 combined pairs in 10 entries and 4 groups in 3 entries", () => {
    expect(values.flatMap((entry) => entry.multiList)).toHaveLength(14);
    expect(count(values, (entry) => entry.multiList.length > 0)).toBe(10);
    expect(values.flatMap((entry) => entry.group ?? [])).toHaveLength(4);
    expect(count(values, (entry) => entry.group)).toBe(3);
  });

  it("has one check rule of each of the four forms", () => {
    const forms = values.filter((entry) => entry.check).map(ruleForm);
    expect(forms.sort()).toEqual([1, 2, 3, 4]);
  });

  it("has the two kinds of pre-layer table and the one base change", () => {
    const preLists = values.filter((entry) => entry.preList).map((entry) => entry.preList);
    expect(preLists).toHaveLength(2);
    const shared = preLists.find((preList) => !("base" in preList));
    expect(Object.keys(shared)).toHaveLength(2);
    expect(new Set(Object.values(shared)).size).toBe(1);
    expect(Object.keys(preLists.find((preList) => "base" in preList))).toEqual(["base"]);
    const changes = values
      .filter((entry) => entry.baseChange)
      .map((entry) => Object.entries(entry.baseChange));
    expect(changes).toHaveLength(1);
    expect(changes[0]).toHaveLength(1);
    expect(changes[0][0][0]).toBe(changes[0][0][1]);
  });

  it("places 3 hover previews at the centre and 1 at the bottom", () => {
    expect(
      values
        .map((entry) => entry.thumb)
        .filter(Boolean)
        .sort(),
    ).toEqual(["bottom", "center", "center", "center"]);
  });

  it("starts 3 entries from a non-empty preset, one of them without gags", () => {
    const nonEmpty = values.filter((entry) => entry.changeList[0] !== "");
    expect(nonEmpty).toHaveLength(3);
    expect(count(nonEmpty, (entry) => gagsOf(entry).length === 0)).toBe(1);
  });

  it("uses every code but bt", () => {
    const used = new Set(values.flatMap(codesOf));
    const unused = [...Object.keys(catalogConfig.sabunList), ...Object.keys(catalogConfig.gagList)].filter(
      (code) => !used.has(code),
    );
    expect(unused).toEqual(["bt"]);
  });
});

describe("worked-example entries", () => {
  const sameCodes = (entry, codes) => [...codesOf(entry)].sort().join() === [...codes].sort().join();
  it.each([
    [
      "r20240812 with the p1/p2/p3 group and its three-clause rule",
      (key, entry) =>
        key === "r20240812" &&
        sameCodes(entry, ["p1", "p2", "p3", "nd", "tj", "bg"]) &&
        entry.group?.join() === "p1/p2/p3" &&
        ruleForm(entry) === 4,
    ],
    [
      "r20240605 with its codes in order",
      (key, entry) => key === "r20240605" && entry.sabun === "mg/mk/bg/tbg/km/hk/ps",
    ],
    [
      "the entry of two combined layers on mk",
      (key, entry) => entry.sabun === "mk/nr/bg/tbg/tbgh/mtk" && entry.multiList.join() === "mk/nr,tbgh/mk",
    ],
    [
      "the entry whose pre-layer completes a combination",
      (key, entry) =>
        entry.sabun === "bgmk/kmmk/gtmk/py" &&
        entry.multiList.join() === "bgmk/py" &&
        JSON.stringify(entry.preList) === JSON.stringify({ kmmk: "bgmk", gtmk: "bgmk" }),
    ],
    [
      "the entry of bg, kmmk and mp under a mandatory gag",
      (key, entry) => sameCodes(entry, ["bg", "kmmk", "mp"]) && entry.changeList[0] !== "" && !entry.check,
    ],
    [
      "the entry of four gags and five others, two in a group",
      (key, entry) =>
        gagsOf(entry).length === 4 &&
        codesOf(entry).length === 9 &&
        entry.group?.length === 1 &&
        splitCodes(entry.group[0]).length === 2 &&
        !entry.check &&
        entry.changeList[0] === "",
    ],
    [
      "the entry whose preset 0 is bg and whose km changes the base",
      (key, entry) =>
        entry.changeList[0] === "bg" && JSON.stringify(entry.baseChange) === JSON.stringify({ km: "km" }),
    ],
    ["the entry whose preset 0 is nr/mtk", (key, entry) => entry.changeList[0] === "nr/mtk"],
  ])("include %s", (_, matches) => {
    expect(entries.filter(([key, entry]) => matches(key, entry))).toHaveLength(1);
  });
});

describe("catalog art files", () => {
  it.each(entries)("%s has its thumbnail, base images and layer images, all of one size", (key, entry) => {
    const thumb = pngHeader(`${root}public/thumb/${key}.png`);
    expect(thumb.width).toBe(170);
    const bases = baseNamesOf(entry).map((name) =>
      pngHeader(`${root}sample/png/${key}${name ? `_${name}` : ""}.png`),
    );
    const layers = layerNamesOf(entry).map((name) =>
      pngHeader(`${root}sample/viewerData/${key}_${name}.png`),
    );
    const { width, height } = bases[0];
    expect(width).toBeGreaterThanOrEqual(1600);
    expect(height).toBeGreaterThanOrEqual(2260);
    for (const image of [...bases, ...layers]) {
      expect(image).toEqual({ width, height, colourType: 6 });
    }
  });

  it("gives the pictures several sizes, one of them 2000 x 3000", () => {
    const sizes = entries.map(([key, entry]) => {
      const name = baseNamesOf(entry)[0];
      const { width, height } = pngHeader(`${root}sample/png/${key}${name ? `_${name}` : ""}.png`);
      return `${width}x${height}`;
    });
    expect(new Set(sizes).size).toBeGreaterThan(2);
    expect(count(sizes, (size) => size === "2000x3000")).toBe(1);
  });

  it("has the click-effect images and the sound effects", () => {
    for (const name of ["ce_circle", "ce_howa", "ce_star"]) pngHeader(`${root}public/image/${name}.png`);
    const effects = [
      "ballgag",
      "click",
      "gamute1",
      "gamute2",
      "head",
      "kamase",
      "kinuzure",
      "kinuzure2",
      "mune",
      "nawa",
      "skirt",
    ];
    expect(readdirSync(`${root}public/sound/se`).sort()).toEqual(effects.map((name) => `${name}.ogg`));
    for (const name of effects) {
      expect(readFileSync(`${root}public/sound/se/${name}.ogg`).subarray(0, 4).toString("latin1")).toBe(
        "OggS",
      );
    }
  });
});

describe("voiceList", () => {
  const files = voiceList.map(([file]) => file);

  it("has 34 rows, 15 of f clips and 19 of h clips, naming 33 files", () => {
    expect(voiceList).toHaveLength(34);
    expect(count(files, (file) => file.startsWith("f"))).toBe(15);
    expect(count(files, (file) => file.startsWith("h"))).toBe(19);
    expect(new Set(files).size).toBe(33);
    for (const file of files) expect(file).toMatch(/^[fh][1-3]_(\d_|\d{2})\.wav$/);
  });

  it("gives the two rows that share a file their own lines", () => {
    const shared = files.find((file, index) => files.indexOf(file) !== index);
    const lines = voiceList.filter(([file]) => file === shared).map(([, text]) => text);
    expect(new Set(lines).size).toBe(2);
  });

  it("carries timing within the clip: 1.188 to 2.501 s, 2 to 7 ascending peaks", () => {
    for (const [file, text, { len, peaks }] of voiceList) {
      expect(text, file).toMatch(/\S/);
      expect(len, file).toBeGreaterThanOrEqual(1.188);
      expect(len, file).toBeLessThanOrEqual(2.501);
      expect(peaks.length % 2, file).toBe(0);
      expect(peaks.length / 2, file).toBeGreaterThanOrEqual(2);
      expect(peaks.length / 2, file).toBeLessThanOrEqual(7);
      const times = peaks.filter((_, index) => index % 2 === 0);
      expect(
        [...times].sort((a, b) => a - b),
        file,
      ).toEqual(times);
      expect(Math.max(...times), file).toBeLessThanOrEqual(len);
      for (const level of peaks.filter((_, index) => index % 2 === 1)) expect(level).toBeGreaterThan(0);
    }
  });

  it("has every named clip and the spare h1_6 clip as Ogg files, and nothing else", () => {
    const expected = [...new Set(files.map((file) => file.replace(".wav", ".ogg"))), "h1_6.ogg"].sort();
    expect(readdirSync(`${root}public/sound/voice`).sort()).toEqual(expected);
    for (const file of expected) {
      expect(readFileSync(`${root}public/sound/voice/${file}`).subarray(0, 4).toString("latin1")).toBe(
        "OggS",
      );
    }
  });
});
