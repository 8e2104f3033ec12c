import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Timer } from "../../page/helpers.js";
import { clickEffectMethods } from "../../page/screens/clickEffects.js";
import { inputMethods } from "../../page/screens/input.js";
import { settingsMethods } from "../../page/screens/settings.js";
import { viewTransformMethods } from "../../page/screens/viewTransform.js";

const key = "r20240101";
let app;
let input;
// What the other subsystems were asked to do; they are built and tested on their own.
let calls;

const zoomedView = { x: -500, y: -300, zoom: 1, viewX: 1500, viewY: 900 };

function buildLayers() {
  document.body.innerHTML = "";
  const viewLayer = $("<div>")
    .addClass("viewLayer")
    .css({ width: "1500px", height: "900px" })
    .appendTo("body");
  viewLayer.append(
    $("<div>").addClass("imageLayer").css({ width: "3000px", height: "2000px" }),
    $("<div>").addClass("inputLayer").css({ width: "1500px", height: "900px" }),
    $("<div>").addClass("popupLayer"),
  );
  $("<div>").addClass("effectLayer").appendTo("body");
  input = $(".inputLayer")[0];
  input.getBoundingClientRect = () => ({ left: 0, top: 0, width: 1500, height: 900 });
}

function makeApp() {
  calls = [];
  const record =
    (name) =>
    (...args) =>
      calls.push([name, ...args]);
  return Object.assign(
    {
      key,
      settings: { soundMode: 2, [key]: { view: zoomedView } },
      view: zoomedView,
      saveTimer: new Timer(),
      viewEnd: record("viewEnd"),
      changeIndex: record("changeIndex"),
      clickSound: record("clickSound"),
    },
    settingsMethods,
    viewTransformMethods,
    clickEffectMethods,
    inputMethods,
  );
}

const screens = {
  selection: () => {
    app.key = null;
    $(".viewLayer").css("display", "none");
  },
  view: () => $(".viewLayer").css("display", "block"),
  // viewStart has set the key, the composition is still running.
  opening: () => $(".viewLayer").css("display", "none"),
  // A batch leaves the key of its last entry set on the selection screen.
  "after a batch": () => $(".viewLayer").css("display", "none"),
};

const effects = () => $(".effectLayer > img").length;
const popupDisplay = () => $(".popupLayer")[0].style.display;
const imagePoint = (ox, oy) => [(ox - app.view.x) / app.view.zoom, (oy - app.view.y) / app.view.zoom];
const touch = (x, y) => ({ clientX: x, clientY: y });
const touchEvent = (touches, changedTouches = touches, shiftKey = false) => ({
  touches,
  changedTouches,
  shiftKey,
  target: input,
});

function pressKey(init) {
  document.body.dispatchEvent(new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init }));
}

let fullscreenElement;
beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(100000);
  buildLayers();
  app = makeApp();
  app.initInput();
  fullscreenElement = null;
  Object.defineProperty(document, "fullscreenElement", { configurable: true, get: () => fullscreenElement });
  document.documentElement.requestFullscreen = vi.fn(async () => calls.push(["requestFullscreen"]));
  document.exitFullscreen = vi.fn(async () => calls.push(["exitFullscreen"]));
});

afterEach(() => {
  document.removeEventListener("keydown", app.keyHandler, true);
  delete globalThis.viewerShell;
  vi.useRealTimers();
  localStorage.clear();
});

describe("keys", () => {
  const fullscreen = [["requestFullscreen"]];
  it.each([
    ["selection", { key: "F4" }, fullscreen],
    ["selection", { key: "Enter", altKey: true }, fullscreen],
    ["view", { key: "F4" }, fullscreen],
    ["view", { key: "Enter", altKey: true }, fullscreen],
    ["view", { key: "F4", metaKey: true }, fullscreen],
    ["view", { key: "F4", altKey: true }, []],
    ["view", { key: "F4", ctrlKey: true }, []],
    ["view", { key: "F4", shiftKey: true }, []],
    ["view", { key: "Enter" }, []],
    ["view", { key: "Escape" }, [["viewEnd"]]],
    ["view", { key: "Backspace" }, [["viewEnd"]]],
    ["view", { key: "ArrowLeft" }, [["changeIndex", -1]]],
    ["view", { key: "ArrowRight" }, [["changeIndex", 1]]],
    ["view", { key: "a" }, []],
    ...["selection", "opening", "after a batch"].flatMap((screen) =>
      ["Escape", "Backspace", "ArrowLeft", "ArrowRight"].map((name) => [screen, { key: name }, []]),
    ),
  ])("on the %s screen, %o asks for %j", (screen, init, expected) => {
    screens[screen]();
    pressKey(init);
    expect(calls).toEqual(expected);
  });

  it.each(["selection", "opening", "after a batch"])(
    "PageUp and PageDown do nothing on the %s screen",
    (screen) => {
      screens[screen]();
      const before = app.view;
      pressKey({ key: "PageUp" });
      pressKey({ key: "PageDown" });
      expect(app.view).toBe(before);
    },
  );

  it("sees a key before an element that stops it", () => {
    document.body.addEventListener("keydown", (event) => event.stopPropagation(), { once: true });
    pressKey({ key: "Escape" });
    expect(calls).toEqual([["viewEnd"]]);
  });

  it("prevents no key's default action", () => {
    const event = new KeyboardEvent("keydown", { key: "PageDown", bubbles: true, cancelable: true });
    document.body.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(false);
  });

  it.each([
    ["three PageUp presses", "PageUp", false, 1, 3, 1.331],
    ["PageUp with Shift", "PageUp", true, 1, 1, 1.02],
    ["PageDown", "PageDown", false, 1, 1, 0.9],
    ["PageDown with Shift", "PageDown", true, 1, 1, 0.98],
    ["PageUp stopping at 10", "PageUp", false, 9, 3, 10],
  ])("%s zoom about the view centre", (_, name, shiftKey, zoom, presses, expected) => {
    app.view = { x: -500, y: -300, zoom, viewX: 1500, viewY: 900 };
    const centre = imagePoint(750, 450);
    for (let i = 0; i < presses; i++) pressKey({ key: name, shiftKey });
    expect(app.view.zoom).toBeCloseTo(expected, 12);
    const after = imagePoint(750, 450);
    expect(after[0]).toBeCloseTo(centre[0], 9);
    expect(after[1]).toBeCloseTo(centre[1], 9);
  });
});

describe("fullscreen", () => {
  it.each([
    ["enters on the root element", null, [["requestFullscreen"]]],
    ["leaves", document.body, [["exitFullscreen"]]],
  ])("%s", (_, element, expected) => {
    fullscreenElement = element;
    app.toggleFullscreen();
    expect(calls).toEqual(expected);
    expect(document.documentElement.requestFullscreen.mock.contexts).toEqual(
      element ? [] : [document.documentElement],
    );
  });

  it("leaves a refused request unreported", async () => {
    const refusal = Promise.reject(new TypeError("Permissions check failed"));
    document.documentElement.requestFullscreen = () => refusal;
    const unhandled = vi.fn();
    process.on("unhandledRejection", unhandled);
    app.toggleFullscreen();
    vi.useRealTimers();
    await new Promise((resolve) => setTimeout(resolve, 20));
    process.off("unhandledRejection", unhandled);
    expect(unhandled).not.toHaveBeenCalled();
  });
});

describe("mouse", () => {
  it("a secondary-button press closes the view, without a drag or an effect", () => {
    input.onmousedown({ button: 2, offsetX: 100, offsetY: 100, clientX: 100, clientY: 100 });
    input.onmousemove({ offsetX: 50, offsetY: 50 });
    expect(calls).toEqual([["viewEnd"]]);
    expect(effects()).toBe(0);
    expect(app.view).toBe(zoomedView);
  });

  it.each([0, 1])("a press of button %i plays one burst and starts a drag", (button) => {
    input.onmousedown({ button, offsetX: 100, offsetY: 100, clientX: 100, clientY: 100 });
    expect(effects()).toBe(7);
    expect(calls).toEqual([["clickSound"]]);
    input.onmousemove({ offsetX: 80, offsetY: 90 });
    input.onmousemove({ offsetX: 70, offsetY: 90 });
    expect(app.view).toMatchObject({ x: -530, y: -310 });
    expect(popupDisplay()).toBe("none");
  });

  it.each(["onmouseup", "onmouseleave"])("%s ends the drag and shows the panels", (handler) => {
    input.onmousedown({ button: 0, offsetX: 100, offsetY: 100, clientX: 100, clientY: 100 });
    input.onmousemove({ offsetX: 80, offsetY: 90 });
    input[handler]({ offsetX: 80, offsetY: 90 });
    expect(popupDisplay()).toBe("block");
    input.onmousemove({ offsetX: 0, offsetY: 0 });
    expect(app.view).toMatchObject({ x: -520, y: -310 });
  });

  it("a move without a press pans nothing", () => {
    input.onmousemove({ offsetX: 0, offsetY: 0 });
    input.onmousemove({ offsetX: 50, offsetY: 50 });
    expect(app.view).toBe(zoomedView);
    expect(popupDisplay()).toBe("");
  });

  it.each([
    [0, false],
    [299, false],
    [300, true],
    [5000, true],
  ])("a press %i ms after a touch ended counts: %s", (ms, counts) => {
    input.ontouchend(touchEvent([], [touch(10, 10)]));
    vi.setSystemTime(Date.now() + ms);
    input.onmousedown({ button: 0, offsetX: 100, offsetY: 100, clientX: 100, clientY: 100 });
    expect(effects()).toBe(counts ? 7 : 0);
    input.onmousemove({ offsetX: 90, offsetY: 100 });
    expect(app.view.x).toBe(counts ? -510 : -500);
  });

  it("the wheel zooms about the pointer", () => {
    const before = imagePoint(300, 200);
    input.onwheel({ offsetX: 300, offsetY: 200, deltaY: -100, shiftKey: false });
    expect(app.view.zoom).toBeCloseTo(1.1, 12);
    expect(imagePoint(300, 200)[0]).toBeCloseTo(before[0], 9);
  });
});

describe("context menu", () => {
  // jsdom's window does not route events to its handler properties, so the handler is called as the window would.
  function openMenu() {
    const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    window.oncontextmenu(event);
    return event.defaultPrevented;
  }
  const closeByRightPress = () => input.onmousedown({ button: 2 });
  const primaryPress = () => input.onmousedown({ button: 0, clientX: 5, clientY: 5 });

  it.each([
    ["browser", "no press", [], [false]],
    ["browser", "the right press that closed the view", [closeByRightPress], [true, false]],
    ["browser", "two right presses", [closeByRightPress, closeByRightPress], [true, false]],
    ["browser", "a primary press", [primaryPress], [false]],
    ["shell", "no press", [], [true, true]],
    ["shell", "the right press that closed the view", [closeByRightPress], [true, true]],
  ])("in %s mode, after %s, menus in turn are suppressed: %j", (mode, _, presses, expected) => {
    if (mode === "shell") globalThis.viewerShell = {};
    for (const press of presses) press();
    expect(expected.map(openMenu)).toEqual(expected);
  });
});

describe("touch", () => {
  it("a tap shows one burst under the finger; the mouse echo that follows is ignored", () => {
    input.ontouchstart(touchEvent([touch(400, 300)]));
    input.ontouchend(touchEvent([], [touch(400, 300)]));
    vi.setSystemTime(Date.now() + 40);
    input.onmousedown({ button: 0, offsetX: 400, offsetY: 300, clientX: 400, clientY: 300 });
    input.onmouseup({ offsetX: 400, offsetY: 300 });
    expect(effects()).toBe(7);
    expect(calls).toEqual([["clickSound"]]);
    const circle = $(".effectLayer > img")[0].style;
    expect([circle.getPropertyValue("--x"), circle.getPropertyValue("--y")]).toEqual(["400px", "300px"]);
  });

  it.each([
    ["a plain layer", { left: 0, top: 0, width: 1500 }, [400.9, 300.2], [400, 300]],
    ["a layer scaled to half", { left: 0, top: 0, width: 750 }, [100.6, 50], [201, 100]],
    ["a layer moved right and down", { left: 30, top: 20, width: 1500 }, [400, 300], [370, 280]],
  ])("converts the touch point on %s", (_, rect, [x, y], [offsetX, offsetY]) => {
    input.getBoundingClientRect = () => rect;
    const event = touchEvent([touch(x, y)]);
    input.ontouchstart(event);
    expect(event).toMatchObject({ offsetX, offsetY, clientX: x, clientY: y });
  });

  it("a one-finger drag pans, hiding the panels until the finger lifts", () => {
    input.ontouchstart(touchEvent([touch(400, 300)]));
    input.ontouchmove(touchEvent([touch(380, 290)]));
    expect(app.view).toMatchObject({ x: -520, y: -310 });
    expect(popupDisplay()).toBe("none");
    input.ontouchend(touchEvent([], [touch(380, 290)]));
    expect(popupDisplay()).toBe("block");
  });

  it("a second finger ends the drag; the first finger's press already played", () => {
    input.ontouchstart(touchEvent([touch(400, 300)]));
    input.ontouchmove(touchEvent([touch(390, 300)]));
    input.ontouchstart(touchEvent([touch(390, 300), touch(600, 300)], [touch(600, 300)]));
    expect(popupDisplay()).toBe("block");
    expect(effects()).toBe(7);
    expect(calls).toEqual([["clickSound"]]);
    expect(app.view).toMatchObject({ x: -510, y: -300, zoom: 1 });
  });

  const pinch = (from, to, shiftKey = false) => {
    input.ontouchstart(touchEvent(from.map(([x, y]) => touch(x, y))));
    input.ontouchmove(
      touchEvent(
        to.map(([x, y]) => touch(x, y)),
        undefined,
        shiftKey,
      ),
    );
  };

  it.each([
    // One finger held still is the pivot; spreading by 100 px on a 1500 px layer gives 1 + 50000 / 300000.
    [
      "one finger held still",
      [
        [500, 450],
        [700, 450],
      ],
      [
        [500, 450],
        [800, 450],
      ],
      false,
      [500, 450],
      1 + 50000 / 300000,
    ],
    [
      "the finger that moved less weighs more",
      [
        [400, 400],
        [600, 400],
      ],
      [
        [390, 400],
        [630, 400],
      ],
      false,
      [414, 400],
      1 + 17600 / 300000,
    ],
    [
      "closing the fingers",
      [
        [500, 450],
        [800, 450],
      ],
      [
        [500, 450],
        [700, 450],
      ],
      false,
      [500, 450],
      1 - 50000 / 300000,
    ],
    [
      "with Shift the step is a fifth",
      [
        [500, 450],
        [700, 450],
      ],
      [
        [500, 450],
        [800, 450],
      ],
      true,
      [500, 450],
      1 + 10000 / 300000,
    ],
  ])("a pinch step with %s zooms about the pivot", (_, from, to, shiftKey, [px, py], factor) => {
    const before = imagePoint(px, py);
    pinch(from, to, shiftKey);
    expect(app.view.zoom).toBeCloseTo(factor, 12);
    const after = imagePoint(px, py);
    expect(after[0]).toBeCloseTo(before[0], 9);
    expect(after[1]).toBeCloseTo(before[1], 9);
  });

  it("a move in which neither finger moved keeps the zoom and the stored touches", () => {
    pinch(
      [
        [500, 450],
        [700, 450],
      ],
      [
        [500, 450],
        [700, 450],
      ],
    );
    expect(app.view).toBe(zoomedView);
    input.ontouchmove(touchEvent([touch(500, 450), touch(800, 450)]));
    expect(app.view.zoom).toBeCloseTo(1 + 50000 / 300000, 12);
  });

  it("each pinch step starts from the previous one", () => {
    pinch(
      [
        [500, 450],
        [700, 450],
      ],
      [
        [500, 450],
        [800, 450],
      ],
    );
    input.ontouchmove(touchEvent([touch(500, 450), touch(800, 450)]));
    input.ontouchmove(touchEvent([touch(500, 450), touch(900, 450)]));
    expect(app.view.zoom).toBeCloseTo((1 + 50000 / 300000) * (1 + 70000 / 300000), 12);
  });

  it("after a pinch, the finger left down cannot pan until it is put down again", () => {
    pinch(
      [
        [500, 450],
        [700, 450],
      ],
      [
        [500, 450],
        [800, 450],
      ],
    );
    input.ontouchend(touchEvent([touch(500, 450)], [touch(800, 450)]));
    const before = app.view;
    input.ontouchmove(touchEvent([touch(450, 400)]));
    expect(app.view).toBe(before);
    input.ontouchend(touchEvent([], [touch(450, 400)]));
    vi.setSystemTime(Date.now() + 300);
    input.ontouchstart(touchEvent([touch(450, 400)]));
    input.ontouchmove(touchEvent([touch(440, 400)]));
    expect(app.view.x).toBeCloseTo(before.x - 10, 9);
  });

  it("a cancelled touch ends the drag but keeps the pinch touches", () => {
    input.ontouchstart(touchEvent([touch(500, 450), touch(700, 450)]));
    input.ontouchcancel(touchEvent([touch(500, 450)], [touch(700, 450)]));
    expect(popupDisplay()).toBe("block");
    input.ontouchmove(touchEvent([touch(500, 450), touch(800, 450)]));
    expect(app.view.zoom).toBeCloseTo(1 + 50000 / 300000, 12);
  });
});
