// Pan and zoom of the open entry's image: one CSS transform on the image layer, never a redraw.
import { isViewShown } from "./viewScreen.js";
import { imageLayer, popupLayer, viewLayer } from "../layers.js";

const maxZoom = 10;

// A batch sets the entry key but never shows the view; a hidden view layer has no size to fit into.
function isEntryShown(app) {
  return Boolean(app.key) && isViewShown();
}

// Centred while the scaled image fits the view on this axis; otherwise no gap at either edge.
function placeOnAxis(position, slack) {
  return slack >= 0 ? slack / 2 : Math.max(Math.min(0, position), slack);
}

export const viewTransformMethods = {
  setView(x, y, zoom) {
    if (!isEntryShown(this)) return;
    const image = $(imageLayer());
    const layer = $(viewLayer());
    const width = image.width();
    const height = image.height();
    const viewWidth = layer.width();
    const viewHeight = layer.height();
    const fitted = Math.min(viewWidth / width, viewHeight / height);
    const scale = Math.min(maxZoom, Math.max(zoom, fitted));
    const left = placeOnAxis(x, viewWidth - width * scale);
    const top = placeOnAxis(y, viewHeight - height * scale);
    image.css("transform", `translateX(${left}px) translateY(${top}px) scale(${scale})`);
    // One record for both, so the open entry's stored view is always the shown one.
    this.view = { x: left, y: top, zoom: scale, viewX: viewWidth, viewY: viewHeight };
    this.settings[this.key].view = this.view;
    this.saveSettings();
  },

  // Keeps the image point at the old view's centre at the new one's.
  restoreView() {
    const { x, y, zoom, viewX, viewY } = this.view;
    if (viewX == null) {
      this.setView(x, y, zoom);
      return;
    }
    const layer = $(viewLayer());
    this.setView(x + (layer.width() - viewX) / 2, y + (layer.height() - viewY) / 2, zoom);
  },

  // Wheel step about the point (offsetX, offsetY); Shift gives the fine step.
  zoomView(event) {
    if (!isEntryShown(this)) return;
    const { offsetX, offsetY } = event;
    const delta = event.shiftKey ? event.deltaY / 5 : event.deltaY;
    const before = this.view;
    const pointX = (offsetX - before.x) / before.zoom;
    const pointY = (offsetY - before.y) / before.zoom;
    this.setView(before.x, before.y, before.zoom * (1 - delta / 1000));
    // The zoom is clamped now; move the translation so the same image point is under the pointer.
    const zoomed = this.view;
    const driftX = pointX - (offsetX - zoomed.x) / zoomed.zoom;
    const driftY = pointY - (offsetY - zoomed.y) / zoomed.zoom;
    this.setView(zoomed.x - driftX * zoomed.zoom, zoomed.y - driftY * zoomed.zoom, zoomed.zoom);
  },

  // One move of a drag, from the drag's previous event to this one.
  dragView(from, to) {
    if (!isEntryShown(this)) return;
    const dx = to.offsetX - from.offsetX;
    const dy = to.offsetY - from.offsetY;
    if (dx === 0 && dy === 0) return;
    $(popupLayer()).css("display", "none");
    this.setView(this.view.x + dx, this.view.y + dy, this.view.zoom);
  },

  // Also when no drag ran, so the panels are always back after a release.
  endDrag() {
    $(popupLayer()).css("display", "block");
  },
};
