import { isRecord } from "../catalog/entryState.js";
import {
  getWindowLogicalSize,
  isShellMode,
  keepResourceFileAside,
  readResourceText,
  setWindowTitle,
  showWindow,
  writeResourceText,
} from "../shellBridge.js";

const saveFile = "viewer.sav";
const savedAsideFile = "viewer.sav.bak";
const storageKey = "settings";
const savedAsideKey = "settings.bad";
// Names beside the first one for a value kept aside, as the shell names kept files.
const furtherAsideNames = 99;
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

// Kept under the first name that holds no value kept at an earlier start.
function keepStoredValueAside(text) {
  for (let n = 0; n <= furtherAsideNames; n++) {
    const key = n === 0 ? savedAsideKey : `${savedAsideKey}.${n}`;
    if (localStorage.getItem(key) === null) return localStorage.setItem(key, text);
  }
  throw new Error("every name for it is taken");
}

export const settingsMethods = {
  async loadSettings() {
    if (!isShellMode()) return repairSettings(this.loadBrowserSettings());
    const record = await this.readShellSettings();
    await showShellWindow();
    return repairSettings(record);
  },

  loadBrowserSettings() {
    const text = localStorage.getItem(storageKey);
    if (text === null) return null;
    try {
      return parseSettings(text);
    } catch (error) {
      console.error("settings read error. " + error);
      // Kept aside, since the first save replaces it.
      try {
        keepStoredValueAside(text);
      } catch (keepError) {
        this.holdSaves("settings could not be kept aside. " + keepError);
      }
      return null;
    }
  },

  async readShellSettings() {
    try {
      return parseSettings(await readResourceText(saveFile));
    } catch (error) {
      console.error("sav file read error. " + error);
      // Kept aside byte for byte under a name of its own, queued so it happens before the first save
      // replaces the file. With no file there, nothing is kept.
      this.queueWrite(() =>
        keepResourceFileAside(saveFile, savedAsideFile).catch((keepError) =>
          this.holdSaves("sav file could not be kept aside. " + keepError),
        ),
      );
      return null;
    }
  },

  // The stored record stays as it is: the user's progress in it outweighs this run's.
  holdSaves(reason) {
    this.savesHeld = true;
    console.error(reason + " Changes are kept in memory only and not saved.");
  },

  saveSettings() {
    this.saveTimer.start(0.5, () => this.queueWrite(() => this.writeSettings()));
  },

  async writeSettings() {
    if (this.savesHeld) return;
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
