import { openExternal } from "../shellBridge.js";

const webAddress = /^https?:\/\//;

// Shell mode sends web links to the system browser. The default action is prevented before
// anything is awaited, so the shell's own link router leaves the click alone. A refused call
// opens nothing and is left uncaught, so the console shows it once.
export async function openExternalLink(event) {
  const anchor = event.target instanceof Element ? event.target.closest("a") : null;
  if (anchor === null) return;
  const address = anchor.href;
  if (!webAddress.test(address)) return;
  event.preventDefault();
  await openExternal(address);
}
