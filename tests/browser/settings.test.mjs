// Stored settings that are well-formed JSON but hold bad values, in a plain browser's local storage.
import assert from "node:assert/strict";
import { test } from "node:test";

import { assertFitted, openEntry, serveViewer } from "./harness.mjs";

const viewers = serveViewer();
const badKey = "r20230418ci";
const nextKey = "r20230214";

// The viewer with `text` already stored, as a visit before this one left it.
async function openWithStored(text) {
  const context = await viewers.browser.newContext({ viewport: { width: 1500, height: 900 } });
  await context.addInitScript((stored) => {
    if (localStorage.getItem("settings") === null) localStorage.setItem("settings", stored);
  }, text);
  const page = await context.newPage();
  const consoleLines = [];
  page.on("pageerror", (error) => consoleLines.push(`pageerror: ${error.message}`));
  await page.goto(viewers.url);
  await page.waitForFunction(() => document.querySelector(".tail.info")?.textContent !== "");
  return { context, page, consoleLines };
}

const stored = (page) => page.evaluate(() => JSON.parse(localStorage.getItem("settings")));
const unknown = '"r20990101":{"odd":[1,{"a":null}]}';

// Each row: the stored sound mode and entry state (JSON text), the view count the entry then shows, and
// whether the stored view gives way to the fitted one or is clamped to zoom 10.
const records = [
  [
    "values out of range",
    '2,"r20230418ci":{"sabun":{"zz":true},"index":1e9,"view":{"x":1e300,"y":-1e300,"zoom":-50},"viewCount":5}',
    6,
    "fitted",
  ],
  [
    "a null view",
    '2,"r20230418ci":{"sabun":{"tz":true},"index":0,"view":null,"viewCount":0,"dispSabun":{}}',
    1,
    "fitted",
  ],
  [
    "members of the wrong type",
    '"2","r20230418ci":{"sabun":[true],"sabunBak":"x","index":"1","view":"v","viewCount":"5","dispSabun":["tz"],"sabunCount":"1"}',
    1,
    "fitted",
  ],
  [
    "null members",
    'null,"r20230418ci":{"sabun":null,"sabunBak":null,"index":null,"view":null,"viewCount":null,"dispSabun":null,"sabunCount":null}',
    1,
    "fitted",
  ],
  [
    "non-finite members",
    '1e999,"r20230418ci":{"index":1e999,"view":{"x":1e999,"y":0,"zoom":1},"viewCount":1e999,"dispSabun":{},"sabunCount":-1e999}',
    1,
    "fitted",
  ],
  [
    "negative members",
    '-1,"r20230418ci":{"index":-1,"view":{"x":0,"y":0,"zoom":1,"viewX":-1500,"viewY":-900},"viewCount":-5,"dispSabun":{},"sabunCount":-2}',
    1,
    "fitted",
  ],
  [
    "huge members",
    '1e300,"r20230418ci":{"index":1e300,"view":{"x":1e300,"y":1e300,"zoom":1e300,"viewX":1e300,"viewY":1e300},"viewCount":1e300,"dispSabun":{},"sabunCount":1e300}',
    1,
    "zoom 10",
  ],
];

for (const [name, json, viewCount, view] of records) {
  test(`a stored record with ${name}: its entry opens, then another one, and both are saved`, async () => {
    const { context, page, consoleLines } = await openWithStored(`{"soundMode":${json},${unknown}}`);
    await openEntry(page, badKey);
    if (view === "fitted") await assertFitted(page);
    else
      assert.match(
        await page.locator(".imageLayer").evaluate((layer) => layer.style.transform),
        / scale\(10\)$/,
      );
    assert.equal(
      await page.locator(".configPanel .info").textContent(),
      `閲覧回数:${viewCount} 表示済差分:1/4`,
    );
    assert.deepEqual(await page.locator(".configPanel .buttonBox .button.on").allTextContents(), [
      "クリック時に再生",
    ]);
    await page.keyboard.press("Escape");
    await page.locator(".selectLayer").waitFor({ state: "visible" });
    await openEntry(page, nextKey);
    await page.waitForFunction(
      (key) => JSON.parse(localStorage.getItem("settings"))[key]?.viewCount === 1,
      nextKey,
    );
    const record = await stored(page);
    assert.equal(record.soundMode, 2);
    assert.deepEqual(record.r20990101, { odd: [1, { a: null }] });
    const state = record[badKey];
    assert.equal(state.viewCount, viewCount);
    assert.ok(Number.isInteger(state.index) && state.index >= 0 && state.index < 3, `index ${state.index}`);
    assert.ok(
      [state.view.x, state.view.y, state.view.zoom].every(Number.isFinite),
      JSON.stringify(state.view),
    );
    assert.deepEqual(Object.keys(state.sabun), ["tz", "hk"]);
    assert.equal(state.sabunCount, Object.keys(state.dispSabun).length);
    assert.deepEqual(consoleLines, []);
    await context.close();
  });
}
