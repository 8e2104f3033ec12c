// The page loads jQuery as a plain script; modules under test find it as the same global.
import jQuery from "jquery";

globalThis.$ = globalThis.jQuery = jQuery;
