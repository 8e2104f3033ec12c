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
  };
}
