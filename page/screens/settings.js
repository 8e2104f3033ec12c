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
import { writeBackError } from "./writeBack.js";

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
      this.keepStoredAside();
      return null;
    }
  },

  async readShellSettings() {
    try {
      return parseSettings(await readResourceText(saveFile));
    } catch (error) {
      console.error("sav file read error. " + error);
      this.keepStoredAside();
      return null;
    }
  },

  // Start-up goes on from the stored record, its entries set up, only if every later save of it can be
  // written; otherwise the record is kept aside like an unreadable one and start-up goes on from a new
  // record, saved half a second later.
  takeSettings(record) {
    if (record !== null) {
      this.settings = record;
      this.setUpEntryStates();
      const error = writeBackError(record, isShellMode());
      if (error === null) return;
      console.error((isShellMode() ? "sav file" : "settings") + " could not be saved again. " + error);
      this.keepStoredAside();
    }
    this.settings = { soundMode: 2 };
    this.setUpEntryStates();
    this.saveSettings();
  },

  // The stored record is kept aside, since the first save replaces it. The file is kept byte for byte
  // under a name of its own, queued so it happens before that save; with no file there, nothing is kept.
  keepStoredAside() {
    if (!isShellMode()) {
      try {
        keepStoredValueAside(localStorage.getItem(storageKey));
      } catch (keepError) {
        this.holdSaves("settings could not be kept aside. " + keepError);
      }
      return;
    }
    this.queueWrite(() =>
      keepResourceFileAside(saveFile, savedAsideFile).catch((keepError) =>
        this.holdSaves("sav file could not be kept aside. " + keepError),
      ),
    );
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
