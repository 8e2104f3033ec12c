// Starts a program under paint_watch and reads what the watcher says of its window.
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";

import { stopTree } from "../launch/processTree.mjs";

// Resolves once the program's window matches `reference` (or, without a reference file yet, once its
// final picture has been written there). With `background` (RRGGBB) it also counts the pictures that
// were neither that colour nor the screen; `onMapped` is called with what was seen once the window is.
export function watchStart(paintWatch, reference, command, env, timeoutMs, { background, onMapped } = {}) {
  const colour = background ? ["-b", background] : [];
  const watcher = spawn(paintWatch, [...colour, reference, String(timeoutMs), "--", ...command], {
    env: { ...process.env, ...env },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let stderr = "";
  watcher.stderr.on("data", (chunk) => (stderr += chunk));
  const seen = {};
  createInterface({ input: watcher.stdout }).on("line", (line) => {
    const [event, ...values] = line.split(" ");
    if (event === "pid") seen.pid = Number(values[0]);
    if (event === "mapped") {
      Object.assign(seen, { mappedMs: Number(values[0]), window: values[1] });
      onMapped?.(seen);
    }
    if (event === "nonblank") seen.nonblankMs = Number(values[0]);
    if (event === "dark") seen.darkPictures = Number(values[0]);
    if (event === "foreign") seen.foreignPictures = Number(values[0]);
    if (event === "painted") seen.paintedMs = Number(values[0]);
  });
  return new Promise((resolve, reject) =>
    watcher.on("exit", (code) => {
      if (code === 0 && seen.paintedMs !== undefined) resolve(seen);
      else {
        if (seen.pid) stopTree(seen.pid);
        reject(new Error(`${command[0]} did not paint: ${stderr.trim()}`));
      }
    }),
  );
}
