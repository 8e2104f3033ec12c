import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { freshScreenPage, makeScreenApp, pointer } from "./screenApp.js";

let app, calls, pending;

beforeEach(async () => {
  freshScreenPage();
  window.scrollTo = vi.fn();
  ({ app, calls, pending } = makeScreenApp({
    updateMark: () => calls.push(["updateMark"]),
    changeIndex: (step) => calls.push(["changeIndex", step]),
  }));
  await app.start();
  calls.length = 0;
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const shown = (selector) => document.querySelector(selector).style.display !== "none";
const screens = () => ({ select: shown(".selectLayer"), view: shown(".viewLayer") });
const names = () => calls.map(([name]) => name);

async function settle(picture = document.createElement("canvas")) {
  pending.shift().resolve(picture);
  await vi.advanceTimersByTimeAsync(0);
}

describe("opening an entry", () => {
  it("counts the view before it writes the counters line, and shows the screen only once composed", async () => {
    app.settings.r20230214.view = { x: 5, y: 6, zoom: 0.5 };
    const opening = app.viewStart("r20230214");
    expect(document.querySelector(".configPanel .info").textContent).toBe("閲覧回数:1 表示済差分:1/24");
    expect(pending.map(({ key, target }) => [key, target])).toEqual([["r20230214", undefined]]);
    expect(screens()).toEqual({ select: true, view: false });
    await settle();
    await opening;
    expect(screens()).toEqual({ select: false, view: true });
    expect(app.view).toBe(app.settings.r20230214.view);
    expect(calls).toEqual([["restoreView"], ["setSoundMode", 2], ["startSound"]]);
  });

  it("empties the image layer of the last entry before it composes, letting go of its pixels", () => {
    // A composition that finished after its view closed leaves a whole canvas behind.
    const left = Object.assign(document.createElement("canvas"), { width: 640, height: 480 });
    document.querySelector(".imageLayer").append(left);
    app.viewStart("r20230214");
    expect(document.querySelector(".imageLayer").children).toHaveLength(0);
    expect([left.width, left.height]).toEqual([0, 0]);
  });

  it("ignores a second panel click while the first entry is being composed", async () => {
    app.viewStart("r20230214");
    app.viewStart("r20230321");
    expect(app.key).toBe("r20230214");
    expect(pending.map(({ key }) => key)).toEqual(["r20230214"]);
    expect(app.settings.r20230321.viewCount).toBe(0);
  });

  it.each([
    ["closed while composing", ["viewEnd"], { select: true, view: false }, null],
    [
      "closed and opened again while composing",
      ["viewEnd", "reopen"],
      { select: true, view: false },
      "r20230214",
    ],
  ])("stays closed when %s", async (name, steps, screensAfter, keyAfter) => {
    app.viewStart("r20230214");
    for (const step of steps) {
      if (step === "viewEnd") await app.viewEnd();
      if (step === "reopen") app.viewStart("r20230214");
    }
    calls.length = 0;
    await settle();
    expect(screens()).toEqual(screensAfter);
    expect(app.key).toBe(keyAfter);
    expect(names()).not.toContain("startSound");
  });

  it("still opens when a preset step overtook its composition", async () => {
    app.viewStart("r20230214");
    await settle(null);
    expect(screens()).toEqual({ select: false, view: true });
  });

  it("places the config panel in the step that shows the view, before any resize is observed", async () => {
    // jsdom lays nothing out; the sizes that the placement reads are given directly.
    $(".configPanel").css({ width: 600, height: 200 });
    $(".viewLayer").css({ width: 1500, height: 900 });
    const opening = app.viewStart("r20230214");
    await settle();
    await opening;
    expect(screens().view).toBe(true);
    expect(document.querySelector(".configPanel").style.transform).toBe("translate(450px, 0px)");
  });

  it("shows both kinds of panels for two seconds", async () => {
    app.viewStart("r20230214");
    await settle();
    const opacities = () =>
      [...document.querySelectorAll(".configPanel, .sidePanel")].map((panel) => panel.style.opacity);
    expect(opacities()).toEqual(["1", "1", "1"]);
    await vi.advanceTimersByTimeAsync(1999);
    expect(opacities()).toEqual(["1", "1", "1"]);
    await vi.advanceTimersByTimeAsync(1);
    expect(opacities()).toEqual(["0", "0", "0"]);
  });
});

describe("a failed opening", () => {
  const fail = (name) => () => {
    throw new Error(`${name} failed`);
  };

  it.each([
    ["the rule run, before composing", (app) => (app.callCheck = fail("callCheck")), 0],
    ["the composition", (app) => (app.loadImage = () => Promise.reject(new Error("loadImage failed"))), 0],
    ["the view, once the view layer shows", (app) => (app.restoreView = fail("restoreView")), 1],
  ])(
    "in %s goes back to the selection screen, where the next panel opens",
    async (_, breakStep, composed) => {
      vi.spyOn(console, "error").mockImplementation(() => {});
      const healthy = { callCheck: app.callCheck, loadImage: app.loadImage, restoreView: app.restoreView };
      breakStep(app);
      const opening = app.viewStart("r20230214");
      for (let i = 0; i < composed; i++) await settle();
      await opening;
      expect(console.error.mock.calls[0][0]).toMatch(/^view open error\. Error: \w+ failed$/);
      expect(app.key).toBeNull();
      expect(screens()).toEqual({ select: true, view: false });
      expect(names()).toContain("stopSound");
      Object.assign(app, healthy);
      const next = app.viewStart("r20230321");
      await settle();
      await next;
      expect(app.key).toBe("r20230321");
      expect(screens()).toEqual({ select: false, view: true });
    },
  );
});

describe("closing the view", () => {
  it("leaves the last canvas in the hidden image layer, its pixels let go of", async () => {
    app.viewStart("r20230214");
    const picture = Object.assign(document.createElement("canvas"), { width: 640, height: 480 });
    document.querySelector(".imageLayer").append(picture);
    await settle(picture);
    expect([picture.width, picture.height]).toEqual([640, 480]);
    await app.viewEnd();
    expect(picture.parentElement).toBe(document.querySelector(".imageLayer"));
    expect([picture.width, picture.height]).toEqual([0, 0]);
  });

  it("returns to the selection screen where it was left", async () => {
    Object.defineProperty(window, "scrollY", { value: 420, configurable: true });
    app.viewStart("r20230214");
    await settle();
    calls.length = 0;
    await app.viewEnd();
    expect(app.key).toBeNull();
    expect(screens()).toEqual({ select: true, view: false });
    expect(window.scrollTo).toHaveBeenCalledWith(0, 420);
    expect(calls).toEqual([["stopSound"], ["updateMark"]]);
  });
});

describe("side panels", () => {
  const side = (which) => document.querySelector(`.sidePanel.${which}`);

  it.each([
    ["right", 1],
    ["left", -1],
  ])("a click on the %s panel steps the preset by %d", (which, step) => {
    side(which).click();
    expect(calls).toEqual([["changeIndex", step]]);
  });

  it.each([
    [2, [["onmousedown", 2]]],
    [0, []],
  ])("a press with button %d goes to the input layer: %j", (button, expected) => {
    side("left").dispatchEvent(pointer("pointerdown", { button }));
    expect(calls.map(([name, event]) => [name, event.button])).toEqual(expected);
  });

  it("shows both panels while the pointer is over either and hides them when it leaves", async () => {
    const opacities = () => [side("right").style.opacity, side("left").style.opacity];
    $(side("left")).trigger("pointerenter");
    expect(opacities()).toEqual(["", ""]);
    await vi.advanceTimersByTimeAsync(0);
    expect(opacities()).toEqual(["1", "1"]);
    $(side("left")).trigger("pointerleave");
    await vi.advanceTimersByTimeAsync(0);
    expect(opacities()).toEqual(["0", "0"]);
  });

  it("stays visible when the pointer enters before the automatic hide", async () => {
    app.viewStart("r20230214");
    await settle();
    $(side("right")).trigger("pointerenter");
    await vi.advanceTimersByTimeAsync(3000);
    expect(side("left").style.opacity).toBe("1");
  });
});
