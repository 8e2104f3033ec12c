import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Timer } from "../../page/helpers.js";
import { settingsMethods } from "../../page/screens/settings.js";
import { viewTransformMethods } from "../../page/screens/viewTransform.js";

const key = "r20240101";
let app;

// The layers as start-up builds them; the image layer gets the size its canvas would give it.
function layout({ image: [width, height], view: [viewWidth, viewHeight] }) {
  $(".viewLayer").css({ width: `${viewWidth}px`, height: `${viewHeight}px` });
  $(".imageLayer").css({ width: `${width}px`, height: `${height}px` });
}

function openEntry(view, sizes) {
  layout(sizes);
  app.view = view;
  app.settings[key].view = view;
  app.restoreView();
}

const transform = () => $(".imageLayer")[0].style.transform;
const shown = () => {
  const [x, y, zoom] = transform()
    .match(/-?[\d.e+-]+(?=px|\))/g)
    .map(Number);
  return { x, y, zoom };
};

beforeEach(() => {
  vi.useFakeTimers();
  document.body.innerHTML = "";
  const viewLayer = $("<div>").addClass("viewLayer").appendTo("body");
  viewLayer.append($("<div>").addClass("imageLayer"), $("<div>").addClass("popupLayer"));
  app = Object.assign(
    {
      key,
      settings: { soundMode: 2, [key]: { index: 0 } },
      view: { x: 0, y: 0, zoom: 0 },
      saveTimer: new Timer(),
    },
    settingsMethods,
    viewTransformMethods,
  );
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  localStorage.clear();
});

describe("applying a view", () => {
  it.each([
    ["a wide image touches the left and right edges", [3000, 1000], [1500, 900], { x: 0, y: 200, zoom: 0.5 }],
    ["a tall image touches the top and bottom", [1000, 2000], [1500, 900], { x: 525, y: 0, zoom: 0.45 }],
    ["a tiny image stops at zoom 10, centred", [100, 50], [1500, 900], { x: 250, y: 200, zoom: 10 }],
    ["the failure text box is fitted like an image", [1500, 75], [1500, 900], { x: 0, y: 412.5, zoom: 1 }],
  ])("first opening: %s", (_, image, view, expected) => {
    openEntry({ x: 0, y: 0, zoom: 0 }, { image, view });
    expect(app.view).toEqual({ ...expected, viewX: view[0], viewY: view[1] });
    expect(shown()).toEqual(expected);
  });

  it("writes the transform with unrounded numbers", () => {
    layout({ image: [3000, 3000], view: [900, 900] });
    app.setView(-100 / 3, -7.25, 1 / 3);
    expect(transform()).toBe(
      "translateX(-33.333333333333336px) translateY(-7.25px) scale(0.3333333333333333)",
    );
  });

  it.each([
    ["a gap on the left is closed", [50, -100, 1], { x: 0, y: -100, zoom: 1 }],
    ["a gap on the right is closed", [-2000, -100, 1], { x: -1500, y: -100, zoom: 1 }],
    ["a gap below is closed", [-100, -5000, 1], { x: -100, y: -1100, zoom: 1 }],
    ["a zoom above 10 comes down to 10", [-100, -100, 40], { x: -100, y: -100, zoom: 10 }],
    ["a zoom below the fitted scale goes up to it, centred", [-100, -100, 0.1], { x: 75, y: 0, zoom: 0.45 }],
  ])("clamps: %s", (_, [x, y, zoom], expected) => {
    layout({ image: [3000, 2000], view: [1500, 900] });
    app.setView(x, y, zoom);
    expect(app.view).toEqual({ ...expected, viewX: 1500, viewY: 900 });
  });

  it("keeps the controller's view and the entry's stored view one record", () => {
    layout({ image: [3000, 2000], view: [1500, 900] });
    app.setView(-10, -20, 1);
    expect(app.settings[key].view).toBe(app.view);
  });

  it.each([
    ["no entry is open", () => (app.key = null)],
    // The batch modes set the key and compose into the image layer, which they then empty.
    ["the entry key is set but the view layer is hidden", () => $(".viewLayer").css("display", "none")],
  ])("does nothing while %s", (_, hide) => {
    layout({ image: [3000, 2000], view: [1500, 900] });
    const before = app.view;
    hide();
    app.setView(-10, -20, 1);
    app.restoreView();
    app.zoomView({ offsetX: 750, offsetY: 450, deltaY: -100, shiftKey: false });
    app.dragView({ offsetX: 100, offsetY: 100 }, { offsetX: 120, offsetY: 110 });
    expect(app.view).toBe(before);
    expect(app.settings[key]).toEqual({ index: 0 });
    expect(transform()).toBe("");
    expect($(".popupLayer")[0].style.display).toBe("");
    vi.advanceTimersByTime(1000);
    expect(localStorage.getItem("settings")).toBeNull();
  });

  it("saves once, half a second after a run of changes", async () => {
    layout({ image: [3000, 2000], view: [1500, 900] });
    for (let x = 0; x > -50; x -= 10) {
      app.setView(x, 0, 1);
      vi.advanceTimersByTime(100);
    }
    expect(localStorage.getItem("settings")).toBeNull();
    const writes = vi.spyOn(Storage.prototype, "setItem");
    await vi.advanceTimersByTimeAsync(400);
    expect(writes).toHaveBeenCalledTimes(1);
    expect(JSON.parse(localStorage.getItem("settings"))[key].view).toEqual({
      x: -40,
      y: 0,
      zoom: 1,
      viewX: 1500,
      viewY: 900,
    });
  });
});

describe("restoring a view", () => {
  it.each([
    [
      "saved at 1500 wide, opened at 1200: shifted left by 150",
      { x: -300, y: -200, zoom: 1, viewX: 1500, viewY: 900 },
      [1200, 900],
      { x: -450, y: -200, zoom: 1 },
    ],
    [
      "a taller view keeps the centre on both axes",
      { x: -300, y: -200, zoom: 1, viewX: 1500, viewY: 900 },
      [1500, 1000],
      { x: -300, y: -150, zoom: 1 },
    ],
    [
      "without viewX it is applied as stored",
      { x: -300, y: -200, zoom: 1 },
      [1200, 900],
      { x: -300, y: -200, zoom: 1 },
    ],
    [
      "with viewX null it is applied as stored",
      { x: -300, y: -200, zoom: 1, viewX: null, viewY: null },
      [1200, 900],
      { x: -300, y: -200, zoom: 1 },
    ],
    [
      "a view grown past the zoom takes the fitted scale, centred",
      { x: -100, y: -100, zoom: 0.3, viewX: 400, viewY: 300 },
      [1500, 900],
      { x: 75, y: 0, zoom: 0.45 },
    ],
  ])("%s", (_, stored, view, expected) => {
    openEntry(stored, { image: [3000, 2000], view });
    expect(app.view).toEqual({ ...expected, viewX: view[0], viewY: view[1] });
  });

  it("keeps the image point at the centre through a resize and back", () => {
    openEntry(
      { x: -700, y: -400, zoom: 1.5, viewX: 1500, viewY: 900 },
      { image: [3000, 2000], view: [1500, 900] },
    );
    layout({ image: [3000, 2000], view: [1000, 700] });
    app.restoreView();
    const centre = (view) => [(view.viewX / 2 - view.x) / view.zoom, (view.viewY / 2 - view.y) / view.zoom];
    expect(centre(app.view)).toEqual([(750 + 700) / 1.5, (450 + 400) / 1.5]);
    layout({ image: [3000, 2000], view: [1500, 900] });
    app.restoreView();
    expect(app.view).toEqual({ x: -700, y: -400, zoom: 1.5, viewX: 1500, viewY: 900 });
  });
});

describe("zooming about a point", () => {
  const imagePoint = (ox, oy) => [(ox - app.view.x) / app.view.zoom, (oy - app.view.y) / app.view.zoom];

  it.each([
    ["a step in", -100, false, 1.1],
    ["a step out", 100, false, 0.9],
    ["a fine step in", -100, true, 1.02],
    ["a fine step out", 100, true, 0.98],
  ])("%s keeps the image point under the pointer", (_, deltaY, shiftKey, factor) => {
    openEntry(
      { x: -500, y: -300, zoom: 1, viewX: 1500, viewY: 900 },
      { image: [3000, 2000], view: [1500, 900] },
    );
    const before = imagePoint(300, 200);
    app.zoomView({ offsetX: 300, offsetY: 200, deltaY, shiftKey });
    expect(app.view.zoom).toBeCloseTo(factor, 12);
    const after = imagePoint(300, 200);
    expect(after[0]).toBeCloseTo(before[0], 9);
    expect(after[1]).toBeCloseTo(before[1], 9);
  });

  it.each([
    ["zooming out at the fitted scale", [3000, 1000], 0.5, 100],
    ["zooming in at zoom 10", [3000, 2000], 10, -100],
    ["zooming in on a tiny image", [100, 50], 10, -100],
    ["zooming out on a tiny image", [100, 50], 10, 100],
  ])("%s changes nothing", (_, image, zoom, deltaY) => {
    openEntry({ x: -1, y: -1, zoom, viewX: 1500, viewY: 900 }, { image, view: [1500, 900] });
    const before = app.view;
    app.zoomView({ offsetX: 700, offsetY: 400, deltaY, shiftKey: false });
    expect(app.view).toEqual(before);
  });

  it("keeps an axis where the image still fits centred", () => {
    openEntry({ x: 0, y: 0, zoom: 0 }, { image: [3000, 1000], view: [1500, 900] });
    app.zoomView({ offsetX: 300, offsetY: 450, deltaY: -100, shiftKey: false });
    expect(app.view.zoom).toBeCloseTo(0.55, 12);
    expect(app.view.x).toBeCloseTo(300 - 600 * 0.55, 9);
    expect(app.view.y).toBeCloseTo((900 - 550) / 2, 9);
  });

  it("zooming out near an edge opens no gap, so the point drifts", () => {
    openEntry({ x: 0, y: 0, zoom: 1, viewX: 1500, viewY: 900 }, { image: [3000, 2000], view: [1500, 900] });
    app.zoomView({ offsetX: 1400, offsetY: 800, deltaY: 100, shiftKey: false });
    expect(app.view).toEqual({ x: 0, y: 0, zoom: 0.9, viewX: 1500, viewY: 900 });
  });

  it.each([1000, 2500])("a delta of %s falls to the fitted scale", (deltaY) => {
    openEntry(
      { x: -500, y: -300, zoom: 2, viewX: 1500, viewY: 900 },
      { image: [3000, 2000], view: [1500, 900] },
    );
    app.zoomView({ offsetX: 700, offsetY: 400, deltaY, shiftKey: false });
    expect(app.view).toEqual({ x: 75, y: 0, zoom: 0.45, viewX: 1500, viewY: 900 });
  });

  it("compounds successive steps", () => {
    openEntry(
      { x: -500, y: -300, zoom: 1, viewX: 1500, viewY: 900 },
      { image: [3000, 2000], view: [1500, 900] },
    );
    for (let i = 0; i < 3; i++) app.zoomView({ offsetX: 750, offsetY: 450, deltaY: -100, shiftKey: false });
    expect(app.view.zoom).toBeCloseTo(1.331, 12);
  });

  it("has no effect while no entry is open", () => {
    openEntry(
      { x: -500, y: -300, zoom: 1, viewX: 1500, viewY: 900 },
      { image: [3000, 2000], view: [1500, 900] },
    );
    const before = app.view;
    app.key = null;
    app.zoomView({ offsetX: 750, offsetY: 450, deltaY: -100, shiftKey: false });
    expect(app.view).toBe(before);
  });
});

describe("dragging", () => {
  const popupDisplay = () => $(".popupLayer")[0].style.display;

  it.each([
    ["pans a zoomed image", [3000, 2000], 1, [-20, -10], { x: -520, y: -310 }],
    ["stops at the image's edge", [3000, 2000], 1, [900, 900], { x: 0, y: 0 }],
    ["moves nothing along axes that fit", [3000, 1000], 0.5, [50, 50], { x: 0, y: 200 }],
  ])("%s, and hides the panels while it moves", (_, image, zoom, [dx, dy], expected) => {
    openEntry({ x: -500, y: -300, zoom, viewX: 1500, viewY: 900 }, { image, view: [1500, 900] });
    app.dragView({ offsetX: 100, offsetY: 100 }, { offsetX: 100 + dx, offsetY: 100 + dy });
    expect(app.view).toMatchObject(expected);
    expect(popupDisplay()).toBe("none");
    app.endDrag();
    expect(popupDisplay()).toBe("block");
  });

  it("a move of no distance neither pans nor hides the panels", () => {
    openEntry(
      { x: -500, y: -300, zoom: 1, viewX: 1500, viewY: 900 },
      { image: [3000, 2000], view: [1500, 900] },
    );
    const before = app.view;
    app.dragView({ offsetX: 100, offsetY: 100 }, { offsetX: 100, offsetY: 100 });
    expect(app.view).toBe(before);
    expect(popupDisplay()).toBe("");
  });
});
