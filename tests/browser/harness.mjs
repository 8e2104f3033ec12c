// Drives Debian's Chromium against the built page served on 127.0.0.1.
import assert from "node:assert/strict";
import { after, before } from "node:test";
import { chromium } from "playwright-core";

import { startServer } from "../../tools/launch/pageServer.mjs";

export async function launchBrowser() {
  return chromium.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--test-type",
      "--password-store=basic",
      "--autoplay-policy=no-user-gesture-required",
    ],
  });
}

// A fresh page of the viewer at 1500 x 900, with its console lines collected.
export async function openViewer(browser, url, query = "", contextOptions = {}) {
  const context = await browser.newContext({
    viewport: { width: 1500, height: 900 },
    acceptDownloads: true,
    ...contextOptions,
  });
  const page = await context.newPage();
  const consoleLines = [];
  page.on("console", (message) => consoleLines.push(message.text()));
  page.on("pageerror", (error) => consoleLines.push(`pageerror: ${error.message}`));
  await page.goto(url + query);
  return { context, page, consoleLines };
}

// One server and one browser for the tests of a file, stopped after its last test; `open` gives each
// test a fresh viewer of its own.
export function serveViewer() {
  let server, browser;
  before(async () => {
    server = await startServer();
    browser = await launchBrowser();
  });
  after(async () => {
    await browser.close();
    await server.stop();
  });
  return {
    open: (query = "", contextOptions = {}) => openViewer(browser, server.url, query, contextOptions),
    // For tests that set a page up before it loads.
    get browser() {
      return browser;
    },
    get url() {
      return server.url;
    },
  };
}

// Opens an entry from the selection screen and waits until its picture shows.
export async function openEntry(page, key) {
  await page.locator(`.markPanel:has(.mark.${key})`).click();
  await page.waitForFunction(
    () =>
      document.querySelector(".viewLayer").style.display !== "none" &&
      document.querySelector(".imageLayer canvas"),
  );
}

// The shown transform against the fitted, centred one that the canvas and the view's size give.
export async function assertFitted(page) {
  const { shown, fitted } = await page.evaluate(() => {
    const canvas = document.querySelector(".imageLayer canvas");
    const view = document.querySelector(".viewLayer");
    const [x, y, zoom] = document
      .querySelector(".imageLayer")
      .style.transform.match(/-?[\d.e+-]+(?=px|\))/g)
      .map(Number);
    const scale = Math.min(view.clientWidth / canvas.width, view.clientHeight / canvas.height);
    const centred = (room, size) => (room - size * scale) / 2;
    return {
      shown: { x, y, zoom },
      fitted: {
        x: centred(view.clientWidth, canvas.width),
        y: centred(view.clientHeight, canvas.height),
        zoom: scale,
      },
    };
  });
  // An inline style reads back rounded to six digits.
  const close = (a, b, tolerance) => Math.abs(a - b) < tolerance;
  assert.ok(
    close(shown.zoom, fitted.zoom, 1e-5) && close(shown.x, fitted.x, 0.01) && close(shown.y, fitted.y, 0.01),
    `shown ${JSON.stringify(shown)}, fitted ${JSON.stringify(fitted)}`,
  );
}
