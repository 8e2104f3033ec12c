import { catalog, catalogConfig } from "../catalog/catalogTables.js";
import { openExternalLink } from "./externalLinks.js";
import { isShellMode } from "../shellBridge.js";
import { pdfLayout } from "./batchModes.js";
import { screenLayout } from "./selectScreen.js";
import { selectLayer, viewLayer } from "../layers.js";
import { requestThumbnails } from "./thumbnails.js";

// The page modes are chosen by the presence of a query parameter, whatever its value.
export function pageModes(search) {
  const query = new URLSearchParams(search);
  return { pdf: query.has("pdf"), png: query.has("png"), sel: query.has("sel") };
}

export const startupMethods = {
  async start() {
    this.initEnv();
    Object.assign(this, pageModes(location.search));
    document.title = catalogConfig.title + " 専用ビューア";
    Object.assign(catalogConfig.sabunList, catalogConfig.gagList);
    this.config = this.configDefault;
    this.takeSettings(await this.loadSettings());
    this.makeSelectScreen();
    this.makeViewLayers();
    if (!this.pdf && !this.sel) this.updateMark();
    this.observeViewSize();
    if (this.pdf) this.makePDFPage();
    if (this.png) this.execPngMode();
  },

  initEnv() {
    if (isShellMode()) document.addEventListener("click", openExternalLink);
    // Both observers stand before any element exists in their layers.
    this.observeClickSound(selectLayer());
    this.observeClickSound(viewLayer());
    this.preloadEffects();
    requestThumbnails();
  },

  makeSelectScreen() {
    const layout = this.pdf ? pdfLayout : screenLayout;
    let area = layout.head();
    let presets = 0;
    let combinations = 0;
    for (const [key, entry] of Object.entries(catalog)) {
      combinations += entry.sabunMax;
      presets += entry.changeList.length;
      area = layout.place(this, area, key);
    }
    console.log("PNG枚数:" + presets + " 差分組合総数:" + combinations);
    layout.footer();
  },

  makeViewLayers() {
    const view = $(viewLayer()).css("display", "none");
    view.append($("<div>").addClass("imageLayer"), $("<div>").addClass("inputLayer"));
    this.initInput();
    const popups = $("<div>").addClass("popupLayer").appendTo(view);
    this.makeSidePanels(popups);
    const panel = $("<div>").addClass("configPanel").appendTo(popups);
    this.initConfigInput(panel);
  },

  // Showing or hiding the view and resizing the window all change the view layer's size.
  observeViewSize() {
    new ResizeObserver(() => this.layOutView()).observe(viewLayer());
  },
};
