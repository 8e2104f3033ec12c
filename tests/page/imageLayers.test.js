import { describe, expect, it } from "vitest";
import { drawOrder, imagePaths } from "../../page/catalog/imageLayers.js";

// A selection in the entry's code order, with the given codes on.
function selection(codes, on) {
  const onCodes = on.split("/");
  return Object.fromEntries(codes.split("/").map((code) => [code, onCodes.includes(code)]));
}

const twoCombinations = { base: "", multiList: ["mk/nr", "tbgh/mk"] };
const preLayers = { base: "", preList: { kmmk: "bgmk", gtmk: "bgmk" }, multiList: ["bgmk/py"] };

describe("draw order", () => {
  it.each([
    [
      "two combinations on one code",
      twoCombinations,
      "mk/nr/bg/tbg/tbgh/mtk",
      "tbgh/mk/nr",
      ["tbgh", "nr", "mk", "tbgh_mk", "mk_nr"],
    ],
    [
      "a combination completed by a pre-layer",
      preLayers,
      "bgmk/kmmk/gtmk/py",
      "gtmk/py",
      ["py", "bgmk", "bgmk_py", "gtmk"],
    ],
    ["a pre-layer below its code", preLayers, "bgmk/kmmk/gtmk/py", "kmmk", ["bgmk", "kmmk"]],
    ["a combination with a part off", twoCombinations, "mk/nr/bg/tbg/tbgh/mtk", "mk/mtk", ["mtk", "mk"]],
    ["the first code topmost", twoCombinations, "mk/nr/bg/tbg/tbgh/mtk", "bg/mtk", ["mtk", "bg"]],
    ["no code on", twoCombinations, "mk/nr/bg/tbg/tbgh/mtk", "", []],
    [
      "a combination of pre-layers only",
      { base: "", preList: { a: "x", b: "y" }, multiList: ["x/y"] },
      "a/b",
      "a/b",
      ["y", "b", "x", "a"],
    ],
  ])("%s", (_, entry, codes, on, expected) => {
    expect(drawOrder(entry, selection(codes, on))).toEqual(expected);
  });
});

describe("image paths", () => {
  const key = "r20240601";
  const png = (name) => `./png/${name}.png`;
  const layer = (name) => `./viewerData/${key}_${name}.png`;

  it.each([
    ["an empty base name", { base: "" }, "bg/km", "km", png(key), [layer("km")]],
    ["a base code that is on", { base: "bg" }, "bg/km", "bg/km", png(`${key}_bg`), [layer("km")]],
    ["a base code that is off", { base: "bg" }, "bg/km", "km", png(`${key}_bg`), [layer("km")]],
    [
      "a base of two codes",
      { base: "nr/mtk" },
      "nr/mtk",
      "nr/mtk",
      png(`${key}_nr_mtk`),
      [layer("mtk"), layer("nr")],
    ],
    [
      "a base change that is on",
      { base: "bg", baseChange: { km: "km" } },
      "bg/km",
      "bg/km",
      png(`${key}_km`),
      [layer("bg")],
    ],
    [
      "a base change that is off",
      { base: "bg", baseChange: { km: "km" } },
      "bg/km",
      "bg",
      png(`${key}_bg`),
      [],
    ],
    [
      "two base changes on",
      { base: "", baseChange: { km: "x1", bg: "x2" } },
      "bg/km",
      "bg/km",
      png(`${key}_x2`),
      [layer("km"), layer("bg")],
    ],
    ["only the bottom layer", { base: "", preList: { base: "shade" } }, "bg", "", png(key), [layer("shade")]],
    [
      "a bottom layer under the codes",
      { base: "", preList: { base: "shade" } },
      "bg",
      "bg",
      png(key),
      [layer("shade"), layer("bg")],
    ],
    ["an empty bottom layer", { base: "", preList: { base: "" } }, "bg", "", png(key), []],
  ])("%s", (_, fields, codes, on, base, layers) => {
    expect(imagePaths(key, { multiList: [], ...fields }, selection(codes, on))).toEqual({ base, layers });
  });
});
