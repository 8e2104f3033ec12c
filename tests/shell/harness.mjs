// Runs the real shell executable under its own Xvfb and watches its window from outside.
import { execFile, spawn } from "node:child_process";
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";

const run = promisify(execFile);

// What the build made, as CTest names it; run by hand (`node --test FILE`), the build folder `build`.
const built = (variable, path) =>
  process.env[variable] ?? fileURLToPath(new URL(`../../build/${path}`, import.meta.url));
export const appDir = built("VIEWER_APP_DIR", "app");
export const closeWindowTool = built("CLOSE_WINDOW_TOOL", "tests/close_window");
export const dragSourceTool = built("DRAG_SOURCE_TOOL", "tests/drag_source");
export const pageSnapshotTool = built("PAGE_SNAPSHOT_TOOL", "tests/page_snapshot");
export const bridgeProbe = built("BRIDGE_PROBE", "tests/bridge_probe");
export const paintWatchTool = built("PAINT_WATCH_TOOL", "paint_watch");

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

// An X server of our own on a free display number, stopped by its process id. Without -noreset the
// server regenerates whenever its last client leaves, and refuses or resets a client that connects
// meanwhile: a viewer started just after another one closed could not open its display.
export async function startXvfb(screen = "1920x1080x24") {
  const server = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"], {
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

// A resource directory of the test's own, so it owns the viewer.sav in it; `below` names folders to
// put it in inside the fresh one.
export function emptyApp(below = "") {
  const top = mkdtempSync(join(tmpdir(), "viewer-app-"));
  const dir = join(top, below);
  mkdirSync(dir, { recursive: true });
  return { dir, remove: () => rmSync(top, { recursive: true, force: true }) };
}

// A resource directory laid out from a build's: its executable beside png/ and viewerData/, and
// nothing else, so no run starts from the viewer.sav or the kept files a user left there.
export function copyApp(from = appDir, executable = "viewer", below = "") {
  const app = emptyApp(below);
  for (const name of [executable, "png", "viewerData"]) {
    cpSync(join(from, name), join(app.dir, name), { recursive: true });
  }
  return app;
}

// The record the page last saved in the app's viewer.sav, or undefined before its first save (the
// shell replaces the file whole, so it is never read half-written).
export function savedSettings(app) {
  const file = join(app.dir, "viewer.sav");
  return existsSync(file) ? JSON.parse(readFileSync(file, "utf8")) : undefined;
}

// Under Xvfb WebKit's default renderer paints nothing once a page composites (the screen stays
// blank after a view opens); the tests take its shared-memory path instead.
export function launch(executable, display, env = {}, cwd = undefined, args = []) {
  const child = spawn(executable, args, {
    cwd,
    env: {
      ...process.env,
      DISPLAY: display,
      GDK_BACKEND: "x11",
      NO_AT_BRIDGE: "1",
      WEBKIT_DISABLE_DMABUF_RENDERER: "1",
      ...env,
    },
    stdio: ["ignore", "pipe", "pipe"],
  });
  const output = { stdout: "", stderr: "" };
  child.stdout.on("data", (chunk) => (output.stdout += chunk));
  child.stderr.on("data", (chunk) => (output.stderr += chunk));
  const exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
  return { child, output, exited };
}

// xwininfo prints a window's title in the locale's charset; without a UTF-8 locale (a bare environment)
// a Japanese title comes out as a conversion error.
async function x(display, command, ...args) {
  const { stdout } = await run(command, args, {
    env: { ...process.env, DISPLAY: display, LC_ALL: "C.UTF-8" },
  });
  return stdout;
}

export async function xdotool(display, ...args) {
  await x(display, "xdotool", ...args);
}

// The drawable top-level windows of a process (not the input-only client leaders), or null.
export async function windowsOf(display, pid) {
  let ids;
  try {
    ids = (await x(display, "xdotool", "search", "--pid", String(pid))).split("\n").filter(Boolean);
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

// A window of the process once it is mapped. The viewer's start window stays hidden, titled "viewer",
// until the page shows it, and a click meant for it reaches nothing.
export async function shownWindow(display, pid) {
  return waitFor("the shown window", async () => (await windowsOf(display, pid))?.find((w) => w.mapped));
}

export async function closeWindow(display, id) {
  await x(display, closeWindowTool, id);
}

// Raw RGB bytes of a rectangle of a window, read from the window itself: a screenshot of the whole
// screen shows the black root where the window is not (yet) mapped.
export async function windowPixels(display, id, { x: left, y: top, width, height }) {
  const { stdout } = await run(
    "import",
    ["-window", id, "-crop", `${width}x${height}+${left}+${top}`, "-depth", "8", "rgb:-"],
    {
      env: { ...process.env, DISPLAY: display },
      encoding: "buffer",
      maxBuffer: 64 * 1024 * 1024,
    },
  );
  return stdout;
}

// A point of the first panel (in a value cell of its info grid) where a test clicks to open the first entry.
const firstPanel = { x: 250, y: 160 };
const valueCell = Buffer.from([0xe2, 0xb3, 0xa0]);

// A point of the screen that the viewer's window does not cover.
export const outside = { x: 1900, y: 1060 };

// Resolves once the first panel is drawn under its click point, which is when a user can click it.
// The pointer goes outside first: over the panel, the hover filter changes its colour.
export async function panelShown(display, id) {
  await xdotool(display, "mousemove", String(outside.x), String(outside.y));
  await waitFor("the first panel", async () =>
    (await windowPixels(display, id, { ...firstPanel, width: 1, height: 1 })).equals(valueCell),
  );
}

export async function clickFirstPanel(display, id) {
  await xdotool(
    display,
    "mousemove",
    "--window",
    id,
    String(firstPanel.x),
    String(firstPanel.y),
    "click",
    "1",
  );
}

// Which screen the window shows, by a pixel of its left edge: the selection's warm light background
// (not the grey of a window the page hasn't drawn yet) or the view's dark side panel; null otherwise.
async function shownScreen(display, id) {
  const [red, green, blue] = await windowPixels(display, id, { x: 3, y: 450, width: 1, height: 1 });
  if (Math.min(red, green, blue) > 0xc0 && red - blue > 0x20) return "selection";
  if (Math.max(red, green, blue) < 0x60) return "view";
  return null;
}

// Resolves once the window shows the "selection" or the "view" screen.
export async function screenShown(display, id, screen) {
  await waitFor(`the ${screen} screen`, async () => (await shownScreen(display, id)) === screen);
}

// Drags a URI from a window of its own, as a file manager offers a file, and drops it on a point of a
// window; resolves with whether the window took the drop.
export async function dropUri(display, uri, target, point) {
  const source = launch(dragSourceTool, display, {}, undefined, [uri]);
  const said = (line) => () => source.output.stdout.split("\n").includes(line);
  try {
    const from = await shownWindow(display, source.child.pid);
    await xdotool(
      display,
      "mousemove",
      "--window",
      from.id,
      "100",
      "100",
      "mousedown",
      "1",
      "mousemove_relative",
      "20",
      "20",
    );
    await waitFor("the drag to begin", said("dragging"));
    await xdotool(display, "mousemove", "--window", target.id, String(point.x), String(point.y));
    await waitFor("the window to take the drag", said("accepted"));
    await xdotool(display, "mouseup", "1");
    return (await source.exited).code === 0;
  } finally {
    source.child.kill();
  }
}
