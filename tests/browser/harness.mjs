// Serves the built page with the sample art on 127.0.0.1 and drives Debian's Chromium against it.
import assert from "node:assert/strict";
import { createReadStream, statSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join, normalize, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { after, before } from "node:test";
import { chromium } from "playwright-core";

const repo = fileURLToPath(new URL("../..", import.meta.url));
// The page root as the shell maps it (dist/ over public/), plus the resource folders beside it.
export const viewerRoots = [join(repo, "dist"), join(repo, "public"), join(repo, "sample")];

const types = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".png": "image/png",
  ".ogg": "audio/ogg",
};

function findFile(roots, urlPath) {
  const relative = normalize(decodeURIComponent(urlPath)).replace(/^([/\\])+/, "");
  if (relative.split(sep).includes("..")) return null;
  for (const root of roots) {
    const file = join(root, relative || "index.html");
    try {
      if (statSync(file).isFile()) return file;
    } catch {
      // not in this root
    }
  }
  return null;
}

export async function startServer(roots = viewerRoots) {
  const server = createServer((request, response) => {
    const file = findFile(roots, new URL(request.url, "http://localhost").pathname);
    if (!file) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { "content-type": types[extname(file)] ?? "application/octet-stream" });
    createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  return { url: `http://127.0.0.1:${port}/`, stop: () => new Promise((resolve) => server.close(resolve)) };
}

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
