// Pan, zoom, keys, touch, the right button, fullscreen and click effects of the view screen, in Chromium.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { serveViewer } from "./harness.mjs";

// A base image of 1600 x 2260 pixels: fitted into 1500 x 900 it fills the height, centred across.
const entryKey = "r20230214";
const imageWidth = 1600;
const imageHeight = 2260;
const fitted = 900 / 2260;

const viewers = serveViewer();

async function freshViewer(contextOptions) {
  const viewer = await viewers.open("", contextOptions);
  await viewer.page.waitForSelector(`.markPanel:has(.mark.${entryKey})`);
  return viewer;
}

const nextFrame = (page) =>
  page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve())));

async function openEntry(page) {
  await page.click(`.markPanel:has(.mark.${entryKey})`);
  await page.waitForFunction(
    () =>
      document.querySelector(".viewLayer").style.display !== "none" &&
      document.querySelector(".imageLayer canvas"),
  );
  await nextFrame(page);
}

async function shownView(page) {
  await nextFrame(page);
  return page.evaluate(() => {
    const transform = document.querySelector(".imageLayer").style.transform;
    const [x, y, zoom] = transform.match(/-?[\d.e+-]+(?=px|\))/g).map(Number);
    return { x, y, zoom };
  });
}

const viewShown = (page) =>
  page.evaluate(() => getComputedStyle(document.querySelector(".viewLayer")).display !== "none");
const popupDisplay = (page) => page.evaluate(() => document.querySelector(".popupLayer").style.display);
const imagePoint = (view, [ox, oy]) => [(ox - view.x) / view.zoom, (oy - view.y) / view.zoom];
const centredX = (zoom, viewWidth = 1500) => (viewWidth - imageWidth * zoom) / 2;

// An inline style reads back rounded to six digits, though it was set unrounded.
function assertClose(actual, expected, message, tolerance = 0.01) {
  assert.ok(Math.abs(actual - expected) < tolerance, `${message}: ${actual} is not ${expected}`);
}

// Two wheel steps of -1000 double the zoom twice, so the image is larger than the view on both axes.
async function zoomInTwice(page) {
  await page.mouse.move(750, 450);
  await page.mouse.wheel(0, -1000);
  await page.mouse.wheel(0, -1000);
  await page.waitForFunction(() =>
    /scale\(1\.59/.test(document.querySelector(".imageLayer").style.transform),
  );
}

describe("view transform", () => {
  test("a first opening shows the whole image fitted and centred", async () => {
    const { context, page } = await freshViewer();
    await openEntry(page);
    const view = await shownView(page);
    assertClose(view.zoom, fitted, "zoom", 1e-5);
    assertClose(view.x, centredX(fitted), "x");
    assert.equal(view.y, 0);
    await context.close();
  });

  test("a wheel step zooms about the pointer, keeping an axis that still fits centred", async () => {
    const { context, page } = await freshViewer();
    await openEntry(page);
    const before = await shownView(page);
    await page.mouse.move(750, 600);
    await page.mouse.wheel(0, -100);
    await page.waitForFunction(
      () => !/scale\(0\.398/.test(document.querySelector(".imageLayer").style.transform),
    );
    const view = await shownView(page);
    assertClose(view.zoom, fitted * 1.1, "zoom", 1e-5);
    assertClose(
      imagePoint(view, [750, 600])[1],
      imagePoint(before, [750, 600])[1],
      "image row under the pointer",
    );
    assertClose(view.x, centredX(view.zoom), "x");
    await context.close();
  });

  for (const [keys, factor] of [
    [["PageUp", "PageUp", "PageUp"], 1.331],
    [["Shift+PageUp"], 1.02],
    [["PageUp", "PageUp", "PageDown"], 1.21 * 0.9],
  ]) {
    test(`${keys.join(", ")} zoom by ${factor} about the view centre`, async () => {
      const { context, page } = await freshViewer();
      await openEntry(page);
      const before = await shownView(page);
      for (const key of keys) await page.keyboard.press(key);
      const view = await shownView(page);
      assertClose(view.zoom, fitted * factor, "zoom", 1e-5);
      assertClose(
        imagePoint(view, [750, 450])[1],
        imagePoint(before, [750, 450])[1],
        "image row at the centre",
      );
      await context.close();
    });
  }

  test("a drag pans within the clamps and hides the panels while it moves", async () => {
    const { context, page } = await freshViewer();
    await openEntry(page);
    await zoomInTwice(page);
    const start = await shownView(page);
    await page.mouse.move(750, 600);
    await page.mouse.down();
    await page.mouse.move(650, 550, { steps: 5 });
    assert.equal(await popupDisplay(page), "none");
    await page.mouse.up();
    assert.equal(await popupDisplay(page), "block");
    const moved = await shownView(page);
    assertClose(moved.x, start.x - 100, "x");
    assertClose(moved.y, start.y - 50, "y");

    const stroke = async (from, to) => {
      await page.mouse.move(...from);
      await page.mouse.down();
      await page.mouse.move(...to, { steps: 4 });
      await page.mouse.up();
    };
    for (let i = 0; i < 4; i++) await stroke([100, 20], [1400, 880]);
    assert.deepEqual(await shownView(page), { x: 0, y: 0, zoom: moved.zoom });
    for (let i = 0; i < 4; i++) await stroke([1400, 880], [100, 20]);
    const far = await shownView(page);
    assertClose(far.x, 1500 - imageWidth * moved.zoom, "x at the right edge");
    assertClose(far.y, 900 - imageHeight * moved.zoom, "y at the bottom edge");
    await context.close();
  });

  test("a wheel step over the config panel does not zoom", async () => {
    const { context, page } = await freshViewer();
    await openEntry(page);
    const before = await shownView(page);
    const transformBefore = await page.evaluate(() => document.querySelector(".imageLayer").style.transform);
    const box = await page.locator(".configPanel .infoLine").boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.wheel(0, -100);
    // A wheel step over the image after it comes later, so once that one shows, the first has been
    // taken: the zoom is a single step's.
    await page.mouse.move(750, 450);
    await page.mouse.wheel(0, -100);
    await page.waitForFunction(
      (shown) => document.querySelector(".imageLayer").style.transform !== shown,
      transformBefore,
    );
    assertClose((await shownView(page)).zoom, before.zoom * 1.1, "zoom", 1e-5);
    await context.close();
  });

  for (const [name, resize] of [
    [
      "a window resized while the view is open",
      async (page) => page.setViewportSize({ width: 1200, height: 900 }),
    ],
    [
      "the next start in a narrower window",
      async (page) => {
        // The shown view reaches the stored settings a moment after the last change.
        await page.waitForFunction((key) => {
          const stored = JSON.parse(localStorage.getItem("settings"))?.[key]?.view?.zoom;
          const shown = Number(
            document.querySelector(".imageLayer").style.transform.match(/scale\(([^)]+)\)/)[1],
          );
          return Math.abs(stored - shown) < 1e-5;
        }, entryKey);
        await page.setViewportSize({ width: 1200, height: 900 });
        await page.reload();
        await page.waitForSelector(`.markPanel:has(.mark.${entryKey})`);
        await openEntry(page);
      },
    ],
  ]) {
    test(`${name} keeps the centre: 300 px narrower moves the image 150 px left`, async () => {
      const { context, page } = await freshViewer();
      await openEntry(page);
      await zoomInTwice(page);
      const before = await shownView(page);
      await resize(page);
      await page.waitForFunction(() => document.querySelector(".viewLayer").clientWidth === 1200);
      const view = await shownView(page);
      assert.deepEqual(view, { x: before.x - 150, y: before.y, zoom: before.zoom });
      await context.close();
    });
  }
});

describe("touch", () => {
  const touchOptions = { hasTouch: true };
  const touches = (points) => points.map(([x, y], id) => ({ x, y, id }));

  test("a two-finger pinch with one finger held still zooms about that finger", async () => {
    const { context, page } = await freshViewer(touchOptions);
    await openEntry(page);
    const before = await shownView(page);
    const cdp = await context.newCDPSession(page);
    const send = (type, points) =>
      cdp.send("Input.dispatchTouchEvent", { type, touchPoints: touches(points) });
    await send("touchStart", [
      [700, 500],
      [800, 500],
    ]);
    // From 100 to 200 px apart on a 1500 px layer: 1 + (200² - 100²) / (200 * 1500) = 1.1.
    await send("touchMove", [
      [700, 500],
      [900, 500],
    ]);
    await send("touchEnd", []);
    const view = await shownView(page);
    assertClose(view.zoom, fitted * 1.1, "zoom", 1e-5);
    assertClose(
      imagePoint(view, [700, 500])[1],
      imagePoint(before, [700, 500])[1],
      "image row under the still finger",
    );
    assertClose(view.x, centredX(view.zoom), "x");
    assert.equal(await popupDisplay(page), "block");
    await context.close();
  });

  test("a tap shows one burst; the mouse press reported for it is ignored", async () => {
    const { context, page } = await freshViewer(touchOptions);
    await openEntry(page);
    // The page knows the reported press by the time since the touch ended, and on a busy machine the
    // browser reports it later than a user's would: the page's clock stands still, its timers run on.
    await page.clock.setFixedTime(Date.now());
    await page.evaluate(() => {
      window.mousePresses = 0;
      document.querySelector(".inputLayer").addEventListener("mousedown", () => (window.mousePresses += 1));
      window.effectsMade = 0;
      new MutationObserver((records) => {
        for (const record of records) window.effectsMade += record.addedNodes.length;
      }).observe(document.querySelector(".effectLayer"), { childList: true });
    });
    await page.touchscreen.tap(400, 600);
    await page.waitForFunction(() => window.mousePresses > 0);
    assert.equal(await page.evaluate(() => window.effectsMade), 7);
    await context.close();
  });

  test("a one-finger drag pans and the panels come back when it lifts", async () => {
    const { context, page } = await freshViewer(touchOptions);
    await openEntry(page);
    await zoomInTwice(page);
    const start = await shownView(page);
    const cdp = await context.newCDPSession(page);
    const send = (type, points) =>
      cdp.send("Input.dispatchTouchEvent", { type, touchPoints: touches(points) });
    await send("touchStart", [[700, 500]]);
    await send("touchMove", [[680, 500]]);
    await send("touchMove", [[650, 470]]);
    assert.equal(await popupDisplay(page), "none");
    await send("touchEnd", []);
    assert.equal(await popupDisplay(page), "block");
    const view = await shownView(page);
    assertClose(view.x, start.x - 50, "x");
    assertClose(view.y, start.y - 30, "y");
    await context.close();
  });
});

describe("the right button", () => {
  const places = {
    "the image": async () => [750, 600],
    "a side panel": async (page) => {
      const box = await page.locator(".sidePanel.left").boundingBox();
      return [box.x + box.width / 2, box.y + box.height / 2];
    },
    "the config panel": async (page) => {
      const box = await page.locator(".configPanel .infoLine").boundingBox();
      return [box.x + 5, box.y + box.height / 2];
    },
  };

  for (const [name, place] of Object.entries(places)) {
    test(`a press on ${name} closes the view; only the menu that follows is suppressed`, async () => {
      const { context, page } = await freshViewer();
      await openEntry(page);
      await page.evaluate(() => {
        window.menus = [];
        window.addEventListener("contextmenu", (event) => window.menus.push(event.defaultPrevented));
      });
      const [x, y] = await place(page);
      await page.mouse.click(x, y, { button: "right" });
      await page.waitForFunction(() => document.querySelector(".viewLayer").style.display === "none");
      assert.equal(await viewShown(page), false);
      assert.equal(await page.locator(".effectLayer > img").count(), 0);
      await page.mouse.click(400, 300, { button: "right" });
      assert.deepEqual(await page.evaluate(() => window.menus), [true, false]);
      await context.close();
    });
  }
});

describe("click effects", () => {
  // The effect images there are, each with its source, box centre, width and opacity: after each change of
  // the layer (every image it gains or loses shows in a sample of its own, however late the frames come)
  // and at each frame, from before the presses until the layer is empty again.
  async function sampleEffects(page, presses) {
    await page.evaluate(() => {
      window.samples = [];
      window.effectsSeen = false;
      const layer = document.querySelector(".effectLayer");
      const sample = () => {
        window.effectsSeen ||= layer.childElementCount > 0;
        window.samples.push(
          Array.from(layer.children, (image) => {
            const box = image.getBoundingClientRect();
            return {
              name: image.getAttribute("src"),
              x: box.x + box.width / 2,
              y: box.y + box.height / 2,
              width: box.width,
              opacity: Number(getComputedStyle(image).opacity),
            };
          }),
        );
      };
      new MutationObserver(sample).observe(layer, { childList: true });
      const everyFrame = () => {
        if (window.effectsSeen && layer.childElementCount === 0) return;
        sample();
        requestAnimationFrame(everyFrame);
      };
      requestAnimationFrame(everyFrame);
    });
    await presses();
    await page.waitForFunction(
      () => window.effectsSeen && document.querySelector(".effectLayer").childElementCount === 0,
    );
    return page.evaluate(() => window.samples);
  }

  test("a press shows seven images on the point, which grow, fade and are gone after their time", async () => {
    const { context, page } = await freshViewer();
    await openEntry(page);
    // The transitions each image runs, read as soon as the press has made them.
    await page.evaluate(() => {
      window.addEventListener(
        "mousedown",
        () => {
          window.transitions = Array.from(document.querySelectorAll(".effectLayer > img"), (image) =>
            image.getAnimations().map((animation) => {
              const [from, to] = animation.effect.getKeyframes();
              const property = animation.transitionProperty;
              const timing = animation.effect.getTiming();
              return {
                property,
                from: from[property],
                to: to[property],
                duration: timing.duration,
                easing: timing.easing,
              };
            }),
          );
        },
        { once: true },
      );
    });
    const samples = await sampleEffects(page, async () => {
      await page.mouse.move(400, 600);
      await page.mouse.down();
      await page.mouse.up();
    });
    // The wait for the empty layer is the check that they are gone.
    assert.equal(Math.max(...samples.map((images) => images.length)), 7);

    const transitions = await page.evaluate(() => window.transitions);
    // Without a rendered start state there would be no transition at all.
    const sizeChange = (animations) =>
      ["width", "height"].map((property) => {
        const found = animations.find((animation) => animation.property === property);
        assert.ok(found, `a ${property} transition runs`);
        return found;
      });
    for (const [index, from, to] of [
      [0, "5px", "80px"],
      [1, "40px", "2px"],
    ]) {
      for (const size of sizeChange(transitions[index])) {
        assert.deepEqual(size, { property: size.property, from, to, duration: 200, easing: "linear" });
      }
    }
    for (const star of transitions.slice(2)) {
      for (const size of sizeChange(star)) {
        assert.equal(size.duration, 400);
        assert.ok(
          Number.parseFloat(size.from) >= 5 && Number.parseFloat(size.from) < 10,
          `star start ${size.from}`,
        );
        assert.ok(Number.parseFloat(size.to) >= 5 && Number.parseFloat(size.to) < 15, `star end ${size.to}`);
      }
      assert.ok(star.some((animation) => animation.property === "transform" && animation.duration === 400));
    }

    const circles = samples.flat().filter((image) => image.name.endsWith("ce_circle.png"));
    const stars = samples.flat().filter((image) => image.name.endsWith("ce_star.png"));
    assert.ok(circles.length > 0 && stars.length > 0, "circle and stars sampled");
    for (const circle of circles) {
      assert.ok(
        Math.abs(circle.x - 400) < 1 && Math.abs(circle.y - 600) < 1,
        `circle centred: ${circle.x}, ${circle.y}`,
      );
    }
    assert.ok(
      stars.every((star) => star.opacity <= 0.3),
      "stars at 30 % opacity at most",
    );
    for (const star of stars) assert.ok(Math.hypot(star.x - 400, star.y - 600) < 61, "star within 60 px");
    // The circle and the second image last 0.2 s, the stars 0.4 s.
    assert.ok(
      samples.some(
        (images) => images.length === 5 && images.every((image) => image.name.endsWith("ce_star.png")),
      ),
    );
    await context.close();
  });

  test("a press on a running effect reaches the image below it", async () => {
    const { context, page } = await freshViewer();
    await openEntry(page);
    // Both presses go out at once, so the second lands while the first burst runs however busy the
    // machine: a press after the other waits for the browser's answer to the one before.
    const cdp = await context.newCDPSession(page);
    const samples = await sampleEffects(page, () =>
      Promise.all(
        ["mousePressed", "mouseReleased", "mousePressed", "mouseReleased"].map((type) =>
          cdp.send("Input.dispatchMouseEvent", { type, x: 400, y: 600, button: "left", clickCount: 1 }),
        ),
      ),
    );
    assert.equal(Math.max(...samples.map((images) => images.length)), 14);
    await context.close();
  });
});

describe("fullscreen", () => {
  for (const [name, keys, toggles] of [
    ["F4 on the selection screen", ["F4"], true],
    ["Alt+Enter on the selection screen", ["Alt+Enter"], true],
    ["Alt+F4", ["Alt+F4"], false],
    ["Control+F4", ["Control+F4"], false],
  ]) {
    test(`${name} ${toggles ? "toggles" : "does not toggle"} fullscreen`, async () => {
      const { context, page } = await freshViewer();
      for (const key of keys) await page.keyboard.press(key);
      if (toggles) await page.waitForFunction(() => document.fullscreenElement === document.documentElement);
      // Nothing in the page tells when a request it did not make would have come: this wait stays.
      else await page.waitForTimeout(300);
      assert.equal(
        await page.evaluate(() => document.fullscreenElement === document.documentElement),
        toggles,
      );
      if (toggles) {
        await page.keyboard.press(keys[0]);
        await page.waitForFunction(() => document.fullscreenElement === null);
      }
      await context.close();
    });
  }

  test("F4 on the view screen enters fullscreen and leaves the view open", async () => {
    const { context, page } = await freshViewer();
    await openEntry(page);
    await page.keyboard.press("F4");
    await page.waitForFunction(() => document.fullscreenElement === document.documentElement);
    assert.equal(await viewShown(page), true);
    await context.close();
  });
});
