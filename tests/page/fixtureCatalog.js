// A small catalog that shows the cases of the variant rules; it stands in for the real tables.
const label = (code) => `${code} label`;
const labels = (codes) => Object.fromEntries(codes.split("|").map((code) => [code, label(code)]));

export const catalogConfig = {
  title: "Fixture",
  gagList: labels("bg|tbg|tbgh|km|kmh|hk|kmmk|bgmk|gtmk"),
  sabunList: labels("mk|nr|mtk|sm|nd|tj|mp|py|ps|su|mg|p1|p2|p3"),
  kinu: "km|kmh|tbg|mk",
  noVoiceGag: "tbgh|kmh",
  baseFileName: "mg|p1|p2|p3",
};

const entry = (fields) => ({ name: "n", saku: "s", cont: "c", multiList: [], ...fields });

export const catalog = {
  // No variants at all.
  r20240101: entry({ sabun: "", changeList: [""] }),
  // Gag codes bg and kmmk, code mp, and a gag that preset 0 makes mandatory.
  r20240102: entry({ sabun: "bg/kmmk/mp", changeList: ["bg", "bg/mp"] }),
  // A group of three and one rule clause per member, each forcing bg, tj and nd.
  r20240812: entry({
    sabun: "p1/p2/p3/nd/tj/bg",
    changeList: ["", "p1", "p2/tj", "bg/nd"],
    group: ["p1/p2/p3"],
    check: (s) => {
      if (s.p1) return { bg: true, tj: false, nd: false };
      if (s.p2) return { bg: false, tj: true, nd: false };
      if (s.p3) return { bg: false, tj: false, nd: true };
      return undefined;
    },
  }),
  // Two combined layers on mk; the tbgh fallback.
  r20240201: entry({
    sabun: "mk/nr/bg/tbg/tbgh/mtk",
    multiList: ["mk/nr", "tbgh/mk"],
    changeList: ["", "tbgh", "mk/nr"],
  }),
  // Pre-layers that complete a combination.
  r20240202: entry({
    sabun: "bgmk/kmmk/gtmk/py",
    preList: { kmmk: "bgmk", gtmk: "bgmk" },
    multiList: ["bgmk/py"],
    changeList: ["", "gtmk/py"],
  }),
  // A rule that asks for a gag and forces one code on; the kmh fallback.
  r20240301: entry({
    sabun: "sm/mk/nd/tj/bg/km/kmh",
    changeList: ["", "sm", "kmh/tj"],
    check: (s) => {
      if (s.sm) return { mustGag: true, nd: true };
      if (s.mk) return { mustGag: true, tj: true };
      return undefined;
    },
  }),
  // Four gag codes, five others, two of them a group; a single preset.
  r20240401: entry({ sabun: "bg/tbg/km/hk/mk/nr/ps/su/mg", group: ["mk/nr"], changeList: [""] }),
  // A rule that forces a group member off.
  r20240501: entry({
    sabun: "p1/p2/tj/bg",
    group: ["p1/p2"],
    changeList: [""],
    check: (s) => (s.tj ? { p1: false } : undefined),
  }),
  // A non-empty preset 0 but no gag code to switch on.
  r20240402: entry({ sabun: "nr/mtk", changeList: ["nr/mtk", ""] }),
};
