// The page's one controller: the viewer's state, with the methods of every subsystem assembled onto it.
import { combinationMethods } from "./catalog/combinations.js";
import { compositionMethods } from "./catalog/composition.js";
import { exportMethods } from "./catalog/exportName.js";
import { ruleMethods } from "./catalog/rules.js";
import { settingsMethods } from "./screens/settings.js";
import { Timer } from "./helpers.js";

export const viewerApp = {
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

  ...ruleMethods,
  ...combinationMethods,
  ...compositionMethods,
  ...exportMethods,
  ...settingsMethods,
};
