// Runs the real shell executable under its own Xvfb and watches its window from outside.
import { execFile, execFileSync, spawn } from "node:child_process";
import { cpSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";

const run = promisify(execFile);

export const appDir = process.env.VIEWER_APP_DIR;
export const closeWindowTool = process.env.CLOSE_WINDOW_TOOL;

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export async function waitFor(what, probe, timeoutMs = 60000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

// An X server of our own on a free display number, stopped by its process id.
export async function startXvfb() {
  const server = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"], {
    stdio: ["ignore", "ignore", "ignore", "pipe"],
  });
  const display = await new Promise((resolve, reject) => {
    let text = "";
    server.stdio[3].on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) resolve(`:${text.trim()}`);
    });
    server.on("exit", () => reject(new Error("Xvfb ended before it was ready")));
  });
  return { display, stop: () => server.kill("SIGTERM") };
}

// A resource directory of the test's own, so it owns the viewer.sav in it.
export function emptyApp() {
  const dir = mkdtempSync(join(tmpdir(), "viewer-app-"));
  return { dir, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

// A copy of the built resource directory: the executable beside png/ and viewerData/.
export function copyApp() {
  const app = emptyApp();
  cpSync(appDir, app.dir, { recursive: true });
  return app;
}

// Under Xvfb WebKit's default renderer paints nothing once a page composites (the screen stays
// blank after a view opens); the tests take its shared-memory path instead.
export function launch(executable, display, env = {}, cwd = undefined) {
  const child = spawn(executable, [], {
    cwd,
    env: { ...process.env, DISPLAY: display, GDK_BACKEND: "x11", NO_AT_BRIDGE: "1", WEBKIT_DISABLE_DMABUF_RENDERER: "1", ...env },
    stdio: ["ignore", "pipe", "pipe"],
  });
  const output = { stdout: "", stderr: "" };
  child.stdout.on("data", (chunk) => (output.stdout += chunk));
  child.stderr.on("data", (chunk) => (output.stderr += chunk));
  const exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
  return { child, output, exited };
}

async function x(display, command, ...args) {
  const { stdout } = await run(command, args, { env: { ...process.env, DISPLAY: display } });
  return stdout;
}

// The titled, drawable top-level windows of a process (not the input-only client leaders), or null.
export async function windowsOf(display, pid) {
  let ids;
  try {
    ids = (await x(display, "xdotool", "search", "--pid", String(pid), "--name", ".")).split("\n").filter(Boolean);
  } catch {
    return null; // xdotool fails when it finds nothing
  }
  const windows = [];
  for (const id of ids) {
    const info = await windowInfo(display, id);
    if (info?.drawable) windows.push({ id, ...info });
  }
  return windows.length ? windows : null;
}

// What xwininfo tells of a window, or null when the window is gone.
export async function windowInfo(display, id) {
  let text;
  try {
    text = await x(display, "xwininfo", "-id", id);
  } catch {
    return null;
  }
  const field = (name) => text.match(new RegExp(`^\\s*${name}:\\s+(.*)$`, "m"))?.[1].trim();
  return {
    title: text.match(/xwininfo: Window id: \S+ "(.*)"/)?.[1],
    mapped: field("Map State") === "IsViewable",
    drawable: field("Class") === "InputOutput",
    width: Number(field("Width")),
    height: Number(field("Height")),
  };
}

export async function closeWindow(display, id) {
  await x(display, closeWindowTool, id);
}

export async function screenshot(display, file) {
  await x(display, "import", "-window", "root", file);
}

// The colour of one pixel of a screenshot, as [red, green, blue].
export function pixelAt(file, x, y) {
  const text = execFileSync("convert", [file, "-format", `%[fx:int(255*p{${x},${y}}.r)],%[fx:int(255*p{${x},${y}}.g)],%[fx:int(255*p{${x},${y}}.b)]`, "info:"]);
  return text.toString().split(",").map(Number);
}
