// A controller made of the screen modules and the catalog logic, with the neighbouring subsystems
// (input, view transform, sound, export, composition) replaced by recorders.
import { vi } from "vitest";
import { viewerState } from "../../page/viewerState.js";
import { combinationMethods } from "../../page/catalog/combinations.js";
import { ruleMethods } from "../../page/catalog/rules.js";
import { settingsMethods } from "../../page/screens/settings.js";
import { startupMethods } from "../../page/screens/startup.js";
import { selectScreenMethods } from "../../page/screens/selectScreen.js";
import { viewScreenMethods } from "../../page/screens/viewScreen.js";
import { configPanelMethods } from "../../page/screens/configPanel.js";
import { viewerApp } from "../../page/viewerApp.js";

export const pageBody =
  '<div class="selectLayer"></div><div class="viewLayer"></div><div class="effectLayer"></div>';

// Each composition waits until the test settles it.
export function compositions() {
  const pending = [];
  function loadImage(key, selection, target) {
    return new Promise((resolve) => pending.push({ key, selection: { ...selection }, target, resolve }));
  }
  return { pending, loadImage };
}

// The names a stand-in is given that the assembled controller lacks: such a stand-in would keep a
// test passing after the member it replaces was renamed.
export function unknownMembers(object) {
  return Object.keys(object).filter((name) => !(name in viewerApp));
}

export function makeScreenApp(overrides = {}) {
  const unknown = unknownMembers(overrides);
  if (unknown.length > 0) throw new Error(`stand-ins for no member of the controller: ${unknown.join(", ")}`);
  const calls = [];
  const record =
    (name) =>
    (...args) =>
      calls.push([name, ...args]);
  const composer = compositions();
  const app = {
    ...viewerState(),
    ...ruleMethods,
    ...combinationMethods,
    ...settingsMethods,
    ...startupMethods,
    ...selectScreenMethods,
    ...viewScreenMethods,
    ...configPanelMethods,
    initInput() {
      calls.push(["initInput"]);
      document.querySelector(".inputLayer").onmousedown = record("onmousedown");
    },
    loadImage: composer.loadImage,
    restoreView: record("restoreView"),
    setSoundMode: record("setSoundMode"),
    startSound: record("startSound"),
    stopSound: record("stopSound"),
    toggleFullscreen: record("toggleFullscreen"),
    saveImage: record("saveImage"),
    playSabun: record("playSabun"),
    observeClickSound: record("observeClickSound"),
    preloadEffects: record("preloadEffects"),
    makePDFPage: record("makePDFPage"),
    execPngMode: record("execPngMode"),
    ...overrides,
  };
  return { app, calls, pending: composer.pending };
}

// A fresh page for a screen test: the three layers, empty local storage, fake timers, the start-up
// log silenced, and the observer that jsdom lacks.
export function freshScreenPage() {
  vi.useFakeTimers();
  vi.spyOn(console, "log").mockImplementation(() => {});
  document.body.innerHTML = pageBody;
  localStorage.clear();
  globalThis.ResizeObserver = RecordingResizeObserver;
}

// Stands in for the browser's observer, which jsdom lacks; the test runs the callback itself.
export class RecordingResizeObserver {
  static observers = [];
  constructor(callback) {
    this.callback = callback;
    this.targets = [];
    RecordingResizeObserver.observers.push(this);
  }
  observe(target) {
    this.targets.push(target);
  }
}

// jsdom has no PointerEvent; a mouse event of the pointer type carries the fields the handlers read.
export function pointer(type, fields = {}) {
  return new MouseEvent(type, { bubbles: true, cancelable: true, ...fields });
}
