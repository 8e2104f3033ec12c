import { Timer } from "./helpers.js";

// The controller's state members as they stand when the page loads.
export function viewerState() {
  return {
    settings: undefined,
    config: undefined,
    // The two sound switches; sound mode 0 turns both off.
    configDefault: { seOn: true, voiceOn: true },
    key: undefined,
    view: { x: 0, y: 0, zoom: 0 },
    configView: { x: 0, y: 0 },
    configTimer: new Timer(),
    sideTimer: new Timer(),
    saveTimer: new Timer(),
    nawaTimer: new Timer(),
    kinuTimer: new Timer(),
    voiceTimer: new Timer(),
    updateList: [],
    pageOffsetY: 0,
    keyHandler: undefined,
    // The page modes, from the query at start-up.
    pdf: false,
    png: false,
    sel: false,
    // The opening in progress; a close or a newer opening replaces it.
    opening: null,
    // The hover that is still going on, per thumbnail box; a composition of an ended hover is dropped.
    hovers: new WeakMap(),
    // The number of the newest composition started for each area: only that one may fill it.
    newestComposition: new WeakMap(),
    // The pdf batch under way: both batches compose into the one image layer, so png waits for it.
    pdfBatch: null,
    // The settings write last queued; the next one waits for it.
    lastWrite: undefined,
    // An unusable stored record that could not be kept aside: no save may replace it in this run.
    savesHeld: false,
  };
}
