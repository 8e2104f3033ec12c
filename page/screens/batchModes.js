// The printable catalog (pdf) and the batch export (png), both run from the end of start-up.
import "./batchModes.css";
import { catalog } from "../catalog/catalogTables.js";
import { sleep } from "../helpers.js";
import { screenLayout } from "./selectScreen.js";
import { selectLayer } from "../layers.js";

const panelsPerPage = 15;
const pauseBetweenExports = 500;

function appendPageBox(...children) {
  return $("<div>")
    .addClass("pdfPage")
    .append(...children)
    .appendTo(selectLayer());
}

// Their laid-out height is fixed, so the image pages that follow can't reflow them.
function fixSelectionPages() {
  for (const box of $(".pdfPage")) {
    $(box).css({ padding: "20px 0", width: "1500px" });
    $(box).css("height", $(box).outerHeight() + "px");
  }
}

function imagePageId(key, index) {
  return index === 0 ? key : `${key}_${index}`;
}

// One page box per preset image, at half its size.
async function layOutImagePages(app) {
  fixSelectionPages();
  for (const [key, entry] of Object.entries(catalog)) {
    for (const [index, preset] of entry.changeList.entries()) {
      app.key = key;
      const picture = await app.loadImage(key, app.makeSabun(key, preset));
      const box = appendPageBox(picture).attr("id", imagePageId(key, index));
      // A failure text keeps its natural size.
      if (picture instanceof HTMLCanvasElement) {
        box.css({ width: picture.width / 2 + "px", height: picture.height / 2 + "px" });
      }
    }
  }
}

// The selection screen laid out for print: pages of a fixed number of panels, each panel a link to
// its entry's image pages.
export const pdfLayout = {
  head() {
    const area = screenLayout.head();
    appendPageBox(area.prev(".title"), area);
    return area;
  },

  place(app, area, key) {
    let grid = area;
    if (grid.children().length >= panelsPerPage) {
      grid = $("<div>").addClass("selectArea");
      appendPageBox(grid);
    }
    grid.append(
      $("<a>")
        .attr("href", "#" + key)
        .append(app.makeSelectPanel(key)),
    );
    return grid;
  },

  // The credit link points to itself: a printed page has nowhere to send it.
  footer() {
    const credit = $("<a>")
      .attr({ href: "#authorlink", id: "authorlink", target: "_blank" })
      .text("Pellandry");
    $(".pdfPage").last().append($("<div>").addClass("tail").append("Illustrated by ", credit));
  },
};

export const batchModeMethods = {
  makePDFPage() {
    this.pdfBatch = layOutImagePages(this);
    return this.pdfBatch;
  },

  // A failed export ends the batch; it reaches only the console.
  async execPngMode() {
    await this.pdfBatch;
    for (const [key, entry] of Object.entries(catalog)) {
      for (const preset of entry.changeList.slice(1)) {
        this.key = key;
        const selection = this.makeSabun(key, preset);
        await this.loadImage(key, selection);
        console.log(`Saving ${key} ${entry.name} ${preset}`);
        // Run from page load with no user gesture, which a save-file picker would refuse.
        await this.saveImage(selection, { picker: false });
        await sleep(pauseBetweenExports);
      }
    }
  },
};
