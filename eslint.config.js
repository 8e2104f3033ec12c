import js from "@eslint/js";
import globals from "globals";

// The page's libraries are plain scripts that leave globals behind.
const pageGlobals = { ...globals.browser, $: "readonly", Howl: "readonly", Howler: "readonly" };

export default [
  { ignores: ["build/", "dist/", "public/lib/", "node_modules/"] },
  js.configs.recommended,
  {
    // The rules ESLint 10's recommended set adds to ESLint 9's; 10 needs Node 20.
    rules: {
      "no-shadow-restricted-names": ["error", { reportGlobalThis: true }],
      "no-unassigned-vars": "error",
      "no-useless-assignment": "error",
      "preserve-caught-error": "error",
    },
  },
  {
    files: ["page/**/*.js", "src/**/*.js", "tests/shell/probe-page/**/*.js"],
    languageOptions: { globals: pageGlobals },
  },
  {
    // Node programs and the page's unit tests (jsdom); some hand functions to a page to run there.
    files: ["**/*.mjs", "tools/**", "bench/**", "tests/page/**", "vite.config.js", "eslint.config.js"],
    languageOptions: { globals: { ...globals.node, ...pageGlobals } },
  },
];
