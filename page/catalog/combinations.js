import { catalog } from "./catalogTables.js";
import { isGag } from "./rules.js";

function onCodes(sel) {
  return Object.keys(sel).filter((code) => sel[code]);
}

// Sorted by code units, so the key does not depend on the entry's code order.
export function shownKey(sel) {
  return onCodes(sel).sort().join("/");
}

function breaksGroup(groups, sel) {
  return groups.some((members) => members.filter((code) => sel[code]).length > 1);
}

export const combinationMethods = {
  // Every selection the rules let the entry show, once each, keyed by its on codes.
  reachableSelections(key) {
    const codes = Object.keys(this.settings[key].sabun);
    const gags = codes.filter(isGag);
    const others = codes.filter((code) => !isGag(code));
    const groups = (catalog[key].group ?? []).map((group) => group.split("/"));
    const reached = new Map();
    // The last gag choice stands for "no gag on".
    for (let gagChoice = 0; gagChoice <= gags.length; gagChoice++) {
      for (let mask = 0; mask < 2 ** others.length; mask++) {
        const candidate = {};
        gags.forEach((code, i) => (candidate[code] = i === gagChoice));
        others.forEach((code, bit) => (candidate[code] = (mask & (1 << bit)) !== 0));
        if (breaksGroup(groups, candidate)) continue;
        this.callCheck(key, candidate, false);
        reached.set(onCodes(candidate).join("/"), candidate);
      }
    }
    return [...reached.values()];
  },

  getSabunMax(key) {
    return this.reachableSelections(key).length;
  },

  addDispSabun() {
    const state = this.settings[this.key];
    state.dispSabun[shownKey(state.sabun)] = true;
    state.sabunCount = Object.keys(state.dispSabun).length;
  },

  isComplete(key) {
    const count = this.settings[key]?.sabunCount;
    return typeof count === "number" && count >= catalog[key].sabunMax;
  },

  countComplete() {
    return Object.keys(catalog).filter((key) => this.isComplete(key)).length;
  },
};
