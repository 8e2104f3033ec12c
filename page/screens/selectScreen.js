import "./selectScreen.css";
import { catalog, catalogConfig } from "../catalog/catalogTables.js";
import { isGag } from "../catalog/rules.js";
import { releaseCanvas, releaseCanvases } from "../catalog/composition.js";
import { selectLayer } from "../layers.js";
import { thumbnail } from "./thumbnails.js";

// The illustrator's page behind the credit line.
export const creditUrl = "https://pellandry.example/";

// Gag labels first, each group in the entry's own order.
function sabunLabels(entry) {
  const codes = entry.sabun.split("/").filter((code) => code !== "");
  const ordered = [...codes.filter(isGag), ...codes.filter((code) => !isGag(code))];
  return ordered.map((code) => catalogConfig.sabunList[code]).join("/");
}

function infoRows(entry) {
  const rows = [
    ["名前", entry.name],
    ["作品", entry.saku],
    ["内容", entry.cont],
  ];
  if (entry.sabun !== "") rows.push(["差分", sabunLabels(entry)]);
  return rows;
}

// A long value may wrap only after a "/": each piece keeps its "/" and never breaks inside.
export function valueHtml(value) {
  if (!value.includes("/")) return value;
  return value
    .split(/(?<=\/)/)
    .map((piece) => `<span>${piece}</span>`)
    .join("");
}

function thumbBox(markPanel) {
  return markPanel.querySelector(".thumb");
}

// The selection screen's layout: the title, one area holding every panel, then the footer.
export const screenLayout = {
  head() {
    const area = $("<div>").addClass("selectArea");
    $(selectLayer()).append($("<div>").addClass("title").text(catalogConfig.title), area);
    return area;
  },

  place(app, area, key) {
    area.append(app.makeSelectPanel(key));
    return area;
  },

  footer() {
    const credit = $("<a>").attr({ href: creditUrl, target: "_blank" }).text("Pellandry");
    $(selectLayer()).append(
      $("<div>").addClass("tail info"),
      $("<div>").addClass("tail").append("Illustrated by ", credit),
    );
  },
};

export const selectScreenMethods = {
  makeSelectPanel(key) {
    const entry = catalog[key];
    const info = $("<div>")
      .addClass("selectGrid")
      .toggleClass("row3", entry.sabun === "");
    for (const [label, value] of infoRows(entry)) {
      info.append($("<span>").text(label), $("<span>").html(valueHtml(value)));
    }
    const thumb = $("<div>").addClass("thumb").append(thumbnail(key));
    const panel = $("<div>").addClass("selectPanel selectGrid").append(info, thumb);
    return $("<div>")
      .addClass("markPanel")
      .append(panel, $("<span>").addClass("mark").addClass(key))
      .on("click", () => this.viewStart(key))
      .on("pointerenter", (event) => this.previewEntry(key, thumbBox(event.currentTarget)))
      .on("pointerleave", (event) => this.endPreview(thumbBox(event.currentTarget)));
  },

  updateMark() {
    for (const key of Object.keys(catalog)) {
      const mark = $(`.mark.${key}`).removeClass("complete");
      mark.text(this.settings[key].viewCount === 0 ? "New" : "");
      if (this.isComplete(key)) mark.text("Complete").addClass("complete");
    }
    $(".tail.info").text(`Completed ${this.countComplete()}/${Object.keys(catalog).length}`);
  },

  // Composed into an area of its own, so neither this nor the view screen takes the other's picture.
  async previewEntry(key, box) {
    const state = this.settings[key];
    if (state.viewCount === 0) return;
    const hover = {};
    this.hovers.set(box, hover);
    const picture = await this.loadImage(key, { ...state.sabun }, document.createElement("div"));
    if (!(picture instanceof HTMLCanvasElement)) return;
    if (this.hovers.get(box) !== hover) {
      releaseCanvas(picture);
      return;
    }
    $(picture).css("object-position", catalog[key].thumb ?? "top");
    // A preview this one covers is never seen again.
    releaseCanvases(box);
    box.append(picture);
  },

  endPreview(box) {
    this.hovers.delete(box);
    releaseCanvases(box);
    $(box).children("canvas").remove();
  },
};
