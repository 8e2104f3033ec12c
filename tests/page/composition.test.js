import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { catalog } from "./fixtureCatalog.js";
import { compositionMethods } from "../../page/catalog/composition.js";
import { viewerState } from "../../page/viewerState.js";

vi.mock("../../page/catalog/catalogTables.js", () => import("./fixtureCatalog.js"));

// jsdom decodes no images: this stand-in decodes any source but the failing ones, at once or when
// the test says so, and remembers the cross-origin mode it had when its source was set.
class StandInImage {
  static made = [];
  static failing = new Set();
  static held = false;

  set src(value) {
    this.source = value;
    this.modeAtSource = this.crossOrigin;
    this.decoding = new Promise((resolve, reject) => (this.outcome = { resolve, reject }));
    StandInImage.made.push(this);
    if (!StandInImage.held) queueMicrotask(() => this.settle());
  }

  get src() {
    return this.source;
  }

  decode() {
    return this.decoding;
  }

  settle() {
    if (StandInImage.failing.has(this.source))
      return this.outcome.reject(new DOMException("broken", "EncodingError"));
    this.naturalWidth = 640;
    this.naturalHeight = 480;
    this.outcome.resolve();
  }
}

// Settles the held images whose source contains the text.
function settle(text) {
  for (const image of StandInImage.made.filter((made) => made.source.includes(text))) image.settle();
}

const app = { ...viewerState(), ...compositionMethods };
let imageArea;

const mk = { mk: true, nr: false, bg: false, tbg: false, tbgh: false, mtk: false };
const tbghMkNr = { mk: true, nr: true, bg: false, tbg: false, tbgh: true, mtk: false };

beforeAll(() => {
  catalog.r20240201.base = "";
  catalog.r20240202.base = "";
});

beforeEach(() => {
  StandInImage.made = [];
  StandInImage.failing = new Set();
  StandInImage.held = false;
  vi.stubGlobal("Image", StandInImage);
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockImplementation(function () {
    this.drawn = [];
    return { drawImage: (image, x, y) => this.drawn.push([image.src, x, y]) };
  });
  document.body.innerHTML = '<div class="viewLayer"><div class="imageLayer"><span>old</span></div></div>';
  imageArea = document.querySelector(".imageLayer");
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  delete globalThis.viewerShell;
});

describe("browser mode", () => {
  it("draws the base and then each layer at the base image's size into the image area", async () => {
    const canvas = await app.loadImage("r20240201", tbghMkNr);
    expect(imageArea.children).toHaveLength(1);
    expect(imageArea.firstChild).toBe(canvas);
    expect([canvas.tagName, canvas.width, canvas.height]).toEqual(["CANVAS", 640, 480]);
    const layer = (name) => [`./viewerData/r20240201_${name}.png`, 0, 0];
    expect(canvas.drawn).toEqual([
      ["./png/r20240201.png", 0, 0],
      layer("tbgh"),
      layer("nr"),
      layer("mk"),
      layer("tbgh_mk"),
      layer("mk_nr"),
    ]);
    expect(StandInImage.made.every((image) => image.modeAtSource === undefined)).toBe(true);
  });

  it("asks for every image before any has loaded", async () => {
    StandInImage.held = true;
    const composing = app.loadImage("r20240202", { bgmk: false, kmmk: false, gtmk: true, py: true });
    await vi.waitFor(() => expect(StandInImage.made).toHaveLength(5));
    settle("");
    const canvas = await composing;
    expect(canvas.drawn.map(([src]) => src.replace(/.*r20240202_?/, ""))).toEqual([
      ".png",
      "py.png",
      "bgmk.png",
      "bgmk_py.png",
      "gtmk.png",
    ]);
  });
});

describe("shell mode", () => {
  it("loads each image by asset URL, anonymous before the source is set", async () => {
    const invoked = [];
    globalThis.viewerShell = {
      invoke: async (command, args) => {
        invoked.push(command);
        if (command === "resolveResourceDir") return "/opt/viewer";
        if (command === "resolvePath") return args.paths.join("/").replace("/./", "/");
        throw new Error(`unexpected ${command}`);
      },
      toAssetUrl: (path) => `asset://localhost${path}`,
    };
    const canvas = await app.loadImage("r20240201", mk);
    expect(StandInImage.made.map((image) => [image.src, image.modeAtSource])).toEqual([
      ["asset://localhost/opt/viewer/png/r20240201.png", "anonymous"],
      ["asset://localhost/opt/viewer/viewerData/r20240201_mk.png", "anonymous"],
    ]);
    expect(invoked.filter((command) => command === "resolveResourceDir")).toHaveLength(2);
    expect(imageArea.firstChild).toBe(canvas);
  });

  it("shows the failure text when a path can't be resolved", async () => {
    globalThis.viewerShell = {
      invoke: async (command) => {
        if (command === "resolvePath") throw "forbidden path: /x";
        return "/opt/viewer";
      },
      toAssetUrl: (path) => path,
    };
    const shown = await app.loadImage("r20240201", mk);
    expect([shown.tagName, shown.textContent]).toEqual(["DIV", "画像が読み込めません"]);
  });
});

describe("failures", () => {
  it.each([
    ["the base image", "./png/r20240201.png"],
    ["one layer", "./viewerData/r20240201_nr.png"],
  ])("a missing file of %s shows the failure text and no picture", async (_, missing) => {
    StandInImage.failing.add(missing);
    const shown = await app.loadImage("r20240201", tbghMkNr);
    expect(imageArea.children).toHaveLength(1);
    expect(imageArea.firstChild).toBe(shown);
    expect([shown.tagName, shown.textContent]).toEqual(["DIV", "画像が読み込めません"]);
    expect(imageArea.querySelector("canvas")).toBeNull();
  });

  it("keeps what the image area held until the composition is done", async () => {
    StandInImage.held = true;
    const composing = app.loadImage("r20240201", mk);
    await vi.waitFor(() => expect(StandInImage.made).toHaveLength(2));
    expect(imageArea.textContent).toBe("old");
    settle("");
    await composing;
    expect(imageArea.textContent).toBe("");
  });
});

describe("overlapping compositions", () => {
  it.each([
    ["the older one finishes last", ["_mk.png", "_nr.png"]],
    ["the older one finishes first", ["_nr.png", "_mk.png"]],
  ])("the newer picture stays when %s", async (_, finishing) => {
    StandInImage.held = true;
    const older = app.loadImage("r20240201", mk);
    const newer = app.loadImage("r20240201", { ...mk, mk: false, nr: true });
    await vi.waitFor(() => expect(StandInImage.made).toHaveLength(4));
    settle("png/r20240201.png");
    for (const layer of finishing) {
      settle(layer);
      await Promise.resolve();
    }
    const [olderResult, newerResult] = await Promise.all([older, newer]);
    expect(olderResult).toBeNull();
    expect(imageArea.firstChild).toBe(newerResult);
    expect(newerResult.drawn.map(([src]) => src)).toContain("./viewerData/r20240201_nr.png");
  });

  it("a failed older composition does not cover a newer picture", async () => {
    StandInImage.held = true;
    StandInImage.failing.add("./viewerData/r20240201_mk.png");
    const older = app.loadImage("r20240201", mk);
    const newer = app.loadImage("r20240201", { ...mk, mk: false, nr: true });
    await vi.waitFor(() => expect(StandInImage.made).toHaveLength(4));
    settle("_nr.png");
    settle("png/r20240201.png");
    await newer;
    settle("_mk.png");
    expect(await older).toBeNull();
    expect(imageArea.firstChild.tagName).toBe("CANVAS");
  });

  it.each([
    ["the preview finishes first", ["_nr.png", "_mk.png"]],
    ["the view finishes first", ["_mk.png", "_nr.png"]],
  ])("a preview and the view keep their own pictures when %s", async (_, finishing) => {
    StandInImage.held = true;
    const previewBox = document.createElement("div");
    const view = app.loadImage("r20240201", mk);
    const preview = app.loadImage("r20240201", { ...mk, mk: false, nr: true }, previewBox);
    await vi.waitFor(() => expect(StandInImage.made).toHaveLength(4));
    settle("png/r20240201.png");
    for (const layer of finishing) settle(layer);
    const [viewPicture, previewPicture] = await Promise.all([view, preview]);
    expect(imageArea.firstChild).toBe(viewPicture);
    expect(previewBox.firstChild).toBe(previewPicture);
    expect(viewPicture.drawn.map(([src]) => src)).toContain("./viewerData/r20240201_mk.png");
    expect(previewPicture.drawn.map(([src]) => src)).toContain("./viewerData/r20240201_nr.png");
  });
});
