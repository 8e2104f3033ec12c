import { catalog, catalogConfig } from "./catalogTables.js";
import { isRecord, newEntryState, repairEntryState } from "./entryState.js";

// Releasing a half gag falls back to the full one.
const gagFallbacks = { tbgh: "tbg", kmh: "km" };

export function isGag(code) {
  return Object.hasOwn(catalogConfig.gagList, code);
}

export function entryCodes(entry) {
  return entry.sabun.split("/").filter((code) => code !== "");
}

// Codes are made of word characters only, so "tbgh" never names "tbg".
function presetNames(preset, code) {
  return new RegExp(`(^|[^A-Za-z0-9_])${code}([^A-Za-z0-9_]|$)`).test(preset);
}

export function firstGag(sel) {
  return Object.keys(sel).find((code) => isGag(code) && sel[code]) ?? null;
}

export const ruleMethods = {
  // Every catalog entry's state in the record, added where missing and repaired where stored.
  setUpEntryStates() {
    for (const [key, entry] of Object.entries(catalog)) this.initSetting(key, entry);
  },

  initSetting(key, entry) {
    const preset0 = entry.changeList[0];
    if (!isRecord(this.settings[key])) this.settings[key] = newEntryState(this.makeSabun(key, preset0));
    if (entry.mustGag === undefined && preset0 !== "") entry.mustGag = true;
    if (entry.base === undefined) entry.base = preset0;
    const state = this.settings[key];
    repairEntryState(state, entry.changeList.length);
    // A code the stored selection lacks, or holds as anything but a boolean, is off.
    const stored = isRecord(state.sabun) ? state.sabun : this.makeSabun(key, preset0);
    state.sabun = Object.fromEntries(entryCodes(entry).map((code) => [code, stored[code] === true]));
    entry.sabunMax = this.getSabunMax(key);
  },

  makeSabun(key, preset) {
    return Object.fromEntries(entryCodes(catalog[key]).map((code) => [code, presetNames(preset, code)]));
  },

  setGag(sel, code) {
    for (const name of Object.keys(sel)) {
      if (isGag(name)) sel[name] = name === code;
    }
  },

  getGag(sel) {
    return firstGag(sel);
  },

  callCheck(key, sel, restore = true) {
    const state = this.settings[key];
    const entry = catalog[key];
    if (restore) {
      for (const [name, value] of Object.entries(state.sabunBak ?? {})) {
        if (name === "mustGag") this.setGag(sel, null);
        else sel[name] = value;
      }
    }
    // A copy: a rule may hand out the same object every time.
    const result = { ...entry.check?.(sel) };
    const backup = {};
    state.sabunBak = backup;
    const gagBefore = this.getGag(sel);
    for (const [name, value] of Object.entries(result)) {
      if (name === "mustGag") {
        if (restore && value && gagBefore === null) backup.mustGag = true;
        continue;
      }
      if (restore) backup[name] = sel[name];
      sel[name] = value;
    }
    if (entry.mustGag) result.mustGag = true;
    if (result.mustGag && this.getGag(sel) === null) {
      const gag = Object.keys(sel).find(isGag);
      if (gag !== undefined) sel[gag] = true;
    }
    return result;
  },

  changeSabun(code) {
    const key = this.key;
    const state = this.settings[key];
    const sel = state.sabun;
    const wasOn = sel[code];
    const before = { ...sel };
    const gag = isGag(code);
    if (gag) this.setGag(sel, null);
    for (const group of catalog[key].group ?? []) {
      const members = group.split("/");
      if (!members.includes(code)) continue;
      for (const member of members) {
        sel[member] = false;
        delete state.sabunBak[member];
      }
    }
    sel[code] = !wasOn;
    const fallback = gagFallbacks[code];
    if (fallback !== undefined && !sel[code] && Object.hasOwn(sel, fallback)) sel[fallback] = true;
    if (gag) delete state.sabunBak.mustGag;
    this.callCheck(key, sel);
    this.finishChange(key, before);
  },

  changeIndex(delta) {
    const key = this.key;
    const state = this.settings[key];
    const before = { ...state.sabun };
    const presets = catalog[key].changeList;
    const n = presets.length;
    // Also brings a stored index that lies out of range back into it.
    state.index = (((state.index + delta) % n) + n) % n;
    state.sabun = this.makeSabun(key, presets[state.index]);
    state.sabunBak = {};
    this.finishChange(key, before);
  },

  finishChange(key, before) {
    const sel = this.settings[key].sabun;
    this.updateButton();
    this.loadImage(key, sel);
    this.playSabun(before, sel);
  },
};
