// What a program's process tree holds in memory, as /proc shows it.
import { readFileSync } from "node:fs";

import { treeOf } from "../../tools/launch/processTree.mjs";

// RSS and PSS of the tree in kB, summed from each process's smaps_rollup.
export function treeMemory(root) {
  const total = { rssKb: 0, pssKb: 0, processes: 0 };
  for (const pid of treeOf(root)) {
    let text;
    try {
      text = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
    } catch {
      continue;
    }
    total.rssKb += Number(text.match(/^Rss:\s+(\d+)/m)?.[1] ?? 0);
    total.pssKb += Number(text.match(/^Pss:\s+(\d+)/m)?.[1] ?? 0);
    total.processes += 1;
  }
  return total;
}
