import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { serveViewer } from "./harness.mjs";

const viewers = serveViewer();

// A fresh viewer with its selection screen built.
async function freshViewer() {
  const viewer = await viewers.open();
  await viewer.page.waitForFunction(() => document.querySelector(".tail.info")?.textContent !== "");
  return viewer;
}

const panelOf = (page, key) => page.locator(`.markPanel:has(.mark.${key})`);
const markOf = (page, key) => page.locator(`.mark.${key}`);
const button = (page, caption) =>
  page.locator(".configPanel .button").filter({ hasText: new RegExp(`^${caption}$`) });

async function openEntry(page, key) {
  await panelOf(page, key).click();
  await page.locator(".viewLayer").waitFor({ state: "visible" });
}

async function backToSelection(page) {
  await button(page, "一覧に戻る").click();
  await page.locator(".selectLayer").waitFor({ state: "visible" });
}

// Captions of the variant buttons that are on, in panel order.
function onCodes(page) {
  return page.locator(".configPanel .sabunBox .button.on").allTextContents();
}

describe("selection screen", () => {
  test("a fresh start shows 29 panels, each marked New, and Completed 0/29", async () => {
    const { context, page, consoleLines } = await freshViewer();
    assert.equal(await page.locator(".selectArea > .markPanel").count(), 29);
    assert.deepEqual(new Set(await page.locator(".mark").allTextContents()), new Set(["New"]));
    assert.equal(await page.locator(".tail.info").textContent(), "Completed 0/29");
    assert.ok(consoleLines.includes("PNG枚数:91 差分組合総数:408"));
    assert.deepEqual(
      consoleLines.filter((line) => line.startsWith("pageerror")),
      [],
    );
    await context.close();
  });

  test("at most three columns of 480 px panels, centred", async () => {
    const { context, page } = await freshViewer();
    await page.setViewportSize({ width: 2400, height: 900 });
    const lefts = await page
      .locator(".selectPanel")
      .evaluateAll((panels) =>
        panels
          .slice(0, 4)
          .map((panel) => [Math.round(panel.getBoundingClientRect().left), panel.offsetWidth]),
      );
    // Three columns and two gaps of 20 px, centred in 2400 px.
    assert.deepEqual(lefts, [
      [460, 480],
      [960, 480],
      [1460, 480],
      [460, 480],
    ]);
    await context.close();
  });
});

describe("view screen", () => {
  test("opening raises the view count, returning clears New", async () => {
    const { context, page } = await freshViewer();
    await openEntry(page, "r20230214");
    assert.equal(await page.locator(".configPanel .info").textContent(), "閲覧回数:1 表示済差分:1/24");
    assert.equal(await page.locator(".configPanel .infoLine > span").first().textContent(), "ひなたぼっこ");
    await backToSelection(page);
    assert.equal(await markOf(page, "r20230214").textContent(), "");
    await openEntry(page, "r20230214");
    assert.equal(await page.locator(".configPanel .info").textContent(), "閲覧回数:2 表示済差分:1/24");
    await context.close();
  });

  test("an entry without variants turns Complete on its first return", async () => {
    const { context, page } = await freshViewer();
    await openEntry(page, "r20230214ci");
    assert.equal(await page.locator(".configPanel .line").count(), 1);
    await backToSelection(page);
    assert.equal(await markOf(page, "r20230214ci").textContent(), "Complete");
    assert.equal(
      await markOf(page, "r20230214ci").evaluate((mark) => getComputedStyle(mark).color),
      "rgb(255, 222, 97)",
    );
    assert.equal(await page.locator(".tail.info").textContent(), "Completed 1/29");
    await context.close();
  });

  test("a code forced by the entry's rule shows grey and takes no click; a press on it drags the panel", async () => {
    const { context, page } = await freshViewer();
    await openEntry(page, "r20231226");
    await button(page, "スカーフ").click();
    const ball = button(page, "ボール");
    assert.equal(await ball.getAttribute("class"), "button disable");
    assert.equal(await ball.evaluate((element) => getComputedStyle(element).color), "rgb(121, 121, 121)");
    const box = await ball.boundingBox();
    const panelBefore = await page.locator(".configPanel").boundingBox();
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    assert.equal(await ball.getAttribute("class"), "button disable");
    assert.deepEqual(await onCodes(page), ["スカーフ"]);
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2 + 40, box.y + box.height / 2 + 30, { steps: 4 });
    await page.mouse.up();
    const panelAfter = await page.locator(".configPanel").boundingBox();
    assert.deepEqual([panelAfter.x - panelBefore.x, panelAfter.y - panelBefore.y], [40, 30]);
    await context.close();
  });

  test("the side panels step through the presets and wrap both ways", async () => {
    const { context, page } = await freshViewer();
    await openEntry(page, "r20230214");
    const right = page.locator(".sidePanel.right");
    const left = page.locator(".sidePanel.left");
    const seen = [];
    for (const side of [right, right, right, right, left]) {
      await side.click();
      seen.push(await onCodes(page));
    }
    assert.deepEqual(seen, [
      ["スカーフ"],
      ["ボール", "スカーフ"],
      ["布", "長袖", "汗"],
      [],
      ["布", "長袖", "汗"],
    ]);
    await context.close();
  });

  test("a secondary-button press on a side panel or the config panel closes the view", async () => {
    const { context, page } = await freshViewer();
    for (const selector of [".sidePanel.left", ".configPanel .infoLine"]) {
      await openEntry(page, "r20230321");
      const box = await page.locator(selector).boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.mouse.down({ button: "right" });
      await page.mouse.up({ button: "right" });
      await page.locator(".selectLayer").waitFor({ state: "visible" });
      assert.equal(await page.locator(".viewLayer").isVisible(), false);
    }
    await context.close();
  });

  test("with the pointer resting top left, the config panel shows in its place at once and both panels stay", async () => {
    const { context, page } = await freshViewer();
    // From the frame in which the view layer shows until shortly before the automatic hide, each frame's
    // config panel place and the opacities of both kinds of panels.
    await page.evaluate(() => {
      window.panelFrames = [];
      const view = document.querySelector(".viewLayer");
      const observer = new MutationObserver(() => {
        if (view.style.display === "none") return;
        observer.disconnect();
        const shownAt = performance.now();
        const sample = () => {
          // A frame late under load may already fall after the hide.
          if (performance.now() - shownAt >= 1800) {
            window.panelFramesDone = true;
            return;
          }
          const panel = document.querySelector(".configPanel");
          const { left, top } = panel.getBoundingClientRect();
          const sides = [...document.querySelectorAll(".sidePanel")].map((side) =>
            Number(getComputedStyle(side).opacity),
          );
          window.panelFrames.push({
            left,
            top,
            opacity: [Number(getComputedStyle(panel).opacity), ...sides],
          });
          requestAnimationFrame(sample);
        };
        requestAnimationFrame(sample);
      });
      observer.observe(view, { attributes: true, attributeFilter: ["style"] });
    });
    // A point on the first entry's panel that an unplaced config panel, at the view's corner, would cover.
    const entry = await panelOf(page, "r20230214").boundingBox();
    const rest = { x: 200, y: entry.y + 20 };
    await page.mouse.click(rest.x, rest.y);
    await page.waitForFunction(() => window.panelFramesDone, null, { timeout: 10_000 });
    const frames = await page.evaluate(() => window.panelFrames);
    const placed = await page.locator(".configPanel").boundingBox();
    assert.ok(
      rest.x > 60 && rest.x < placed.width && rest.y < placed.height && rest.x < placed.x,
      JSON.stringify(placed),
    );
    assert.deepEqual(
      [...new Set(frames.map((frame) => `${frame.left},${frame.top}`))],
      [`${1500 / 2 - 300},0`],
    );
    assert.deepEqual(
      frames.filter((frame) => frame.opacity.some((opacity) => opacity !== 1)),
      [],
    );
    await context.close();
  });

  test("the config panel stops at the limits of the view when dragged far", async () => {
    const { context, page } = await freshViewer();
    await openEntry(page, "r20230214");
    const panel = page.locator(".configPanel");
    const start = await page.locator(".configPanel .infoLine").boundingBox();
    const drag = async (dx, dy) => {
      await page.mouse.move(start.x + 5, start.y + 5);
      await page.mouse.down();
      await page.mouse.move(start.x + 5 + dx, start.y + 5 + dy, { steps: 5 });
      await page.mouse.up();
    };
    await drag(-3000, 3000);
    const rect = await panel.evaluate((element) => element.getBoundingClientRect().toJSON());
    // All but 60 px of the 600 px panel may leave the view to the left, all but 20 px to the bottom.
    assert.deepEqual([rect.left, rect.top], [60 - 600, 900 - 20]);
    await context.close();
  });

  test("the composed canvas holds the base image with the layers stacked on it", async () => {
    const { context, page } = await freshViewer();
    await openEntry(page, "r20230214");
    // Two steps to the preset with both layers, each awaited: nothing orders two compositions in flight,
    // so the first one could land last.
    for (let step = 0; step < 2; step++) {
      await page.evaluate(() => (window.shownBefore = document.querySelector(".imageLayer > canvas")));
      await page.locator(".sidePanel.right").click();
      await page.waitForFunction(() => {
        const canvas = document.querySelector(".imageLayer > canvas");
        return canvas !== null && canvas !== window.shownBefore;
      });
    }
    // Points where only the top layer (su) lies over the base, and where it lies over the bg layer too.
    const probe = await page.evaluate(async () => {
      async function pixels(src) {
        const image = new Image();
        image.src = src;
        await image.decode();
        const canvas = document.createElement("canvas");
        canvas.width = image.naturalWidth;
        canvas.height = image.naturalHeight;
        const context = canvas.getContext("2d");
        context.drawImage(image, 0, 0);
        return { width: canvas.width, data: context.getImageData(0, 0, canvas.width, canvas.height).data };
      }
      const base = await pixels("./png/r20230214.png");
      const su = await pixels("./viewerData/r20230214_su.png");
      const bg = await pixels("./viewerData/r20230214_bg.png");
      const at = (picture, x, y) =>
        Array.from(picture.data.slice((y * picture.width + x) * 4, (y * picture.width + x) * 4 + 4));
      // A fill of a band, away from its outline and its label.
      const isFill = (alpha) => alpha > 100 && alpha < 200;
      const shown = document.querySelector(".imageLayer > canvas").getContext("2d");
      const points = {};
      const x = Math.round(base.width * 0.9) - 20;
      for (let y = 0; y < base.data.length / 4 / base.width; y += 7) {
        const [s, b] = [at(su, x, y)[3], at(bg, x, y)[3]];
        const kind = isFill(s) && b === 0 ? "suOnly" : isFill(s) && isFill(b) ? "both" : null;
        if (kind && !points[kind]) {
          points[kind] = {
            base: at(base, x, y),
            su: at(su, x, y),
            bg: at(bg, x, y),
            shown: Array.from(shown.getImageData(x, y, 1, 1).data),
          };
        }
      }
      return points;
    });
    const over = (top, bottom) =>
      bottom.map((channel, i) => (i === 3 ? 255 : (top[i] * top[3] + channel * (255 - top[3])) / 255));
    const near = (actual, expected) => actual.every((channel, i) => Math.abs(channel - expected[i]) <= 3);
    for (const [kind, expected] of [
      ["suOnly", over(probe.suOnly.su, probe.suOnly.base)],
      ["both", over(probe.both.su, over(probe.both.bg, probe.both.base))],
    ]) {
      assert.ok(near(probe[kind].shown, expected), `${kind}: ${probe[kind].shown} against ${expected}`);
      assert.ok(!near(probe[kind].shown, probe[kind].base), `${kind} shows a layer over the base`);
    }
    await context.close();
  });

  test("changes in quick succession reach the stored settings in one later write", async () => {
    const { context, page } = await freshViewer();
    await openEntry(page, "r20230214");
    await page.waitForFunction(
      () => JSON.parse(localStorage.getItem("settings"))?.r20230214?.viewCount === 1,
    );
    const { rightAfter, writes, stored } = await page.evaluate(async () => {
      const read = () => JSON.parse(localStorage.getItem("settings")).r20230214.sabun.su;
      const landed = async (value) => {
        while (read() !== value) await new Promise((resolve) => setTimeout(resolve, 10));
      };
      let writes = 0;
      const setItem = Storage.prototype.setItem;
      Storage.prototype.setItem = function (...args) {
        writes += 1;
        return setItem.apply(this, args);
      };
      const scarf = [...document.querySelectorAll(".configPanel .button")].find(
        (b) => b.textContent === "スカーフ",
      );
      for (let i = 0; i < 3; i++) scarf.click(); // on, off, on
      const rightAfter = read();
      await landed(true);
      const stored = read();
      // A later change's write lands after any write the three clicks still had coming.
      scarf.click();
      await landed(false);
      return { rightAfter, writes, stored };
    });
    assert.equal(rightAfter, false, "nothing is written while changes go on");
    assert.equal(stored, true);
    assert.equal(writes, 2, "one write for the three changes, one for the later one");
    await context.close();
  });

  test("hovering an opened entry previews its last selection with the entry's alignment", async () => {
    const { context, page } = await freshViewer();
    await openEntry(page, "r20230418ci");
    await page.locator(".sidePanel.right").click();
    await backToSelection(page);
    await page.mouse.move(5, 5);
    const thumbCanvas = panelOf(page, "r20230418ci").locator(".thumb > canvas");
    assert.equal(await thumbCanvas.count(), 0);
    await panelOf(page, "r20230418ci").hover();
    await thumbCanvas.waitFor();
    assert.equal(await thumbCanvas.evaluate((canvas) => getComputedStyle(canvas).objectPosition), "50% 100%");
    await page.mouse.move(5, 5);
    await thumbCanvas.waitFor({ state: "detached" });
    await panelOf(page, "r20230214").hover();
    // A preview would show by now; nothing in the page marks one not started.
    await page.waitForTimeout(300);
    assert.equal(await panelOf(page, "r20230214").locator(".thumb > canvas").count(), 0);
    await context.close();
  });
});
