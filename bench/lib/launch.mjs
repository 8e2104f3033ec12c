// One launch of one program: start-up watched from outside, then five entries opened by mouse and
// keyboard while the memory of its whole process tree is sampled, then 20 s of idling.
import { execFileSync } from "node:child_process";

import { stopTree } from "../../tools/launch/processTree.mjs";
import { sleep } from "../../tools/launch/wait.mjs";
import { watchStart } from "../../tools/paint-watch/paintWatch.mjs";
import { treeMemory } from "./processTree.mjs";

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
const idleMs = 20000;
const sampleMs = 100;
// Start-up on a loaded machine; the reference run also waits for the picture to settle.
const startLimitMs = 60000;
const referenceLimitMs = startLimitMs + 15000;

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

// The peak of the tree's PSS while `drive` runs, sampled every 100 ms.
async function peakWhile(pid, drive) {
  let peakKb = 0;
  let driving = true;
  const sampling = (async () => {
    while (driving) {
      peakKb = Math.max(peakKb, treeMemory(pid).pssKb);
      await sleep(sampleMs);
    }
  })();
  try {
    await drive();
  } finally {
    driving = false;
    await sampling;
  }
  return peakKb;
}

// With `entries`, the program's five entries are opened after start-up and its memory is taken.
export async function measureLaunch(display, paintWatch, reference, program, { entries, isReference }) {
  // The pointer rests outside every window, so no panel starts hovered.
  xdotool(display, "mousemove", "1919", "1079");
  try {
    const limitMs = isReference ? referenceLimitMs : startLimitMs;
    const seen = await watchStart(paintWatch, reference, program.command, program.env, limitMs);
    const sample = {
      startupMs: seen.paintedMs,
      nonblankMs: seen.nonblankMs,
      darkPictures: seen.darkPictures,
    };
    try {
      if (entries) {
        sample.peakPssKb = await peakWhile(seen.pid, () => openEntries(display, seen.window));
        await sleep(idleMs);
        sample.idlePssKb = treeMemory(seen.pid).pssKb;
      }
    } finally {
      await stopTree(seen.pid);
    }
    return sample;
  } finally {
    program.cleanup();
  }
}
