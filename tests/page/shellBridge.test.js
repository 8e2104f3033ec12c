import { afterEach, beforeEach, describe, expect, it } from "vitest";
import * as shell from "../../page/shellBridge.js";

let calls;
let answers;

// Records every call and answers from a table; a function answer may throw to refuse.
function installShell() {
  calls = [];
  answers = {};
  globalThis.viewerShell = {
    invoke: async (command, args, options) => {
      calls.push(options === undefined ? [command, args] : [command, args, options]);
      const answer = answers[command];
      return typeof answer === "function" ? answer(args) : answer;
    },
    currentWindow: () => ({ label: "main" }),
    toAssetUrl: (path) => `asset://localhost/${encodeURIComponent(path)}`,
  };
}

beforeEach(installShell);
afterEach(() => delete globalThis.viewerShell);

const utf8 = (text) => new TextEncoder().encode(text);

describe("mode", () => {
  it("follows the bridge's presence at each use", () => {
    expect(shell.isShellMode()).toBe(true);
    delete globalThis.viewerShell;
    expect(shell.isShellMode()).toBe(false);
  });
});

describe("operations", () => {
  it.each([
    [
      "resolveResourceDir",
      () => shell.resolveResourceDir(),
      ["resolveResourceDir", { directory: "resource" }],
      "/opt/v",
    ],
    [
      "resolvePath",
      () => shell.resolvePath(["/opt/v", "./png/a.png"]),
      ["resolvePath", { paths: ["/opt/v", "./png/a.png"] }],
      "/opt/v/png/a.png",
    ],
    [
      "setWindowTitle",
      () => shell.setWindowTitle("T 専用ビューア"),
      ["setWindowTitle", { label: "main", title: "T 専用ビューア" }],
      null,
    ],
    ["showWindow", () => shell.showWindow(), ["showWindow", { label: "main" }], null],
    [
      "openExternal",
      () => shell.openExternal("https://example.org/"),
      ["openExternal", { url: "https://example.org/" }],
      null,
    ],
    [
      "keepResourceFileAside",
      () => shell.keepResourceFileAside("viewer.sav", "viewer.sav.bak"),
      [
        "keepResourceFileAside",
        { from: "viewer.sav", to: "viewer.sav.bak", options: { baseDir: "resource" } },
      ],
      null,
    ],
  ])("%s sends its command and hands back the answer", async (command, call, sent, answer) => {
    answers[command] = answer;
    await expect(call()).resolves.toEqual(answer);
    expect(calls).toEqual([sent]);
  });

  it("answers the window handle and asset URLs without a call", () => {
    expect(shell.currentWindow()).toEqual({ label: "main" });
    expect(shell.toAssetUrl("/opt/v/png/a b.png")).toBe("asset://localhost/%2Fopt%2Fv%2Fpng%2Fa%20b.png");
    expect(calls).toEqual([]);
  });

  it("passes a refusal on with the shell's text", async () => {
    answers.showWindow = () => {
      throw "Command showWindow not allowed by ACL";
    };
    await expect(shell.showWindow()).rejects.toBe("Command showWindow not allowed by ACL");
  });
});

describe("readResourceText", () => {
  it.each([
    ["a byte array", (bytes) => bytes],
    ["an array buffer", (bytes) => bytes.buffer],
    ["a list of byte values", (bytes) => Array.from(bytes)],
  ])("decodes %s", async (_, form) => {
    answers.readResourceText = form(utf8('{"soundMode":1,"name":"縄"}'));
    await expect(shell.readResourceText("viewer.sav")).resolves.toBe('{"soundMode":1,"name":"縄"}');
    expect(calls).toEqual([["readResourceText", { path: "viewer.sav", options: { baseDir: "resource" } }]]);
  });

  it.each([
    ["a leading byte-order mark", [0xef, 0xbb, 0xbf, 0x7b, 0x7d], "{}"],
    ["a byte-order mark inside the text", [0x61, 0xef, 0xbb, 0xbf], "a\ufeff"],
  ])("drops or keeps %s", async (_, bytes, text) => {
    answers.readResourceText = bytes;
    await expect(shell.readResourceText("viewer.sav")).resolves.toBe(text);
  });

  it.each([
    ["an invalid byte", [0x61, 0xff, 0x62], "a\ufffdb"],
    ["a truncated sequence", [0x61, 0xe7, 0xb8], "a\ufffd"],
    ["an encoded surrogate", [0x61, 0xed, 0xa0, 0x80], "a\ufffd\ufffd\ufffd"],
    ["an overlong form", [0xc0, 0xaf, 0x62], "\ufffd\ufffdb"],
  ])("replaces %s and reads on", async (_, bytes, text) => {
    answers.readResourceText = bytes;
    await expect(shell.readResourceText("viewer.sav")).resolves.toBe(text);
  });
});

describe("writeResourceText", () => {
  it.each([
    ["viewer.sav", "viewer.sav"],
    ["a b#.sav", "a%20b%23.sav"],
  ])("sends %s as UTF-8 bytes with its path encoded", async (path, encoded) => {
    await shell.writeResourceText(path, '{"t":"専用"}');
    const [[command, body, options]] = calls;
    expect(command).toBe("writeResourceText");
    expect(new TextDecoder().decode(body)).toBe('{"t":"専用"}');
    expect(body).toHaveLength(14);
    expect(options).toEqual({ headers: { path: encoded, options: '{"baseDir":"resource"}' } });
  });
});

describe("getWindowLogicalSize", () => {
  it.each([
    [1875, 1125, 1.25, 1500, 900],
    [1001, 800, 1.25, 800.8, 640],
    [2250, 1350, 1.5, 1500, 900],
    [1500, 900, 1, 1500, 900],
  ])("%i x %i at %f is %f x %f", async (width, height, scale, logicalWidth, logicalHeight) => {
    answers.windowOuterSize = { width, height };
    answers.windowScaleFactor = scale;
    await expect(shell.getWindowLogicalSize()).resolves.toEqual({
      width: logicalWidth,
      height: logicalHeight,
    });
    expect(calls).toEqual([
      ["windowOuterSize", { label: "main" }],
      ["windowScaleFactor", { label: "main" }],
    ]);
  });
});
