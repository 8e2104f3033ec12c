// The composition measurement: the page of bench/composition runs it inside the viewer, in our
// shell (its result lands in the resource directory) and in Chromium (read from the page).
import { spawn } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { chromium } from "playwright-core";

import { stopTree, treeProcess } from "../../tools/launch/processTree.mjs";
import { copyApp } from "../../tools/launch/resourceDirectory.mjs";
import { waitFor } from "../../tools/launch/wait.mjs";
import { catalog } from "../../page/catalog/catalogTables.js";
import { launchLimitMs } from "../composition/plan.js";
import { summary } from "./stats.mjs";

const mostButtons = Math.max(
  ...Object.values(catalog).map((entry) => entry.sabun.split("/").filter((code) => code !== "").length),
);
const timeoutMs = launchLimitMs(mostButtons);

function checked(result) {
  if (result.error) throw new Error(`the page's measurement failed: ${result.error}`);
  return result;
}

const medianOf = (pairs, field) => summary(pairs.map((pair) => pair[field])).median;

// One launch's figures: the median opening and press, each with the median of its floor.
function launchFigures(result) {
  const { opening, press } = checked(result);
  const figure = (part, steps) => ({
    key: part.key,
    files: part.files.length,
    ms: medianOf(steps, "oursMs"),
    floorMs: medianOf(steps, "floorMs"),
  });
  return { opening: figure(opening, opening.openings), press: figure(press, press.presses) };
}

export async function measureShellComposition(appDir, display, environment) {
  const app = copyApp(appDir, "composition_window");
  const resultFile = join(app.dir, "composition.json");
  const child = spawn(join(app.dir, "composition_window"), [], {
    env: { ...process.env, DISPLAY: display, GDK_BACKEND: "x11", NO_AT_BRIDGE: "1", ...environment },
    stdio: ["ignore", "ignore", "pipe"],
  });
  let stderr = "";
  child.stderr.on("data", (chunk) => (stderr += chunk));
  try {
    // A page whose web process has ended never reports; that ends the launch at once. The tree is
    // looked at once a second, so the looking costs the measurement next to nothing.
    let pageStarted = false;
    let lookedAt = 0;
    const finished = () => {
      if (existsSync(resultFile)) return true;
      if (Date.now() - lookedAt < 1000) return false;
      lookedAt = Date.now();
      const pageRuns = treeProcess(child.pid, "WebKitWebProcess") !== undefined;
      if (pageStarted && !pageRuns) throw new Error("the web process ended before the measurement did");
      pageStarted ||= pageRuns;
      return false;
    };
    await waitFor(`the page's measurement (limit ${timeoutMs} ms)`, finished, timeoutMs).catch((error) => {
      throw new Error(`${error.message}; the shell wrote: ${stderr.trim().slice(-2000)}`);
    });
    // The write is atomic, so the file is whole once it exists.
    return launchFigures(JSON.parse(readFileSync(resultFile, "utf8")));
  } finally {
    await stopTree(child.pid);
    app.remove();
  }
}

export async function measureChromiumComposition(url, display) {
  const browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    headless: false,
    env: { ...process.env, DISPLAY: display },
    args: [
      "--no-sandbox",
      "--test-type",
      "--no-first-run",
      "--password-store=basic",
      "--autoplay-policy=no-user-gesture-required",
    ],
  });
  try {
    const page = await (await browser.newContext({ viewport: { width: 1500, height: 900 } })).newPage();
    await page.goto(url);
    await page.waitForFunction(() => window.compositionResult !== undefined, null, {
      timeout: timeoutMs,
      polling: 200,
    });
    return launchFigures(await page.evaluate(() => window.compositionResult));
  } finally {
    await browser.close();
  }
}
