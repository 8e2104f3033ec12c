// An entry's stored state as start-up takes it over. A stored record can be well-formed JSON and still
// wrong; each member of the wrong type or out of range gets the value a new state starts with.

export function isRecord(value) {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

const newView = () => ({ x: 0, y: 0, zoom: 0 });

export function newEntryState(sabun) {
  return { sabun, sabunBak: {}, index: 0, view: newView(), viewCount: 0, dispSabun: {} };
}

const isCount = (value) => Number.isSafeInteger(value) && value >= 0;
const isSize = (value) => Number.isFinite(value) && value > 0;

// Zoom 0 is a new entry's: below every fitted scale, so it shows the whole image.
function isView(view) {
  if (!isRecord(view)) return false;
  const { x, y, zoom, viewX, viewY } = view;
  if (![x, y, zoom].every(Number.isFinite) || zoom < 0) return false;
  // Without the size it was made at, a view is applied as stored.
  return viewX == null || (isSize(viewX) && isSize(viewY));
}

// A stored index past the presets lands where preset steps from it would have led.
function presetIndex(index, presets) {
  return Number.isSafeInteger(index) ? ((index % presets) + presets) % presets : 0;
}

function shownCombinations(dispSabun) {
  if (!isRecord(dispSabun)) return {};
  return Object.fromEntries(Object.entries(dispSabun).filter(([, shown]) => shown === true));
}

// The selection and its backup are rebuilt by `initSetting`; members it doesn't know stay as they are.
export function repairEntryState(state, presets) {
  state.index = presetIndex(state.index, presets);
  if (!isView(state.view)) state.view = newView();
  if (!isCount(state.viewCount)) state.viewCount = 0;
  state.dispSabun = shownCombinations(state.dispSabun);
  if (state.sabunCount !== undefined && !isCount(state.sabunCount)) delete state.sabunCount;
}
