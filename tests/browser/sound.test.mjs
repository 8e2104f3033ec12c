import assert from "node:assert/strict";
import { test } from "node:test";

import { soundManager } from "../../page/sound/soundManager.js";
import { serveViewer } from "./harness.mjs";

const viewer = serveViewer();

// Records every sound the page starts, in order, as its Howl and the sound's id, whether a Howl plays one
// sound or many. A sound that howler held back until its file loaded is played again under its id, so
// each id counts once. `played` stays set from howler's "play" event on: a clip may be over before a
// busy machine looks at it again.
async function recordSounds(page) {
  await page.evaluate(() => {
    window.startedSounds = [];
    const play = Howl.prototype.play;
    Howl.prototype.play = function (...args) {
      const id = play.apply(this, args);
      if (!window.startedSounds.some((sound) => sound.howl === this && sound.id === id)) {
        const sound = { howl: this, id, played: false };
        this.once("play", () => (sound.played = true), id);
        window.startedSounds.push(sound);
      }
      return id;
    };
    const fileOf = (howl) => String(howl._src).replace(/^.*\/sound\//, "");
    window.startedOf = (folder) =>
      window.startedSounds.filter(({ howl }) => fileOf(howl).startsWith(folder + "/"));
    window.shownSounds = () =>
      window.startedSounds.map(({ howl, id, played }) => ({
        name: fileOf(howl)
          .replace(/^.*\//, "")
          .replace(/\.ogg$/, ""),
        voice: fileOf(howl).startsWith("voice/"),
        playing: howl.playing(id),
        played,
      }));
  });
}

// Every sound started, in order, as file name (without extension) and state.
const sounds = (page) => page.evaluate(() => window.shownSounds());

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
  assert.deepEqual(
    results.filter((result) => result !== "ok"),
    [],
  );
  await context.close();
});

test("an entry opened in mode 2 plays one clip and the loops; presses and mode 0 sound as chosen", async () => {
  const { context, page, consoleLines } = await viewer.open();
  await recordSounds(page);
  // Its first preset has the ball gag on, so it has voice.
  await page.locator(".markPanel", { has: page.locator(".mark.r20240130") }).click();
  await page.waitForFunction(() => window.startedOf("voice").some(({ played }) => played));
  // Both loops take their first step; how soon, on a busy machine, is no matter for this test.
  const loopsStarted = () =>
    ["/nawa.ogg", "/kinuzure2.ogg"].every((file) =>
      window.startedOf("se").some(({ howl }) => String(howl._src).endsWith(file)),
    );
  await page.waitForFunction(loopsStarted);
  let heard = await sounds(page);
  assert.equal(heard.filter((sound) => sound.voice).length, 1);
  // The panel's click: whether it starts before the clip is up to which of their files loads first.
  assert.equal(names(heard).filter((name) => name === "click").length, 1);

  // A press on the image: a click and a new clip that cuts the first.
  const before = heard.length;
  await page.mouse.click(750, 500);
  await page.waitForFunction(() => {
    const voices = window.startedOf("voice");
    return voices.length === 2 && voices[1].played;
  });
  heard = await sounds(page);
  assert.equal(heard.filter((sound) => sound.voice)[0].playing, false);
  assert.ok(names(heard.slice(before)).includes("click"));

  // Mode 0: the ambient sounds and the voice fall silent.
  await page.locator(".configPanel .button", { hasText: "再生しない" }).click();
  heard = await sounds(page);
  assert.deepEqual(
    heard.filter((sound) => sound.playing && sound.name !== "click"),
    [],
  );

  // A code switched on and a press on the image play only their clicks; a locked button plays nothing.
  const silentFrom = heard.length;
  const cloth = page.locator(".configPanel .button").filter({ hasText: /^布$/ });
  await cloth.click();
  await page.mouse.click(750, 500);
  // The mandatory gag that is on takes no pointer input.
  const locked = await cloth.boundingBox();
  await page.mouse.click(locked.x + locked.width / 2, locked.y + locked.height / 2);
  // An ambient loop left running takes its next step within five seconds; a step not taken marks nothing.
  await page.waitForTimeout(6000);
  heard = await sounds(page);
  assert.deepEqual(names(heard.slice(silentFrom)), ["click", "click"]);
  assert.deepEqual(
    consoleLines.filter((line) => line.startsWith("pageerror")),
    [],
  );
  await context.close();
});

test("in mode 1 the clips follow one another through howler's end events, one at a time", async () => {
  const { context, page } = await viewer.open();
  await recordSounds(page);
  await page.locator(".markPanel", { has: page.locator(".mark.r20240130") }).click();
  await page.waitForFunction(() => window.startedOf("voice").length > 0);
  await page.locator(".configPanel .button", { hasText: "連続再生" }).click();
  // The switch cuts the opening clip; a third clip can only start after the second one has ended. The
  // limit only ends a run whose clips stop coming; a busy machine takes its time.
  const seen = await page.evaluate(async () => {
    const voices = () => window.startedOf("voice");
    const deadline = performance.now() + 60000;
    let mostAtOnce = 0;
    while (voices().length < 3 && performance.now() < deadline) {
      mostAtOnce = Math.max(mostAtOnce, voices().filter(({ howl, id }) => howl.playing(id)).length);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    return { clips: voices().length, mostAtOnce };
  });
  assert.deepEqual(seen, { clips: 3, mostAtOnce: 1 });
  await context.close();
});

test("300 variant presses in mode 2 leave howler one idle Howl per file and none of a sound that is over", async () => {
  const files = new Set([
    ...Object.values(soundManager.SEList).map((row) => row.file),
    ...soundManager.voiceList.map((row) => row[0]),
  ]);
  const { context, page, consoleLines } = await viewer.open();
  await recordSounds(page);
  await page.locator(".markPanel", { has: page.locator(".mark.r20230214") }).click();
  await page.locator(".viewLayer").waitFor({ state: "visible" });
  // With the ball gag on, every change cuts the clip and plays another; the scarf plays kamase each time
  // it goes on.
  await page
    .locator(".configPanel .button")
    .filter({ hasText: /^ボール$/ })
    .click();
  const scarf = await page
    .locator(".configPanel .button")
    .filter({ hasText: /^スカーフ$/ })
    .boundingBox();
  for (let press = 0; press < 300; press++) {
    await page.mouse.click(scarf.x + scarf.width / 2, scarf.y + scarf.height / 2);
  }
  await page.waitForFunction(() => window.startedOf("voice").at(-1)?.played);
  await page.evaluate(() => {
    window.howlerHolds = () => ({
      idle: Howler._howls.filter((howl) => !howl.playing()).map((howl) => String(howl._src)),
      clicks: window.shownSounds().filter((sound) => sound.name === "click").length,
    });
  });
  // Each sound has a Howl of its own while it plays; each file keeps one more, idle, that holds it loaded.
  // A sound that has just ended keeps its Howl until howler's "end" event, a task later, lets it go: the
  // test waits for a moment between such tasks, which a Howl that is never let go keeps from coming.
  const held = await page
    .waitForFunction(() => {
      const holds = window.howlerHolds();
      return new Set(holds.idle).size === holds.idle.length && holds;
    })
    .then(
      (holds) => holds.jsonValue(),
      () => page.evaluate(() => window.howlerHolds()),
    );
  // The entry's panel, the ball gag and the presses.
  assert.equal(held.clicks, 302);
  const { idle } = held;
  assert.equal(new Set(idle).size, idle.length, `idle Howls: ${idle}`);
  assert.ok(idle.length <= files.size, `${idle.length} idle Howls for ${files.size} files`);
  // Sounds of one file still play side by side: five presses in one go switch the scarf on three times.
  const together = await page.evaluate(() => {
    const button = [...document.querySelectorAll(".configPanel .button")].find(
      (element) => element.textContent === "スカーフ",
    );
    const before = window.startedSounds.length;
    for (let press = 0; press < 5; press++) button.click();
    return window.startedSounds
      .slice(before)
      .filter(({ howl, id }) => String(howl._src).endsWith("/kamase.ogg") && howl.playing(id)).length;
  });
  assert.equal(together, 3);
  assert.deepEqual(
    consoleLines.filter((line) => line.startsWith("pageerror")),
    [],
  );
  await context.close();
});
