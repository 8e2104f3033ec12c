import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { catalog, catalogConfig } from "../../page/catalog/catalogTables.js";
import { openExternalLink } from "../../page/screens/externalLinks.js";
import { pageModes } from "../../page/screens/startup.js";
import { makeScreenApp, pageBody, RecordingResizeObserver } from "./screenApp.js";

const keys = Object.keys(catalog);

beforeEach(() => {
  document.body.innerHTML = pageBody;
  document.title = "OrvelleCGビューア";
  localStorage.clear();
  history.replaceState(null, "", "/");
  RecordingResizeObserver.observers = [];
  globalThis.ResizeObserver = RecordingResizeObserver;
  vi.spyOn(console, "log").mockImplementation(() => {});
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
  delete globalThis.viewerShell;
  document.removeEventListener("click", openExternalLink);
});

describe("page modes", () => {
  it.each([
    ["", { pdf: false, png: false, sel: false }],
    ["?pdf", { pdf: true, png: false, sel: false }],
    ["?pdf=", { pdf: true, png: false, sel: false }],
    ["?pdf=0", { pdf: true, png: false, sel: false }],
    ["?PDF=1&Sel", { pdf: false, png: false, sel: false }],
    ["?pdf&png=1", { pdf: true, png: true, sel: false }],
    ["?x=1&sel", { pdf: false, png: false, sel: true }],
  ])("query %j", (search, modes) => {
    expect(pageModes(search)).toEqual(modes);
  });
});

describe("start", () => {
  // Saves that a test leaves pending must not land in a later test's storage.
  beforeEach(() => vi.useFakeTimers());

  it("runs its steps in order, with the title and the labels in place before the settings load", async () => {
    const seen = {};
    const { app, calls } = makeScreenApp({
      observeClickSound(layer) {
        calls.push(["observeClickSound", layer.className, layer.children.length]);
      },
      preloadEffects() {
        calls.push(["preloadEffects"]);
      },
      async loadSettings() {
        calls.push(["loadSettings"]);
        seen.title = document.title;
        seen.gagLabel = catalogConfig.sabunList.tbgh;
        seen.config = this.config;
        return null;
      },
      updateMark() {
        calls.push(["updateMark", document.querySelectorAll(".markPanel").length]);
      },
    });
    await app.start();
    expect(seen).toEqual({
      title: "Velquist Orvelle 7391Q 専用ビューア",
      gagLabel: "布ボール<wbr>(外し)",
      config: app.configDefault,
    });
    expect(calls.map(([name]) => name)).toEqual([
      "observeClickSound",
      "observeClickSound",
      "preloadEffects",
      "loadSettings",
      "initInput",
      "updateMark",
    ]);
    expect(calls[0]).toEqual(["observeClickSound", "selectLayer", 0]);
    expect(calls[1]).toEqual(["observeClickSound", "viewLayer", 0]);
    expect(calls.at(-1)).toEqual(["updateMark", keys.length]);
  });

  it("builds the hidden view layers with the panels in their order", async () => {
    let layersAtInput;
    const { app } = makeScreenApp({
      initInput() {
        layersAtInput = [...document.querySelector(".viewLayer").children].map((child) => child.className);
        document.querySelector(".inputLayer").onmousedown = () => {};
      },
    });
    await app.start();
    const viewLayer = document.querySelector(".viewLayer");
    expect(viewLayer.style.display).toBe("none");
    expect(layersAtInput).toEqual(["imageLayer", "inputLayer"]);
    expect([...viewLayer.children].map((child) => child.className)).toEqual([
      "imageLayer",
      "inputLayer",
      "popupLayer",
    ]);
    const popup = [...document.querySelector(".popupLayer").children];
    expect(popup.map((child) => [child.className, child.textContent])).toEqual([
      ["sidePanel right", "⯈"],
      ["sidePanel left", "◀"],
      ["configPanel", ""],
    ]);
    const selectLayer = [...document.querySelector(".selectLayer").children].map((child) => child.className);
    expect(selectLayer).toEqual(["title", "selectArea", "tail info", "tail"]);
  });

  it("logs the preset and combination totals of the catalog", async () => {
    const { app } = makeScreenApp();
    await app.start();
    expect(console.log.mock.calls).toEqual([["PNG枚数:91 差分組合総数:408"]]);
  });

  it("starts a new record with sound mode 2 and saves it half a second later with every entry", async () => {
    const { app } = makeScreenApp();
    await app.start();
    expect(localStorage.getItem("settings")).toBeNull();
    vi.advanceTimersByTime(499);
    expect(localStorage.getItem("settings")).toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    const saved = JSON.parse(localStorage.getItem("settings"));
    expect(Object.keys(saved)).toEqual(["soundMode", ...keys]);
    expect(saved.soundMode).toBe(2);
  });

  it("takes a stored record as it is and saves nothing until a change", async () => {
    const stored = {
      soundMode: 0,
      r20230214: {
        sabun: { su: true },
        sabunBak: {},
        index: 1,
        view: { x: 0, y: 0, zoom: 0 },
        viewCount: 3,
        dispSabun: {},
      },
    };
    localStorage.setItem("settings", JSON.stringify(stored));
    const { app } = makeScreenApp();
    await app.start();
    await vi.advanceTimersByTimeAsync(2000);
    expect(JSON.parse(localStorage.getItem("settings"))).toEqual(stored);
    expect(app.settings.soundMode).toBe(0);
    expect(app.settings.r20230214.viewCount).toBe(3);
  });

  it("keeps aside a stored record it could not store again and builds the screen from a new one", async () => {
    const deep = `${'{"a":'.repeat(50000)}1${"}".repeat(50000)}`;
    const stored = `{"soundMode":0,"${keys[0]}":{"viewCount":3},"r20990101":${deep}}`;
    localStorage.setItem("settings", stored);
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { app } = makeScreenApp();
    await app.start();
    expect(localStorage.getItem("settings.bad")).toBe(stored);
    expect(document.querySelector(`.mark.${keys[0]}`).textContent).toBe("New");
    await vi.advanceTimersByTimeAsync(500);
    const saved = JSON.parse(localStorage.getItem("settings"));
    expect(Object.keys(saved)).toEqual(["soundMode", ...keys]);
    expect([saved.soundMode, saved[keys[0]].viewCount]).toEqual([2, 0]);
  });

  it.each([
    ["", ["updateMark"]],
    ["?sel", []],
    ["?pdf", ["makePDFPage"]],
    ["?png", ["updateMark", "execPngMode"]],
    ["?pdf&png", ["makePDFPage", "execPngMode"]],
  ])("in mode %j runs %j", async (search, expected) => {
    history.replaceState(null, "", "/" + search);
    const ran = [];
    const { app } = makeScreenApp({
      updateMark: () => ran.push("updateMark"),
      makePDFPage: () => ran.push("makePDFPage"),
      execPngMode: () => ran.push("execPngMode"),
    });
    await app.start();
    expect(ran).toEqual(expected);
  });

  it("places the view and the config panel again whenever the view layer changes size", async () => {
    const { app, calls } = makeScreenApp({ configMove: (dx, dy) => calls.push(["configMove", dx, dy]) });
    await app.start();
    const [observer] = RecordingResizeObserver.observers;
    expect(observer.targets).toEqual([document.querySelector(".viewLayer")]);
    calls.length = 0;
    observer.callback([]);
    expect(calls).toEqual([["restoreView"], ["configMove", 0, 0]]);
  });
});

describe("external links in shell mode", () => {
  let opened;
  function installShell() {
    opened = [];
    globalThis.viewerShell = {
      invoke: async (command, args) => {
        if (command === "openExternal") opened.push(args.url);
      },
    };
  }

  // Read where the shell's own link router listens, after the document; jsdom then navigates nowhere.
  function clickOn(html, selector) {
    document.body.insertAdjacentHTML("beforeend", html);
    const event = new MouseEvent("click", { bubbles: true, cancelable: true });
    let prevented;
    const router = (seen) => {
      prevented = seen.defaultPrevented;
      seen.preventDefault();
    };
    window.addEventListener("click", router);
    document.querySelector(selector).dispatchEvent(event);
    window.removeEventListener("click", router);
    return prevented;
  }

  it.each([
    [
      "an https link",
      '<a id="l" href="https://pellandry.example/">x</a>',
      "#l",
      ["https://pellandry.example/"],
    ],
    ["an http link", '<a id="l" href="http://example.org/a">x</a>', "#l", ["http://example.org/a"]],
    [
      "text inside a link",
      '<a href="https://example.org/"><b id="t">x</b></a>',
      "#t",
      ["https://example.org/"],
    ],
    [
      "a relative link on a web page",
      '<a id="l" href="page.html">x</a>',
      "#l",
      ["http://localhost:3000/page.html"],
    ],
    ["a mail link", '<a id="l" href="mailto:a@example.org">x</a>', "#l", []],
    ["an anchor without address", '<a id="l">x</a>', "#l", []],
    ["no anchor at all", '<span id="s">x</span>', "#s", []],
  ])("%s", (name, html, selector, expected) => {
    installShell();
    const { app } = makeScreenApp();
    app.initEnv();
    const prevented = clickOn(html, selector);
    expect(opened).toEqual(expected);
    expect(prevented).toBe(expected.length > 0);
  });

  it("leaves a refused call uncaught, for the console, with the click still prevented", async () => {
    globalThis.viewerShell = { invoke: async () => Promise.reject(new Error("url not allowed")) };
    document.body.insertAdjacentHTML("beforeend", '<a id="l" href="https://example.org/">x</a>');
    const event = new MouseEvent("click", { bubbles: true, cancelable: true });
    Object.defineProperty(event, "target", { value: document.querySelector("#l") });
    await expect(openExternalLink(event)).rejects.toThrow("url not allowed");
    expect(event.defaultPrevented).toBe(true);
  });

  it("leaves links to the browser in browser mode", () => {
    const { app } = makeScreenApp();
    app.initEnv();
    installShell();
    const prevented = clickOn('<a id="l" href="https://example.org/">x</a>', "#l");
    expect(opened).toEqual([]);
    expect(prevented).toBe(false);
  });
});
