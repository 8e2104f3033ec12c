// Whether a stored record can be saved again: now, and after anything the page itself changes in it.
import { catalog } from "../catalog/catalogTables.js";
import { shownKey } from "../catalog/combinations.js";
import { entryCodes } from "../catalog/rules.js";

// The most bytes the shell takes as the body of one call, and so the largest viewer.sav a save writes.
export const maxSaveBytes = 8 * 1024 * 1024;

// No number has a longer JSON text: a sign, "0.", five zeros and seventeen digits.
const widestNumber = -0.0000012345678901234567;

const utf8Bytes = (text) => new TextEncoder().encode(text).length;

function everySelection(codes) {
  return Array.from({ length: 2 ** codes.length }, (_, mask) =>
    Object.fromEntries(codes.map((code, bit) => [code, (mask & (1 << bit)) !== 0])),
  );
}

// Every code off ("false" is the longer word), in the backup too, every number at its widest, and every
// set of the codes shown: a stored selection or a preset can be shown as well as what the rules reach.
function largestEntryState(codes) {
  const off = Object.fromEntries(codes.map((code) => [code, false]));
  const n = widestNumber;
  return {
    sabun: off,
    sabunBak: { ...off, mustGag: true },
    index: n,
    view: { x: n, y: n, zoom: n, viewX: n, viewY: n },
    viewCount: n,
    dispSabun: Object.fromEntries(everySelection(codes).map((selection) => [shownKey(selection), true])),
    sabunCount: n,
  };
}

// The bytes of the members the page writes itself, each at its largest: the sound mode, every entry's
// state and the window size.
export function largestOwnBytes() {
  const own = { soundMode: 2, width: widestNumber, height: widestNumber };
  for (const [key, entry] of Object.entries(catalog)) own[key] = largestEntryState(entryCodes(entry));
  return utf8Bytes(JSON.stringify(own));
}

// Why the record could not be saved again, or null. It must have a JSON text (the engine refuses one
// nested too deeply); saved `toFile`, every later save must also fit the shell's limit. A later record
// holds the members the page doesn't know as they are now and its own members at most at their largest,
// so its text is never longer than today's and the largest own members together.
export function writeBackError(record, toFile) {
  let text;
  try {
    text = JSON.stringify(record);
  } catch (error) {
    return String(error);
  }
  if (!toFile) return null;
  const bytes = utf8Bytes(text) + largestOwnBytes();
  if (bytes <= maxSaveBytes) return null;
  return `${bytes} bytes with room for the page's own members, the limit is ${maxSaveBytes}`;
}
