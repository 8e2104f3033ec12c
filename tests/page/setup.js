// The page loads jQuery as a plain script; modules under test find it as the same global.
import jQuery from "jquery";

globalThis.$ = globalThis.jQuery = jQuery;

// jsdom decodes no images and lacks decode(); the thumbnails call it as their module loads.
HTMLImageElement.prototype.decode ??= () => Promise.resolve();
