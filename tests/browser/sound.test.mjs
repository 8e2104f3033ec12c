import assert from "node:assert/strict";
import { test } from "node:test";

import { soundManager } from "../../page/sound/soundManager.js";
import { serveViewer } from "./harness.mjs";

const viewer = serveViewer();

// Every sound that howler holds, in the order made, as file name (without extension) and state.
function sounds(page) {
  return page.evaluate(() =>
    Howler._howls.map((howl) => ({
      name: String(howl._src).replace(/^.*\//, "").replace(/\.ogg$/, ""),
      voice: String(howl._src).includes("/voice/"),
      playing: howl.playing(),
    })),
  );
}

const names = (list) => list.map((sound) => sound.name);

test("every file that the effect and voice tables name decodes as audio", async () => {
  const files = [
    ...Object.values(soundManager.SEList).map((row) => `sound/se/${row.file.replace(".wav", ".ogg")}`),
    ...new Set(soundManager.voiceList.map((row) => `sound/voice/${row[0].replace(".wav", ".ogg")}`)),
  ];
  assert.equal(files.length, 10 + 33);
  const { context, page } = await viewer.open();
  const results = await page.evaluate(async (urls) => {
    const audio = new OfflineAudioContext(1, 1, 44100);
    return Promise.all(
      urls.map(async (url) => {
        try {
          const response = await fetch(url);
          if (!response.ok) return `${url}: ${response.status}`;
          const buffer = await audio.decodeAudioData(await response.arrayBuffer());
          return buffer.duration > 0.03 ? "ok" : `${url}: ${buffer.duration} s`;
        } catch (error) {
          return `${url}: ${error}`;
        }
      }),
    );
  }, files);
  assert.deepEqual(results.filter((result) => result !== "ok"), []);
  await context.close();
});

test("an entry opened in mode 2 plays one clip and the loops; presses and mode 0 sound as chosen", async () => {
  const { context, page, consoleLines } = await viewer.open();
  // Its first preset has the ball gag on, so it has voice.
  await page.locator(".markPanel", { has: page.locator(".mark.r20240130") }).click();
  const clipPlays = () => Howler._howls.some((howl) => String(howl._src).includes("/voice/") && howl.playing());
  await page.waitForFunction(clipPlays);
  // Both loops take their first step within a second.
  const loopsStarted = () =>
    ["/nawa.ogg", "/kinuzure2.ogg"].every((file) => Howler._howls.some((howl) => String(howl._src).endsWith(file)));
  await page.waitForFunction(loopsStarted, null, { timeout: 1500 });
  let heard = await sounds(page);
  assert.equal(heard.filter((sound) => sound.voice).length, 1);
  assert.equal(names(heard)[0], "click");

  // A press on the image: a click and a new clip that cuts the first.
  const before = heard.length;
  await page.mouse.click(750, 500);
  // A clip reports playing once howler has loaded it.
  await page.waitForFunction(() => {
    const voices = Howler._howls.filter((howl) => String(howl._src).includes("/voice/"));
    return voices.length === 2 && voices[1].playing();
  });
  heard = await sounds(page);
  assert.deepEqual(
    heard.filter((sound) => sound.voice).map((sound) => sound.playing),
    [false, true],
  );
  assert.ok(names(heard.slice(before)).includes("click"));

  // Mode 0: the ambient sounds and the voice fall silent.
  await page.locator(".configPanel .button", { hasText: "再生しない" }).click();
  heard = await sounds(page);
  assert.deepEqual(heard.filter((sound) => sound.playing && sound.name !== "click"), []);

  // A code switched on and a press on the image play only their clicks; a locked button plays nothing.
  const silentFrom = heard.length;
  const cloth = page.locator(".configPanel .button").filter({ hasText: /^布$/ });
  await cloth.click();
  await page.mouse.click(750, 500);
  // The mandatory gag that is on takes no pointer input.
  const locked = await cloth.boundingBox();
  await page.mouse.click(locked.x + locked.width / 2, locked.y + locked.height / 2);
  await page.waitForTimeout(6000);
  heard = await sounds(page);
  assert.deepEqual(names(heard.slice(silentFrom)), ["click", "click"]);
  assert.deepEqual(consoleLines.filter((line) => line.startsWith("pageerror")), []);
  await context.close();
});

test("in mode 1 the clips follow one another through howler's end events, one at a time", async () => {
  const { context, page } = await viewer.open();
  await page.locator(".markPanel", { has: page.locator(".mark.r20240130") }).click();
  await page.waitForFunction(() => Howler._howls.some((howl) => String(howl._src).includes("/voice/")));
  await page.locator(".configPanel .button", { hasText: "連続再生" }).click();
  // The switch cuts the opening clip; a third clip can only start after the second one has ended.
  const seen = await page.evaluate(async () => {
    const voices = () => Howler._howls.filter((howl) => String(howl._src).includes("/voice/"));
    const deadline = performance.now() + 15000;
    let mostAtOnce = 0;
    while (voices().length < 3 && performance.now() < deadline) {
      mostAtOnce = Math.max(mostAtOnce, voices().filter((howl) => howl.playing()).length);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    return { clips: voices().length, mostAtOnce };
  });
  assert.deepEqual(seen, { clips: 3, mostAtOnce: 1 });
  await context.close();
});
