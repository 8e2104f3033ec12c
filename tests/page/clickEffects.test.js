import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { clickEffectMethods } from "../../page/screens/clickEffects.js";

let app;
let soundCalls;
// The style of each effect image when its layout is first read, that is, its first rendered state.
let firstRendered;

const images = () => Array.from(document.querySelectorAll(".effectLayer > img"));
const style = (image) => ({
  src: image.getAttribute("src"),
  className: image.className,
  width: image.style.width,
  height: image.style.height,
  x: image.style.getPropertyValue("--x"),
  y: image.style.getPropertyValue("--y"),
  t: image.style.getPropertyValue("--t"),
  t2: image.style.getPropertyValue("--t2"),
  opacity: image.style.opacity,
  display: image.style.display,
});
const px = (value) => Number.parseFloat(value);

beforeEach(() => {
  vi.useFakeTimers();
  document.body.innerHTML = "";
  $("<div>").addClass("effectLayer").appendTo("body");
  soundCalls = [];
  app = Object.assign({ clickSound: () => soundCalls.push(images().length) }, clickEffectMethods);
  firstRendered = new Map();
  const read = Element.prototype.getBoundingClientRect;
  vi.spyOn(Element.prototype, "getBoundingClientRect").mockImplementation(function () {
    if (this.classList.contains("cursolEffect") && !firstRendered.has(this))
      firstRendered.set(this, style(this));
    return read.call(this);
  });
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("a press", () => {
  it("makes the circle, the second image and five stars, then hands over to the sound", () => {
    app.clickPlay({ clientX: 300, clientY: 200 });
    expect(images().map((image) => image.getAttribute("src"))).toEqual([
      "./image/ce_circle.png",
      "./image/ce_howa.png",
      ...Array(5).fill("./image/ce_star.png"),
    ]);
    expect(images().every((image) => image.className === "cursolEffect")).toBe(true);
    expect(soundCalls).toEqual([7]);
  });

  it.each([
    ["circle", 0, { width: "5px", opacity: "1", t: "0.2s", t2: "0.1s" }, "80px"],
    ["second image", 1, { width: "40px", opacity: "1", t: "0.2s", t2: "0.1s" }, "2px"],
  ])("the %s grows or shrinks on the pressed point", (_, index, start, endWidth) => {
    app.clickPlay({ clientX: 300, clientY: 200 });
    const image = images()[index];
    expect(firstRendered.get(image)).toMatchObject({ ...start, height: start.width, x: "300px", y: "200px" });
    expect(firstRendered.get(image).display).toBe("block");
    expect(style(image)).toMatchObject({ width: endWidth, height: endWidth, x: "300px", y: "200px" });
  });

  it.each([
    // random draw, start size, end size, end radius, direction
    [0, 5, 5, 40, 0],
    [0.25, 6.25, 7.5, 45, Math.PI / 2],
    [0.5, 7.5, 10, 50, Math.PI],
    [0.999, 9.995, 14.99, 59.98, 0.999 * 2 * Math.PI],
  ])(
    "with random draws of %s a star flies from 3 px out to its end radius",
    (draw, startSize, endSize, radius, angle) => {
      vi.spyOn(Math, "random").mockReturnValue(draw);
      app.clickPlay({ clientX: 300, clientY: 200 });
      for (const star of images().slice(2)) {
        const first = firstRendered.get(star);
        const last = style(star);
        expect(px(first.width)).toBeCloseTo(startSize, 9);
        expect(px(last.width)).toBeCloseTo(endSize, 9);
        expect(first).toMatchObject({ opacity: "0.3", t: "0.4s", t2: "0.2s", display: "block" });
        expect(px(first.x)).toBeCloseTo(300 + 3 * Math.cos(angle), 9);
        expect(px(first.y)).toBeCloseTo(200 + 3 * Math.sin(angle), 9);
        expect(px(last.x)).toBeCloseTo(300 + radius * Math.cos(angle), 9);
        expect(px(last.y)).toBeCloseTo(200 + radius * Math.sin(angle), 9);
      }
    },
  );

  it("gives every star its own draws", () => {
    app.clickPlay({ clientX: 300, clientY: 200 });
    const stars = images().slice(2).map(style);
    expect(new Set(stars.map((star) => star.x)).size).toBe(5);
    expect(new Set(stars.map((star) => star.width)).size).toBe(5);
    for (const star of stars) {
      const distance = Math.hypot(px(star.x) - 300, px(star.y) - 200);
      expect(distance).toBeGreaterThanOrEqual(40);
      expect(distance).toBeLessThan(60);
    }
  });
});

describe("timing", () => {
  it.each([
    // ms after the press: circle and second image present and their opacity; stars likewise
    [99, true, "1", true, "0.3"],
    [100, true, "0", true, "0.3"],
    [199, true, "0", true, "0.3"],
    [200, false, null, true, "0"],
    [399, false, null, true, "0"],
    [400, false, null, false, null],
  ])("at %i ms", (ms, firstPresent, firstOpacity, starsPresent, starOpacity) => {
    app.clickPlay({ clientX: 300, clientY: 200 });
    const made = images();
    vi.advanceTimersByTime(ms);
    for (const image of made.slice(0, 2)) {
      expect(image.isConnected).toBe(firstPresent);
      if (firstPresent) expect(image.style.opacity).toBe(firstOpacity);
    }
    for (const star of made.slice(2)) {
      expect(star.isConnected).toBe(starsPresent);
      if (starsPresent) expect(star.style.opacity).toBe(starOpacity);
    }
  });

  it("quick presses overlap and each burst ends on its own", () => {
    app.clickPlay({ clientX: 300, clientY: 200 });
    vi.advanceTimersByTime(50);
    app.clickPlay({ clientX: 600, clientY: 400 });
    expect(images()).toHaveLength(14);
    vi.advanceTimersByTime(150);
    expect(images()).toHaveLength(12);
    vi.advanceTimersByTime(50);
    expect(images()).toHaveLength(10);
    vi.advanceTimersByTime(150);
    expect(images()).toHaveLength(5);
    vi.advanceTimersByTime(50);
    expect(images()).toHaveLength(0);
  });
});

it("preloads the three images without adding them to the page", () => {
  const sources = vi.spyOn(HTMLImageElement.prototype, "src", "set");
  app.preloadEffects();
  expect(sources.mock.calls).toEqual([
    ["./image/ce_circle.png"],
    ["./image/ce_howa.png"],
    ["./image/ce_star.png"],
  ]);
  expect(document.querySelectorAll("img")).toHaveLength(0);
});
