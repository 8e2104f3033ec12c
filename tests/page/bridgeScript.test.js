import { readFileSync } from "node:fs";
import { join } from "node:path";
import { JSDOM } from "jsdom";
import { describe, expect, it } from "vitest";

// The bridge as the shell injects it: the file's function called with the window's settings as JSON.
const source = readFileSync(join(import.meta.dirname, "../../src/shell/gtk/bridge.js"), "utf8");
const settings = { channel: "viewerCall", label: "main", assetEndpoint: "viewer-asset://localhost/" };
const injected = (values) => `(${source}\n)(${JSON.stringify(values)});`;

// A fresh page with the bridge in it. Its channel keeps every message and answers as `answer` says.
function openPage(values = settings) {
  const { window } = new JSDOM("", { url: "viewer://localhost/index.html", runScripts: "outside-only" });
  const page = { window, posted: [], answer: () => ({ value: null }) };
  const postMessage = async (message) => {
    page.posted.push(message);
    return JSON.stringify(page.answer(message));
  };
  window.webkit = { messageHandlers: { [values.channel]: { postMessage } } };
  window.eval(injected(values));
  page.shell = window.viewerShell;
  return page;
}

const byteValues = Array.from({ length: 256 }, (_, at) => at);
const base64 = (bytes) => Buffer.from(bytes).toString("base64");

// Views that start inside their buffer, made in the page's own realm as the page makes them.
function viewInto(window, bytes) {
  const whole = new window.Uint8Array(bytes.length + 8);
  whole.set(bytes, 5);
  return whole.subarray(5, 5 + bytes.length);
}
const dataView = (window, bytes) =>
  new window.DataView(window.Uint8Array.from([9, ...bytes, 9]).buffer, 1, bytes.length);

function cyclic() {
  const args = { label: "main" };
  args.self = args;
  return args;
}

function nested(depth) {
  let value = [];
  for (let level = 1; level < depth; level++) value = [value];
  return value;
}

describe("invoke", () => {
  it.each([
    ["no arguments", ["showWindow"], { command: "showWindow", args: {}, headers: {} }],
    [
      "arguments",
      ["setWindowTitle", { label: "main", title: "縄 ✓" }],
      { command: "setWindowTitle", args: { label: "main", title: "縄 ✓" }, headers: {} },
    ],
    [
      "arguments and headers",
      ["readResourceText", { path: "viewer.sav" }, { headers: { options: "{}" } }],
      { command: "readResourceText", args: { path: "viewer.sav" }, headers: { options: "{}" } },
    ],
  ])("sends a call with %s as JSON text alone and answers its value", async (_, call, sent) => {
    const page = openPage();
    page.answer = () => ({ value: { width: 1500, height: 900 } });
    await expect(page.shell.invoke(...call)).resolves.toEqual({ width: 1500, height: 900 });
    expect(page.posted).toHaveLength(1);
    expect(Object.keys(page.posted[0])).toEqual(["call"]);
    expect(JSON.parse(page.posted[0].call)).toEqual(sent);
  });

  it.each([
    ["a byte array", (window, bytes) => window.Uint8Array.from(bytes)],
    ["an array buffer", (window, bytes) => window.Uint8Array.from(bytes).buffer],
    ["a view into a larger buffer", viewInto],
    ["a data view", dataView],
  ])("sends %s as a Base64 body beside the call", async (_, form) => {
    const page = openPage();
    await page.shell.invoke("writeResourceText", form(page.window, byteValues), {
      headers: { path: "bytes.bin" },
    });
    const [message] = page.posted;
    expect(JSON.parse(message.call)).toEqual({
      command: "writeResourceText",
      args: {},
      headers: { path: "bytes.bin" },
    });
    expect(message.body).toBe(base64(byteValues));
  });

  it("sends a body longer than one conversion step whole", async () => {
    const page = openPage();
    const bytes = Array.from({ length: 0x8000 * 2 + 3 }, (_, at) => (at * 7) % 256);
    await page.shell.invoke("writeResourceText", page.window.Uint8Array.from(bytes));
    expect(page.posted[0].body).toBe(base64(bytes));
  });

  it.each([
    ["every byte value", byteValues],
    ["an empty file", []],
  ])("turns a bytes answer of %s into a byte array", async (_, bytes) => {
    const page = openPage();
    page.answer = () => ({ bytes: base64(bytes) });
    const read = await page.shell.invoke("readResourceText", { path: "viewer.sav" });
    expect(read).toBeInstanceOf(page.window.Uint8Array);
    expect(Array.from(read)).toEqual(bytes);
  });

  it("rejects with the shell's refusal text itself", async () => {
    const page = openPage();
    page.answer = () => ({ error: "Command showWindow not allowed by ACL" });
    await expect(page.shell.invoke("showWindow", { label: "main" })).rejects.toBe(
      "Command showWindow not allowed by ACL",
    );
  });

  it.each([
    ["a cyclic argument", cyclic, "TypeError"],
    ["a big integer", () => ({ label: "main", title: 1n }), "TypeError"],
    [
      "an argument nested too deeply to serialise",
      () => ({ label: "main", title: nested(1_000_000) }),
      "RangeError",
    ],
  ])("rejects %s at once without sending anything", async (_, args, kind) => {
    const page = openPage();
    await expect(page.shell.invoke("setWindowTitle", args())).rejects.toMatch(
      new RegExp(`^call setWindowTitle cannot be sent: ${kind}`),
    );
    expect(page.posted).toEqual([]);
  });
});

describe("the window's settings", () => {
  it("reach the bridge as they are, whatever characters they hold", () => {
    const label = 'a"b\\c\u2028d</script>\n';
    const page = openPage({ ...settings, label, assetEndpoint: "viewer-asset://host/'x'/" });
    expect(page.shell.currentWindow()).toEqual({ label });
    expect(page.shell.toAssetUrl("/opt/v/png/a b#?.png")).toBe(
      "viewer-asset://host/'x'/%2Fopt%2Fv%2Fpng%2Fa%20b%23%3F.png",
    );
    expect(page.posted).toEqual([]);
  });

  it("make a bridge that later scripts can neither replace nor change", () => {
    const page = openPage();
    const { invoke } = page.shell;
    page.window.eval(
      "window.viewerShell = null; window.viewerShell.invoke = null; delete window.viewerShell;",
    );
    expect(page.window.viewerShell).toBe(page.shell);
    expect(page.window.viewerShell.invoke).toBe(invoke);
  });
});
