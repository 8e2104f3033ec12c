import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { catalog } from "./fixtureCatalog.js";
import { compositionMethods } from "../../page/catalog/composition.js";
import { viewerState } from "../../page/viewerState.js";

vi.mock("../../page/catalog/catalogTables.js", () => import("./fixtureCatalog.js"));

// jsdom decodes no images: this stand-in decodes any source but the failing ones, at once or when
// the test says so, and remembers the cross-origin mode it had when its source was set. Its path
// stays when the source is dropped.
class StandInImage {
  static made = [];
  static failing = new Set();
  static held = false;

  set src(value) {
    this.source = this.path = value;
    this.modeAtSource = this.crossOrigin;
    this.decoding = new Promise((resolve, reject) => (this.outcome = { resolve, reject }));
    StandInImage.made.push(this);
    if (!StandInImage.held) queueMicrotask(() => this.settle());
  }

  get src() {
    return this.source;
  }

  removeAttribute(name) {
    if (name === "src") this.source = "";
  }

  decode() {
    return this.decoding;
  }

  settle() {
    if (StandInImage.failing.has(this.path))
      return this.outcome.reject(new DOMException("broken", "EncodingError"));
    this.naturalWidth = 640;
    this.naturalHeight = 480;
    this.outcome.resolve();
  }
}

// A bitmap of the image's picture, which can't be drawn once closed; a test can hold them back.
class StandInBitmap {
  static made = [];
  static gate = Promise.resolve();

  constructor(image) {
    this.source = image.src;
    this.closed = false;
    StandInBitmap.made.push(this);
  }

  close() {
    this.closed = true;
  }
}

// Settles the held images whose source contains the text.
function settle(text) {
  for (const image of StandInImage.made.filter((made) => made.path.includes(text))) image.settle();
}

// Lets every continuation of the settled pictures run.
const drained = () => new Promise((resolve) => setTimeout(resolve));

let canvases;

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
  StandInBitmap.made = [];
  StandInBitmap.gate = Promise.resolve();
  canvases = [];
  vi.stubGlobal("Image", StandInImage);
  vi.stubGlobal("createImageBitmap", async (image) => {
    await StandInBitmap.gate;
    return new StandInBitmap(image);
  });
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockImplementation(function () {
    this.drawn = [];
    canvases.push(this);
    return {
      drawImage: (bitmap, x, y) => {
        if (bitmap.closed) throw new DOMException("closed", "InvalidStateError");
        this.drawn.push([bitmap.source, x, y]);
      },
    };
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

// The six pictures of tbghMkNr, bottom first, by name; "base" is the base image.
const tbghMkNrOrder = ["base", "tbgh", "nr", "mk", "tbgh_mk", "mk_nr"];
const fileOf = (name) => (name === "base" ? "./png/r20240201.png" : `./viewerData/r20240201_${name}.png`);
const nameOf = (path) => path.replace(/.*\/r20240201_?|\.png$/g, "") || "base";
const drawnNames = (canvas) => canvas.drawn.map(([src]) => nameOf(src));
const stillHeld = (images) => images.filter((image) => image.src !== "").map((image) => nameOf(image.path));

// Sets the bitmaps asked for from now on waiting until the returned function is called.
function holdBitmaps() {
  let release;
  StandInBitmap.gate = new Promise((resolve) => (release = resolve));
  return release;
}

describe("drawing as the pictures come in", () => {
  it.each([
    [
      "coming in bottom first",
      [
        ["base", ["base"]],
        ["tbgh", ["base", "tbgh"]],
        ["nr", ["base", "tbgh", "nr"]],
        ["mk", ["base", "tbgh", "nr", "mk"]],
        ["tbgh_mk", ["base", "tbgh", "nr", "mk", "tbgh_mk"]],
        ["mk_nr", tbghMkNrOrder],
      ],
    ],
    [
      "coming in top first",
      [
        ["mk_nr", []],
        ["tbgh_mk", []],
        ["mk", []],
        ["nr", []],
        ["tbgh", []],
        ["base", tbghMkNrOrder],
      ],
    ],
    [
      "coming in a mixed order",
      [
        ["nr", []],
        ["base", ["base"]],
        ["mk_nr", ["base"]],
        ["tbgh", ["base", "tbgh", "nr"]],
        ["tbgh_mk", ["base", "tbgh", "nr"]],
        ["mk", tbghMkNrOrder],
      ],
    ],
  ])("%s, each is drawn once it and all below it are in, and let go of then", async (_, steps) => {
    StandInImage.held = true;
    const composing = app.loadImage("r20240201", tbghMkNr);
    await vi.waitFor(() => expect(StandInImage.made).toHaveLength(6));
    for (const [settled, drawn] of steps) {
      settle(fileOf(settled));
      await drained();
      expect(drawnNames(canvases[0])).toEqual(drawn);
      expect(stillHeld(StandInImage.made)).toEqual(tbghMkNrOrder.filter((name) => !drawn.includes(name)));
      expect(StandInBitmap.made.map((bitmap) => bitmap.closed)).toEqual(drawn.map(() => true));
    }
    expect(await composing).toBe(canvases[0]);
    expect(imageArea.firstChild).toBe(canvases[0]);
  });

  it.each([
    ["still in its area, is let go of", (canvas) => canvas, [0, 0]],
    ["moved out of its area, keeps its pixels", (canvas) => document.body.append(canvas), [640, 480]],
  ])("a picture that a newer one replaces, %s once the newer one is placed", async (_, move, size) => {
    const older = await app.loadImage("r20240201", mk);
    move(older);
    StandInImage.held = true;
    const newer = app.loadImage("r20240201", tbghMkNr);
    await vi.waitFor(() => expect(StandInImage.made).toHaveLength(8));
    expect([older.width, older.height]).toEqual([640, 480]);
    settle("r20240201");
    const placed = await newer;
    expect(imageArea.firstChild).toBe(placed);
    expect([older.width, older.height]).toEqual(size);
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
    expect(StandInImage.made.map((image) => [image.path, image.modeAtSource])).toEqual([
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

  it.each([
    ["the base image", "base", []],
    ["a layer over drawn ones", "nr", ["base", "tbgh"]],
    ["the top layer, with nothing in yet", "mk_nr", []],
  ])(
    "a failure of %s shows at once and lets go of the canvas and every picture",
    async (_, failed, first) => {
      StandInImage.held = true;
      StandInImage.failing.add(fileOf(failed));
      const composing = app.loadImage("r20240201", tbghMkNr);
      await vi.waitFor(() => expect(StandInImage.made).toHaveLength(6));
      for (const name of first) settle(fileOf(name));
      await drained();
      settle(fileOf(failed));
      const shown = await composing;
      expect([shown.textContent, imageArea.firstChild]).toEqual(["画像が読み込めません", shown]);
      expect([canvases[0].width, canvases[0].height]).toEqual([0, 0]);
      settle("r20240201");
      await drained();
      expect(stillHeld(StandInImage.made)).toEqual([]);
      expect(StandInBitmap.made.every((bitmap) => bitmap.closed)).toBe(true);
    },
  );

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

  it.each([
    ["before any of its pictures is in", [], false],
    ["with its lower layers drawn", ["base", "tbgh"], false],
    ["while its top picture is drawn", tbghMkNrOrder, true],
  ])("an overtaken one lets go of its canvas and every picture %s", async (_, first, holdTop) => {
    StandInImage.held = true;
    const older = app.loadImage("r20240201", tbghMkNr);
    await vi.waitFor(() => expect(StandInImage.made).toHaveLength(6));
    let releaseTop;
    for (const [index, name] of first.entries()) {
      if (holdTop && index === first.length - 1) releaseTop = holdBitmaps();
      settle(fileOf(name));
      await drained();
    }
    const newer = app.loadImage("r20240201", mk);
    await vi.waitFor(() => expect(StandInImage.made).toHaveLength(8));
    releaseTop?.();
    settle("r20240201");
    expect(await older).toBeNull();
    const placed = await newer;
    expect(imageArea.firstChild).toBe(placed);
    expect([canvases[0].width, canvases[0].height]).toEqual([0, 0]);
    await drained();
    expect(stillHeld(StandInImage.made)).toEqual([]);
    expect(StandInBitmap.made.every((bitmap) => bitmap.closed)).toBe(true);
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
