import { copyFileSync, mkdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { defineConfig } from "vite";

const here = (path) => fileURLToPath(new URL(path, import.meta.url));

// The libraries are loaded as plain scripts (globals), so they are copied, not bundled.
function copyLibraries() {
  return {
    name: "copy-libraries",
    buildStart() {
      mkdirSync(here("public/lib"), { recursive: true });
      copyFileSync(here("node_modules/jquery/dist/jquery.min.js"), here("public/lib/jquery-3.6.0.min.js"));
      copyFileSync(here("node_modules/howler/dist/howler.js"), here("public/lib/howler.js"));
    },
  };
}

export default defineConfig({
  root: here("page"),
  base: "./",
  publicDir: here("public"),
  plugins: [copyLibraries()],
  build: {
    outDir: here("dist"),
    emptyOutDir: true,
    // The asset table maps dist/ and public/ onto the page root side by side.
    copyPublicDir: false,
    modulePreload: false,
    // The engines Vite 7 builds for by default; Vite 6's older default would lower more syntax.
    target: ["chrome107", "edge107", "firefox104", "safari16"],
  },
  test: {
    root: here("."),
    include: ["tests/page/**/*.test.js"],
    environment: "jsdom",
    setupFiles: ["tests/page/setup.js"],
    // A guard against hangs, not a speed limit: start-up suites build the whole catalog, and the
    // end-to-end suites load the machine while these run.
    testTimeout: 30000,
  },
});
