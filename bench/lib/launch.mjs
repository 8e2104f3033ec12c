// One launch of one program: start-up watched from outside, then five entries opened by mouse and
// keyboard while the memory of its whole process tree is sampled.
import { execFileSync } from "node:child_process";

import { sleep, watchStart } from "./xserver.mjs";
import { stopTree, treeMemory } from "./processTree.mjs";

// Panel centres of the selection screen: 480 px columns from x = 10, rows about 195 px apart.
const entryPoints = [
  [250, 145],
  [750, 145],
  [1250, 145],
  [250, 340],
  [750, 340],
];
const viewMs = 1500;
const backMs = 600;
const sampleMs = 100;

function xdotool(display, ...args) {
  execFileSync("xdotool", args, { env: { ...process.env, DISPLAY: display } });
}

async function openEntries(display, window) {
  for (const [x, y] of entryPoints) {
    xdotool(
      display,
      "windowfocus",
      "--sync",
      window,
      "mousemove",
      "--window",
      window,
      String(x),
      String(y),
      "click",
      "1",
    );
    await sleep(viewMs);
    xdotool(display, "key", "--clearmodifiers", "Escape", "mousemove", "1919", "1079");
    await sleep(backMs);
  }
}

export async function measureLaunch(display, paintWatch, reference, program) {
  // The pointer rests outside every window, so no panel starts hovered.
  xdotool(display, "mousemove", "1919", "1079");
  try {
    const seen = await watchStart(paintWatch, reference, program.command, program.env);
    const peak = { rssKb: 0, pssKb: 0 };
    let driving = true;
    const sampling = (async () => {
      while (driving) {
        const now = treeMemory(seen.pid);
        peak.rssKb = Math.max(peak.rssKb, now.rssKb);
        peak.pssKb = Math.max(peak.pssKb, now.pssKb);
        await sleep(sampleMs);
      }
    })();
    try {
      await openEntries(display, seen.window);
    } finally {
      driving = false;
      await sampling;
      await stopTree(seen.pid);
    }
    return { startupMs: seen.paintedMs, mappedMs: seen.mappedMs, ...peak };
  } finally {
    program.cleanup();
  }
}
