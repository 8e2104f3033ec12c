import { isRecord } from "../catalog/entryState.js";
import {
  getWindowLogicalSize,
  isShellMode,
  readResourceText,
  renameResourceFile,
  setWindowTitle,
  showWindow,
  writeResourceText,
} from "../shellBridge.js";

const saveFile = "viewer.sav";
const savedAsideFile = "viewer.sav.bak";
const storageKey = "settings";
const savedAsideKey = "settings.bad";
const soundModes = [0, 1, 2];

// JSON null means no record; any other value that is not an object can't be one.
function parseSettings(text) {
  const record = JSON.parse(text);
  if (record !== null && !isRecord(record)) throw new Error("not a settings record");
  return record;
}

// The entries' states are repaired as each entry is set up; the sound mode is the record's own.
function repairSettings(record) {
  if (record !== null && !soundModes.includes(record.soundMode)) record.soundMode = 2;
  return record;
}

async function showShellWindow() {
  // A refused call must not leave the window hidden or stop start-up.
  try {
    await setWindowTitle(document.title);
  } catch (error) {
    console.error("window title error. " + error);
  }
  try {
    await showWindow();
  } catch (error) {
    console.error("window show error. " + error);
  }
}

function loadBrowserSettings() {
  const text = localStorage.getItem(storageKey);
  if (text === null) return null;
  try {
    return parseSettings(text);
  } catch (error) {
    console.error("settings read error. " + error);
    // Kept aside, since the first save replaces it.
    localStorage.setItem(savedAsideKey, text);
    return null;
  }
}

export const settingsMethods = {
  async loadSettings() {
    if (!isShellMode()) return repairSettings(loadBrowserSettings());
    const record = await this.readShellSettings();
    await showShellWindow();
    return repairSettings(record);
  },

  async readShellSettings() {
    try {
      return parseSettings(await readResourceText(saveFile));
    } catch (error) {
      console.error("sav file read error. " + error);
      // Kept aside byte for byte, queued so it happens before the first save replaces the file. A
      // missing file has nothing to keep aside, so the rename's refusal says nothing worth reporting.
      this.queueWrite(() => renameResourceFile(saveFile, savedAsideFile).catch(() => {}));
      return null;
    }
  },

  saveSettings() {
    this.saveTimer.start(0.5, () => this.queueWrite(() => this.writeSettings()));
  },

  async writeSettings() {
    if (!isShellMode()) {
      localStorage.setItem(storageKey, JSON.stringify(this.settings));
      return;
    }
    const size = await getWindowLogicalSize();
    this.settings.width = size.width;
    this.settings.height = size.height;
    await writeResourceText(saveFile, JSON.stringify(this.settings));
  },

  // Writes run one after another, so an older record never lands after a newer one.
  queueWrite(write) {
    this.lastWrite = (this.lastWrite ?? Promise.resolve())
      .then(write)
      .catch((error) => console.error("settings write error. " + error));
    return this.lastWrite;
  },
};
