// The machine the figures were taken on, as RESULTS.md describes it. Each detail is read on its own and
// reads "unknown" when it can't be had: a missing program or file must not cost a whole run's figures.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { cpus, release } from "node:os";

export const unknown = "unknown";

export function detail(read) {
  try {
    const value = read();
    return value === undefined || value === "" ? unknown : String(value);
  } catch {
    return unknown;
  }
}

export const programOutput = (command, ...args) =>
  execFileSync(command, args, { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] }).trim();

// PRETTY_NAME of an os-release text: shell-style assignments, the value bare or in single or double
// quotes, where a backslash escapes one of " \ $ `; a later assignment wins.
export function prettyName(text) {
  const line = text
    .split("\n")
    .map((l) => l.trim())
    .findLast((l) => l.startsWith("PRETTY_NAME="));
  if (line === undefined) return undefined;
  const value = line.slice("PRETTY_NAME=".length);
  const quoted = value.match(/^(["'])(.*)\1$/);
  if (!quoted) return value;
  return quoted[1] === '"' ? quoted[2].replace(/\\(["\\$`])/g, "$1") : quoted[2];
}

// The system's name from the first os-release file there is; /usr/lib's is the fallback os-release
// itself names for a system without /etc's.
export function systemName(files = ["/etc/os-release", "/usr/lib/os-release"]) {
  for (const file of files) {
    let text;
    try {
      text = readFileSync(file, "utf8");
    } catch {
      continue;
    }
    return detail(() => prettyName(text));
  }
  return unknown;
}

function memoryGiB() {
  const kb = Number(readFileSync("/proc/meminfo", "utf8").match(/^MemTotal:\s+(\d+)/m)[1]);
  return `${(kb / 1024 / 1024).toFixed(1)} GiB`;
}

export function machineLines() {
  const version = (module) => detail(() => programOutput("pkg-config", "--modversion", module));
  return [
    `- CPU: ${detail(() => cpus()[0].model)}, ${detail(() => programOutput("nproc"))} cores (nproc)`,
    `- memory: ${detail(memoryGiB)}`,
    `- WebKitGTK ${version("webkit2gtk-4.1")}, GTK ${version("gtk+-3.0")}`,
    `- browser: ${detail(() => programOutput("/usr/bin/chromium", "--version"))}`,
    `- ${systemName()}, kernel ${detail(release)}, X server: Xvfb 1920x1080x24`,
  ].join("\n");
}
