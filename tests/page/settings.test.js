import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { catalog } from "../../page/catalog/catalogTables.js";
import { combinationMethods } from "../../page/catalog/combinations.js";
import { ruleMethods } from "../../page/catalog/rules.js";
import { Timer } from "../../page/helpers.js";
import { settingsMethods } from "../../page/screens/settings.js";
import { largestOwnBytes, maxSaveBytes } from "../../page/screens/writeBack.js";

let app;
let files;
let calls;
let refuse;
let holdFileChanges;
let windowSize;

function makeApp() {
  return Object.assign({ settings: null, saveTimer: new Timer() }, settingsMethods);
}

// A shell over an in-memory resource directory; writes and keeps can be held until the test lets them go.
function installShell() {
  files = new Map();
  calls = [];
  refuse = {};
  holdFileChanges = null;
  windowSize = { outer: { width: 2250, height: 1350 }, scale: 1.5 };
  globalThis.viewerShell = {
    currentWindow: () => ({ label: "main" }),
    toAssetUrl: (path) => path,
    invoke: async (command, args, options) => {
      calls.push(command);
      if (refuse[command]) throw refuse[command];
      if (command === "readResourceText") {
        if (!files.has(args.path)) throw `failed to open file at path: ${args.path}`;
        return Array.from(files.get(args.path));
      }
      if (command === "writeResourceText") {
        // The shell's limit on a call's body.
        if (args.byteLength > 8 * 1024 * 1024) throw "call body too large";
        if (holdFileChanges) await holdFileChanges.shift()();
        files.set(decodeURIComponent(options.headers.path), new Uint8Array(args));
        return null;
      }
      if (command === "keepResourceFileAside") {
        if (holdFileChanges) await holdFileChanges.shift()();
        if (!files.has(args.from)) return null;
        const name = [args.to, ...Array.from({ length: 99 }, (_, n) => `${args.to}.${n + 1}`)].find(
          (candidate) => !files.has(candidate),
        );
        files.set(name, files.get(args.from));
        files.delete(args.from);
        return name;
      }
      if (command === "windowOuterSize") return windowSize.outer;
      if (command === "windowScaleFactor") return windowSize.scale;
      return null;
    },
  };
}

const text = (path) => new TextDecoder().decode(files.get(path));
const store = (path, value) =>
  files.set(path, typeof value === "string" ? new TextEncoder().encode(value) : value);

// As start-up does: a missing record becomes a new one, which is saved.
function startFrom(record) {
  app.settings = record ?? { soundMode: 2 };
  if (record === null) app.saveSettings();
}

beforeEach(() => {
  vi.useFakeTimers();
  document.title = "Velquist Orvelle 7391Q 専用ビューア";
  vi.spyOn(console, "error").mockImplementation(() => {});
  app = makeApp();
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  delete globalThis.viewerShell;
  localStorage.clear();
});

describe("shell mode", () => {
  beforeEach(installShell);

  it("starts without viewer.sav and writes the new record half a second later", async () => {
    const record = await app.loadSettings();
    expect(record).toBeNull();
    expect(calls).toEqual(["readResourceText", "keepResourceFileAside", "setWindowTitle", "showWindow"]);
    startFrom(record);
    app.settings.r20240101 = { sabun: {}, index: 0 };
    await vi.advanceTimersByTimeAsync(499);
    expect(files.has("viewer.sav")).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(text("viewer.sav")).toBe(
      '{"soundMode":2,"r20240101":{"sabun":{},"index":0},"width":1500,"height":900}',
    );
    expect(console.error.mock.calls).toEqual([
      ["sav file read error. failed to open file at path: viewer.sav"],
    ]);
    expect([...files.keys()]).toEqual(["viewer.sav"]);
  });

  it("sets the title before it shows the window", async () => {
    store("viewer.sav", "{}");
    const sent = [];
    const invoke = globalThis.viewerShell.invoke;
    globalThis.viewerShell.invoke = (command, args, options) => {
      sent.push([command, args]);
      return invoke(command, args, options);
    };
    await app.loadSettings();
    expect(sent.slice(1)).toEqual([
      ["setWindowTitle", { label: "main", title: "Velquist Orvelle 7391Q 専用ビューア" }],
      ["showWindow", { label: "main" }],
    ]);
  });

  it("gives back a stored record, writes nothing until a change, and keeps unknown members", async () => {
    const stored = '{"r20990101":{"odd":[1]},"soundMode":1,"width":1,"height":2,"r20240101":{"index":3}}';
    store("viewer.sav", stored);
    const record = await app.loadSettings();
    startFrom(record);
    await vi.advanceTimersByTimeAsync(5000);
    expect(calls).not.toContain("writeResourceText");
    app.settings.r20240101.index = 4;
    app.saveSettings();
    await vi.advanceTimersByTimeAsync(500);
    expect(text("viewer.sav")).toBe(
      stored.replace('"width":1,"height":2', '"width":1500,"height":900').replace("3}", "4}"),
    );
  });

  it("reads a file that begins with a byte-order mark", async () => {
    store("viewer.sav", new Uint8Array([0xef, 0xbb, 0xbf, ...new TextEncoder().encode('{"soundMode":0}')]));
    await expect(app.loadSettings()).resolves.toEqual({ soundMode: 0 });
  });

  it("reads a record with invalid bytes as replacement characters and keeps nothing aside", async () => {
    const [head, tail] = ['{"soundMode":1,"r20990101":{"note":"a', 'b"},"r20240101":{"index":2}}'];
    const encode = (part) => [...new TextEncoder().encode(part)];
    store("viewer.sav", new Uint8Array([...encode(head), 0xff, 0xe7, 0xb8, ...encode(tail)]));
    await expect(app.loadSettings()).resolves.toEqual({
      soundMode: 1,
      r20990101: { note: "a\ufffd\ufffdb" },
      r20240101: { index: 2 },
    });
    await vi.advanceTimersByTimeAsync(1000);
    expect(calls).toEqual(["readResourceText", "setWindowTitle", "showWindow"]);
    expect(console.error).not.toHaveBeenCalled();
  });

  it("gives null for a file that holds JSON null and keeps no copy", async () => {
    store("viewer.sav", "null");
    await expect(app.loadSettings()).resolves.toBeNull();
    await vi.advanceTimersByTimeAsync(1000);
    expect(files.has("viewer.sav.bak")).toBe(false);
  });

  it("writes ten quick changes once, half a second after the last", async () => {
    app.settings = { soundMode: 2 };
    for (let change = 0; change < 10; change++) {
      app.settings.soundMode = change % 3;
      app.saveSettings();
      await vi.advanceTimersByTimeAsync(100);
    }
    expect(calls).toEqual([]);
    await vi.advanceTimersByTimeAsync(400);
    expect(calls).toEqual(["windowOuterSize", "windowScaleFactor", "writeResourceText"]);
    expect(text("viewer.sav")).toBe('{"soundMode":0,"width":1500,"height":900}');
  });

  const utf8 = (content) => new TextEncoder().encode(content);

  // The read's refusal stands for the shell's refusals of a file over its size limit or of a link.
  it.each([
    ["broken JSON", utf8('{"soundMode":')],
    ["an empty file", utf8("")],
    ["a JSON array", utf8("[1,2]")],
    ["a JSON number", utf8("7")],
    ["NUL bytes", utf8("\u0000\u0000")],
    ["an invalid UTF-8 sequence outside any string", new Uint8Array([0x7b, 0xff, 0x7d])],
    ["a read the shell refuses", utf8('{"soundMode":1}'), "file too large: viewer.sav"],
  ])(
    "keeps a file of %s aside, byte for byte, before the first save replaces it",
    async (_, bytes, refusal) => {
      store("viewer.sav", bytes);
      if (refusal) refuse.readResourceText = refusal;
      const record = await app.loadSettings();
      expect(record).toBeNull();
      expect(console.error).toHaveBeenCalledTimes(1);
      expect(console.error.mock.calls[0][0]).toMatch(
        refusal ? `sav file read error. ${refusal}` : /^sav file read error. \S/,
      );
      startFrom(record);
      await vi.advanceTimersByTimeAsync(500);
      expect(calls).toEqual([
        "readResourceText",
        "keepResourceFileAside",
        "setWindowTitle",
        "showWindow",
        "windowOuterSize",
        "windowScaleFactor",
        "writeResourceText",
      ]);
      expect(files.get("viewer.sav.bak")).toEqual(bytes);
      expect(text("viewer.sav")).toBe('{"soundMode":2,"width":1500,"height":900}');
      expect(console.error).toHaveBeenCalledTimes(1);
    },
  );

  it("keeps the file aside before the save even when keeping it is slow", async () => {
    store("viewer.sav", "{broken");
    let releaseKeep;
    holdFileChanges = [() => new Promise((resolve) => (releaseKeep = resolve)), async () => {}];
    startFrom(await app.loadSettings());
    await vi.advanceTimersByTimeAsync(2000);
    expect(text("viewer.sav")).toBe("{broken");
    releaseKeep();
    await vi.advanceTimersByTimeAsync(0);
    expect(text("viewer.sav.bak")).toBe("{broken");
    expect(text("viewer.sav")).toBe('{"soundMode":2,"width":1500,"height":900}');
  });

  it("keeps the file of each bad start in a row under a name of its own", async () => {
    const bad = ["{first", "{second", "{third"];
    for (const content of bad) {
      store("viewer.sav", content);
      app = makeApp();
      startFrom(await app.loadSettings());
      await vi.advanceTimersByTimeAsync(500);
      expect(text("viewer.sav")).toBe('{"soundMode":2,"width":1500,"height":900}');
    }
    expect(["viewer.sav.bak", "viewer.sav.bak.1", "viewer.sav.bak.2"].map(text)).toEqual(bad);
  });

  it("saves nothing over a file it could not keep aside, and says so once", async () => {
    store("viewer.sav", "{broken");
    refuse.keepResourceFileAside =
      "failed to rename file at path: viewer.sav with error: Read-only file system";
    startFrom(await app.loadSettings());
    for (let change = 0; change < 3; change++) {
      app.settings.soundMode = change;
      app.saveSettings();
      await vi.advanceTimersByTimeAsync(500);
    }
    expect(app.settings.soundMode).toBe(2);
    expect(text("viewer.sav")).toBe("{broken");
    expect(calls).not.toContain("writeResourceText");
    expect(console.error.mock.calls.map(([line]) => line)).toEqual([
      expect.stringMatching(/^sav file read error. /),
      "sav file could not be kept aside. failed to rename file at path: viewer.sav with error: Read-only file system Changes are kept in memory only and not saved.",
    ]);
  });

  it.each([
    ["the title", "setWindowTitle"],
    ["the show", "showWindow"],
  ])("goes on when the shell refuses %s", async (_, command) => {
    store("viewer.sav", '{"soundMode":1}');
    refuse[command] = `Command ${command} not allowed by ACL`;
    await expect(app.loadSettings()).resolves.toEqual({ soundMode: 1 });
    expect(calls).toEqual(["readResourceText", "setWindowTitle", "showWindow"]);
    expect(console.error).toHaveBeenCalledTimes(1);
    expect(console.error.mock.calls[0][0]).toContain(`Command ${command} not allowed by ACL`);
  });

  it("lands saves in order when a write is still in flight", async () => {
    let releaseFirst;
    holdFileChanges = [() => new Promise((resolve) => (releaseFirst = resolve)), async () => {}];
    app.settings = { soundMode: 1 };
    app.saveSettings();
    await vi.advanceTimersByTimeAsync(500);
    app.settings.soundMode = 0;
    app.saveSettings();
    await vi.advanceTimersByTimeAsync(500);
    expect(calls).toEqual(["windowOuterSize", "windowScaleFactor", "writeResourceText"]);
    releaseFirst();
    await vi.advanceTimersByTimeAsync(0);
    expect(calls.filter((command) => command === "writeResourceText")).toHaveLength(2);
    expect(text("viewer.sav")).toBe('{"soundMode":0,"width":1500,"height":900}');
  });

  it("goes on saving after a refused write", async () => {
    app.settings = { soundMode: 1 };
    refuse.writeResourceText = "forbidden path: viewer.sav";
    app.saveSettings();
    await vi.advanceTimersByTimeAsync(500);
    expect(console.error).toHaveBeenCalledWith("settings write error. forbidden path: viewer.sav");
    delete refuse.writeResourceText;
    app.saveSettings();
    await vi.advanceTimersByTimeAsync(500);
    expect(text("viewer.sav")).toBe('{"soundMode":1,"width":1500,"height":900}');
  });
});

describe("browser mode", () => {
  it("starts without a stored value and stores the new record without the window size", async () => {
    const record = await app.loadSettings();
    expect(record).toBeNull();
    startFrom(record);
    app.settings.r20240101 = { index: 0 };
    await vi.advanceTimersByTimeAsync(499);
    expect(localStorage.getItem("settings")).toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    expect(localStorage.getItem("settings")).toBe('{"soundMode":2,"r20240101":{"index":0}}');
  });

  it("gives back the stored record", async () => {
    localStorage.setItem("settings", '{"soundMode":0,"r20990101":{"x":1}}');
    await expect(app.loadSettings()).resolves.toEqual({ soundMode: 0, r20990101: { x: 1 } });
  });

  it.each([["{soundMode"], ["[]"], ['"text"']])("keeps a bad value %j aside and starts anew", async (bad) => {
    localStorage.setItem("settings", bad);
    const record = await app.loadSettings();
    expect(record).toBeNull();
    expect(console.error).toHaveBeenCalledTimes(1);
    expect(localStorage.getItem("settings.bad")).toBe(bad);
    startFrom(record);
    await vi.advanceTimersByTimeAsync(500);
    expect(localStorage.getItem("settings")).toBe('{"soundMode":2}');
    expect(localStorage.getItem("settings.bad")).toBe(bad);
  });

  it("keeps the value of each bad start in a row under a name of its own", async () => {
    for (const bad of ["{first", "{second"]) {
      localStorage.setItem("settings", bad);
      app = makeApp();
      startFrom(await app.loadSettings());
      await vi.advanceTimersByTimeAsync(500);
    }
    expect(["settings.bad", "settings.bad.1"].map((key) => localStorage.getItem(key))).toEqual([
      "{first",
      "{second",
    ]);
  });

  it("stores nothing over a value it could not keep aside", async () => {
    localStorage.setItem("settings", "{broken");
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
    });
    startFrom(await app.loadSettings());
    await vi.advanceTimersByTimeAsync(500);
    expect(Storage.prototype.setItem.mock.calls.map(([key]) => key)).toEqual(["settings.bad"]);
    expect(localStorage.getItem("settings")).toBe("{broken");
    expect(console.error).toHaveBeenCalledTimes(2);
  });
});

// Start-up as the page runs it, with the catalog's entries.
const makeCatalogApp = () => Object.assign(makeApp(), ruleMethods, combinationMethods);

async function startUp() {
  app = makeCatalogApp();
  app.takeSettings(await app.loadSettings());
  await vi.advanceTimersByTimeAsync(500);
}

const newRecordKeys = ["soundMode", ...Object.keys(catalog)];
const nested = (depth) => `{"soundMode":0,"r20990101":${'{"a":'.repeat(depth)}1${"}".repeat(depth)}}`;

// A stored record with every entry set up and an unknown member that brings its text to `bytes` bytes,
// in two-byte characters, so a count of characters would fall short.
function recordOfBytes(bytes) {
  const setUp = makeCatalogApp();
  setUp.settings = { soundMode: 0, note: "" };
  setUp.setUpEntryStates();
  const room = bytes - new TextEncoder().encode(JSON.stringify(setUp.settings)).length;
  setUp.settings.note = "é".repeat(Math.floor(room / 2)) + "x".repeat(room % 2);
  return JSON.stringify(setUp.settings);
}

// Room for the page's own members at their largest, so that no save of the record runs into the limit.
const largestAccepted = () => maxSaveBytes - largestOwnBytes();

describe("a stored record that could not be saved again, in shell mode", () => {
  beforeEach(installShell);

  it.each([
    ["an unknown member nested 50,000 deep", () => nested(50000), "RangeError"],
    [
      "a record one byte past the room for the page's own members",
      () => recordOfBytes(largestAccepted() + 1),
      `${maxSaveBytes + 1} bytes`,
    ],
  ])("is kept aside byte for byte for %s, and start-up goes on from a new record", async (_, make, why) => {
    const stored = make();
    store("viewer.sav", stored);
    await startUp();
    expect(text("viewer.sav.bak")).toBe(stored);
    const saved = JSON.parse(text("viewer.sav"));
    expect(Object.keys(saved)).toEqual([...newRecordKeys, "width", "height"]);
    expect(saved.soundMode).toBe(2);
    expect(console.error.mock.calls).toEqual([
      [expect.stringMatching(new RegExp(`^sav file could not be saved again. ${why}`))],
    ]);
  });

  it("takes a record that leaves just the room, and every save of it fits however far the page grows it", async () => {
    const stored = recordOfBytes(largestAccepted());
    store("viewer.sav", stored);
    await startUp();
    expect(JSON.stringify(app.settings)).toBe(stored);
    expect(calls).toEqual(["readResourceText", "setWindowTitle", "showWindow"]);

    // Every set of codes shown, every code off and backed up, every number as long as a number's text gets.
    const long = -1 / 3e5;
    for (const key of Object.keys(catalog)) {
      app.key = key;
      const state = app.settings[key];
      const codes = Object.keys(state.sabun);
      for (let mask = 0; mask < 2 ** codes.length; mask++) {
        state.sabun = Object.fromEntries(codes.map((code, bit) => [code, (mask & (1 << bit)) !== 0]));
        app.addDispSabun();
      }
      state.sabun = Object.fromEntries(codes.map((code) => [code, false]));
      state.sabunBak = { ...state.sabun, mustGag: true };
      Object.assign(state, { index: long, viewCount: long });
      state.view = { x: long, y: long, zoom: long, viewX: long, viewY: long };
    }
    windowSize = { outer: { width: long, height: long }, scale: 1 };
    app.saveSettings();
    await vi.advanceTimersByTimeAsync(500);
    expect(console.error).not.toHaveBeenCalled();
    expect(app.settings.width).toBe(long);
    expect(text("viewer.sav")).toBe(JSON.stringify(app.settings));
  });
});

describe("a stored record that could not be saved again, in browser mode", () => {
  it("is kept aside for an unknown member nested 50,000 deep, and start-up goes on from a new record", async () => {
    const stored = nested(50000);
    localStorage.setItem("settings", stored);
    await startUp();
    expect(localStorage.getItem("settings.bad")).toBe(stored);
    expect(Object.keys(JSON.parse(localStorage.getItem("settings")))).toEqual(newRecordKeys);
    expect(console.error.mock.calls).toEqual([
      [expect.stringMatching(/^settings could not be saved again. RangeError/)],
    ]);
  });

  it("takes a record past the file's size limit: local storage has a limit of its own", async () => {
    const stored = JSON.stringify({ soundMode: 0, note: "あ".repeat(2900000) });
    expect(new TextEncoder().encode(stored).length).toBeGreaterThan(maxSaveBytes);
    localStorage.setItem("settings", stored);
    await startUp();
    expect(app.settings.note).toHaveLength(2900000);
    expect(localStorage.getItem("settings.bad")).toBeNull();
    expect(console.error).not.toHaveBeenCalled();
  });
});

function storeInShell(text) {
  installShell();
  store("viewer.sav", text);
}

const storeInBrowser = (text) => localStorage.setItem("settings", text);

// A sound mode that is no mode at all starts as mode 2; every other member is handed on as stored.
describe.each([
  ["shell", storeInShell],
  ["browser", storeInBrowser],
])("a stored sound mode in %s mode", (_, storeRecord) => {
  it.each([
    ["0", 0],
    ["1", 1],
    ["2", 2],
    ['"1"', 2],
    ["null", 2],
    ["1e999", 2],
    ["3", 2],
    ["-1", 2],
    ["1.5", 2],
    ["[1]", 2],
  ])("of %s is taken as %s", async (json, mode) => {
    storeRecord(`{"soundMode":${json},"r20990101":{"odd":[1]},"width":"w"}`);
    await expect(app.loadSettings()).resolves.toStrictEqual({
      soundMode: mode,
      r20990101: { odd: [1] },
      width: "w",
    });
  });

  it("is mode 2 when the record has none", async () => {
    storeRecord('{"r20990101":{"odd":[1]}}');
    await expect(app.loadSettings()).resolves.toStrictEqual({ r20990101: { odd: [1] }, soundMode: 2 });
  });
});
