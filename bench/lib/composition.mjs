// The composition measurement: the page of bench/composition runs it inside the viewer, in our
// shell (its result lands in the resource directory) and in Chromium (read from the page).
import { spawn } from "node:child_process";
import { cpSync, existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";

import { waitFor } from "../../tests/shell/harness.mjs";
import { stopTree } from "./processTree.mjs";
import { summary } from "./stats.mjs";

const timeoutMs = 120000;

function checked(result) {
  if (result.error) throw new Error(`composition measurement failed: ${result.error}`);
  return result;
}

// One launch's figure: the median press and the median floor, and what they drew.
function launchFigure(result) {
  const { clicks, key, files } = checked(result);
  return {
    key,
    files: files.length,
    clickMs: summary(clicks.map((click) => click.clickMs)).median,
    floorMs: summary(clicks.map((click) => click.floorMs)).median,
  };
}

export async function measureShellComposition(appDir, display, environment) {
  const dir = mkdtempSync(join(tmpdir(), "bench-composition-"));
  cpSync(appDir, dir, { recursive: true });
  const resultFile = join(dir, "composition.json");
  // A fresh start: no result and no settings of an earlier run.
  for (const stale of [resultFile, join(dir, "viewer.sav")]) rmSync(stale, { force: true });
  const child = spawn(join(dir, "composition_window"), [], {
    env: { ...process.env, DISPLAY: display, GDK_BACKEND: "x11", NO_AT_BRIDGE: "1", ...environment },
    stdio: ["ignore", "ignore", "pipe"],
  });
  let stderr = "";
  child.stderr.on("data", (chunk) => (stderr += chunk));
  try {
    await waitFor("the composition result", () => existsSync(resultFile), timeoutMs).catch((error) => {
      throw new Error(`${error.message}; the shell wrote: ${stderr.trim().slice(-2000)}`);
    });
    // The write is atomic, so the file is whole once it exists.
    return launchFigure(JSON.parse(readFileSync(resultFile, "utf8")));
  } finally {
    await stopTree(child.pid);
    rmSync(dir, { recursive: true, force: true });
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
    return launchFigure(await page.evaluate(() => window.compositionResult));
  } finally {
    await browser.close();
  }
}
