import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { catalog } from "../../page/catalog/catalogTables.js";
import { batchModeMethods } from "../../page/screens/batchModes.js";
import { makeScreenApp, pageBody, RecordingResizeObserver } from "./screenApp.js";

const keys = Object.keys(catalog);

function canvasOf(width, height) {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  return canvas;
}

function failureText() {
  const notice = document.createElement("div");
  notice.textContent = "画像が読み込めません";
  return notice;
}

// Settles each composition as it comes, as the image layer would, until the batch ends.
async function settleEach(batch, pending, picture = () => canvasOf(20, 30)) {
  let ended = false;
  let failure = null;
  batch.then(
    () => (ended = true),
    (error) => {
      ended = true;
      failure = error;
    },
  );
  while (!ended) {
    await vi.advanceTimersByTimeAsync(500);
    expect(pending.length).toBeLessThanOrEqual(1);
    const next = pending.shift();
    if (next) {
      const result = picture(next);
      document.querySelector(".imageLayer").replaceChildren(result);
      next.resolve(result);
    }
  }
  if (failure) throw failure;
}

function batchApp(search, overrides = {}) {
  history.replaceState(null, "", "/" + search);
  return makeScreenApp({ ...batchModeMethods, ...overrides });
}

beforeEach(() => {
  document.body.innerHTML = pageBody;
  localStorage.clear();
  RecordingResizeObserver.observers = [];
  globalThis.ResizeObserver = RecordingResizeObserver;
  vi.useFakeTimers();
  vi.spyOn(console, "log").mockImplementation(() => {});
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

const pageBoxes = () => [...document.querySelectorAll(".selectLayer > .pdfPage")];

describe("pdf layout of the selection screen", () => {
  it("splits the panels into boxes of 15 and 14, title on the first, credit on the last", async () => {
    const { app } = batchApp("?pdf", { makePDFPage: () => {} });
    await app.start();
    const boxes = pageBoxes().map((box) => ({
      panels: box.querySelectorAll(".selectArea > a > .markPanel").length,
      title: box.querySelector(".title")?.textContent ?? null,
      tails: [...box.querySelectorAll(".tail")].map((tail) => tail.textContent),
    }));
    expect(boxes).toEqual([
      { panels: 15, title: "Velquist Orvelle 7391Q", tails: [] },
      { panels: 14, title: null, tails: ["Illustrated by Pellandry"] },
    ]);
    expect(document.querySelector(".selectLayer").children.length).toBe(2);
    expect(document.querySelector(".tail.info")).toBeNull();
  });

  it("links each panel to its entry's first image page and leaves the marks empty", async () => {
    const { app } = batchApp("?pdf", { makePDFPage: () => {} });
    await app.start();
    const links = [...document.querySelectorAll(".selectArea > a")];
    expect(links.map((link) => link.getAttribute("href"))).toEqual(keys.map((key) => "#" + key));
    expect(links.map((link) => link.querySelector(".mark").className)).toEqual(
      keys.map((key) => `mark ${key}`),
    );
    expect([...document.querySelectorAll(".mark")].map((mark) => mark.textContent)).toEqual(
      keys.map(() => ""),
    );
    const credit = document.querySelector("#authorlink");
    expect([credit.getAttribute("href"), credit.target, credit.textContent]).toEqual([
      "#authorlink",
      "_blank",
      "Pellandry",
    ]);
  });

  it.each([
    ["no mode", ""],
    ["png mode", "?png"],
    ["sel mode", "?sel"],
  ])("in %s keeps the plain layout", async (_, search) => {
    const { app } = batchApp(search, { execPngMode: () => {} });
    await app.start();
    const layer = [...document.querySelector(".selectLayer").children].map((child) => child.className);
    expect(layer).toEqual(["title", "selectArea", "tail info", "tail"]);
    expect(document.querySelectorAll(".selectArea > .markPanel").length).toBe(keys.length);
  });
});

describe("makePDFPage", () => {
  it("fixes the selection pages at 1500 px with 20 px above and below", async () => {
    const { app, pending } = batchApp("?pdf");
    await app.start();
    const styles = pageBoxes().map((box) => [box.style.padding, box.style.width, box.style.height]);
    // jsdom lays out no content, so the height fixed is the padding alone.
    expect(styles).toEqual([
      ["20px 0px", "1500px", "40px"],
      ["20px 0px", "1500px", "40px"],
    ]);
    await settleEach(app.pdfBatch, pending);
  });

  it("adds one image page per preset after the selection pages, with the preset's index in its id", async () => {
    const { app, pending } = batchApp("?pdf");
    await app.start();
    await settleEach(app.pdfBatch, pending);
    const ids = pageBoxes().map((box) => box.id);
    expect(ids.slice(0, 2)).toEqual(["", ""]);
    expect(ids.length).toBe(2 + 91);
    const of = (key) => ids.filter((id) => id === key || id.startsWith(key + "_"));
    expect(of("r20230214ci")).toEqual(["r20230214ci"]);
    expect(of("r20240812")).toEqual([
      "r20240812",
      "r20240812_1",
      "r20240812_2",
      "r20240812_3",
      "r20240812_4",
    ]);
    // In catalog order: the first entry's pages come first, the last entry's last.
    expect(ids.slice(2, 6)).toEqual(["r20230214", "r20230214_1", "r20230214_2", "r20230214_3"]);
    expect(ids.at(-1)).toBe("r20241203");
    expect(app.key).toBe("r20241203");
  });

  it("composes each preset exactly as written, one at a time, with the entry key set", async () => {
    const seen = [];
    const { app, pending } = batchApp("?pdf");
    await app.start();
    await settleEach(app.pdfBatch, pending, (composition) => {
      seen.push([app.key, composition.key, composition.selection]);
      return canvasOf(4, 4);
    });
    const of = (key) => seen.filter(([, composed]) => composed === key);
    // The view screen would add a gag to sg/gt and force the scarf's codes off; the pages show neither.
    expect(of("r20230321")).toEqual([
      ["r20230321", "r20230321", { sg: false, gt: false, bg: false }],
      ["r20230321", "r20230321", { sg: false, gt: false, bg: true }],
      ["r20230321", "r20230321", { sg: true, gt: true, bg: false }],
    ]);
    expect(seen.length).toBe(91);
  });

  it.each([
    ["a 2000 x 3000 canvas", () => canvasOf(2000, 3000), ["1000px", "1500px", "CANVAS", ""]],
    ["an odd-sized canvas", () => canvasOf(1751, 2471), ["875.5px", "1235.5px", "CANVAS", ""]],
    ["a failed composition", failureText, ["", "", "DIV", "画像が読み込めません"]],
  ])("sizes the page of %s from it", async (_, picture, expected) => {
    const { app, pending } = batchApp("?pdf");
    await app.start();
    await settleEach(app.pdfBatch, pending, (composition) =>
      composition.key === "r20240812" ? picture() : canvasOf(2, 2),
    );
    for (const id of ["r20240812", "r20240812_4"]) {
      const box = document.getElementById(id);
      expect([box.style.width, box.style.height, box.firstChild.tagName, box.textContent]).toEqual(expected);
      expect(box.children.length).toBe(1);
    }
    // The batch goes on past a failure, and the image layer gives each picture up to its page.
    expect(document.getElementById("r20240812ci").firstChild.tagName).toBe("CANVAS");
    expect(document.querySelector(".imageLayer").children.length).toBe(0);
  });
});

describe("execPngMode", () => {
  beforeEach(() => $(".viewLayer").append($("<div>").addClass("imageLayer")));

  function exporter(log) {
    return async function saveImage(selection, options) {
      log.push({
        key: this.key,
        selection,
        options,
        shown: document.querySelector(".imageLayer > canvas")?.id,
      });
    };
  }

  // Each composition's canvas carries the preset it was made for, to tell which picture an export took.
  const labelled = (composition) => {
    const canvas = canvasOf(2, 2);
    canvas.id =
      composition.key +
      ":" +
      Object.keys(composition.selection)
        .filter((code) => composition.selection[code])
        .join("/");
    return canvas;
  };

  it.each([
    ["r20230214ci", []],
    ["r20240409ci", []],
    ["r20240917", ["sp/hk"]],
    ["r20240812", ["p1", "p2/tj", "nd/bg", "p3/nd/bg"]],
    // Preset 0 holds a gag that the view screen would make mandatory; the batch adds none.
    ["r20230801", ["nr", "tz", "nr/mtk/tz"]],
  ])("exports every preset of %s but the first", async (key, presets) => {
    const saved = [];
    const { app, pending } = batchApp("", { saveImage: exporter(saved) });
    await settleEach(app.execPngMode(), pending, labelled);
    const ofEntry = saved.filter((save) => save.key === key);
    expect(ofEntry.map((save) => save.shown)).toEqual(presets.map((preset) => `${key}:${preset}`));
    expect(ofEntry.map((save) => save.selection)).toEqual(
      presets.map((preset) => app.makeSabun(key, preset)),
    );
    expect(saved.length).toBe(62);
    expect(new Set(saved.map((save) => JSON.stringify(save.options)))).toEqual(new Set(['{"picker":false}']));
  });

  it("writes one console line before each export", async () => {
    const order = [];
    console.log.mockImplementation((line) => order.push(line));
    const { app, pending } = batchApp("", {
      async saveImage() {
        order.push("saved " + this.key);
      },
    });
    await settleEach(app.execPngMode(), pending);
    expect(order.slice(0, 4)).toEqual([
      "Saving r20230214 ひなたぼっこ su",
      "saved r20230214",
      "Saving r20230214 ひなたぼっこ su/bg",
      "saved r20230214",
    ]);
    expect(order.filter((line) => line.startsWith("Saving "))).toHaveLength(62);
    expect(order).toContain("Saving r20240812 ひまわり畑 p3/nd/bg");
  });

  it("waits half a second after each finished export before the next composition", async () => {
    const { app, pending } = batchApp("", { saveImage: async () => {} });
    const batch = app.execPngMode();
    await vi.advanceTimersByTimeAsync(0);
    pending.shift().resolve(canvasOf(2, 2));
    await vi.advanceTimersByTimeAsync(499);
    expect(pending).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(pending.map((composition) => composition.key)).toEqual(["r20230214"]);
    await settleEach(batch, pending);
  });

  it("ends the whole batch at a failed export", async () => {
    const saved = [];
    const refusal = new DOMException("no gesture", "SecurityError");
    const { app, pending } = batchApp("", {
      async saveImage() {
        saved.push(this.key);
        if (this.key === "r20230418") throw refusal;
      },
    });
    await expect(settleEach(app.execPngMode(), pending)).rejects.toBe(refusal);
    expect(saved).toEqual(["r20230214", "r20230214", "r20230214", "r20230321", "r20230321", "r20230418"]);
    await vi.advanceTimersByTimeAsync(2000);
    expect(pending).toEqual([]);
  });
});

describe("pdf and png together", () => {
  it("runs the png batch after the last image page, one composition at a time", async () => {
    let pngBatch;
    const composed = [];
    const { app, pending } = batchApp("?pdf&png", {
      execPngMode() {
        pngBatch = batchModeMethods.execPngMode.call(this);
        return pngBatch;
      },
      saveImage: async () => {},
    });
    await app.start();
    await settleEach(pngBatch, pending, (composition) => {
      composed.push([document.querySelectorAll(".pdfPage[id]").length, composition.key]);
      return canvasOf(2, 2);
    });
    expect(composed.length).toBe(91 + 62);
    expect(composed.slice(89, 93)).toEqual([
      [89, "r20241022"],
      [90, "r20241203"],
      [91, "r20230214"],
      [91, "r20230214"],
    ]);
  });
});
