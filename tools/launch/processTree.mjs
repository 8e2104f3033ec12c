// A program's whole process tree as /proc shows it: the shell and the web engine's helpers.
import { readdirSync, readFileSync } from "node:fs";

import { sleep } from "./wait.mjs";

function parentOf(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
  } catch {
    return null; // gone meanwhile
  }
}

export function treeOf(root) {
  const children = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    const parent = parentOf(name);
    if (parent !== null) children.set(parent, [...(children.get(parent) ?? []), Number(name)]);
  }
  const tree = [];
  for (const queue = [root]; queue.length;) {
    const pid = queue.shift();
    tree.push(pid);
    queue.push(...(children.get(pid) ?? []));
  }
  return tree;
}

// The first process of the tree that runs `name` (as /proc/<pid>/comm shows it, cut to 15 characters).
export function treeProcess(root, name) {
  return treeOf(root).find((pid) => {
    try {
      return readFileSync(`/proc/${pid}/comm`, "utf8").trim() === name.slice(0, 15);
    } catch {
      return false;
    }
  });
}

const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1][0] !== "Z";
  } catch {
    return false;
  }
};

// Ends the program and every helper it started, and waits until they are gone.
export async function stopTree(root) {
  const tree = treeOf(root);
  for (const pid of tree) {
    try {
      process.kill(pid, "SIGTERM");
    } catch {
      // already gone
    }
  }
  const deadline = Date.now() + 10000;
  while (tree.some(alive)) {
    if (Date.now() > deadline) {
      for (const pid of tree.filter(alive)) process.kill(pid, "SIGKILL");
      break;
    }
    await sleep(50);
  }
}
