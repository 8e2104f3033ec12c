import "./viewScreen.css";
import { configPanel, imageLayer, inputLayer, selectLayer, viewLayer } from "../layers.js";
import { releaseCanvases } from "../catalog/composition.js";

// A secondary-button press on a panel closes the view, as one on the image does.
export function passSecondaryPress(event) {
  if (event.button === 2) inputLayer().onmousedown(event);
  return event.button === 2;
}

export function isViewShown() {
  return $(viewLayer()).css("display") !== "none";
}

function setOpacity(elements, opacity) {
  $(elements).css("opacity", opacity);
}

export const viewScreenMethods = {
  async viewStart(key) {
    if (this.key != null) return;
    this.key = key;
    // An opening overtaken while composing must not show itself.
    const opening = {};
    this.opening = opening;
    const isCurrent = () => this.key === key && this.opening === opening;
    try {
      await this.openEntry(key, isCurrent);
    } catch (error) {
      // A failed opening goes back to the selection screen, so every panel opens again.
      console.error("view open error. " + error);
      if (isCurrent()) await this.viewEnd();
    }
  },

  async openEntry(key, isCurrent) {
    // Taken first, so that a failed opening returns to where the selection screen was.
    this.pageOffsetY = window.scrollY;
    this.makeConfigPanel();
    releaseCanvases(imageLayer());
    $(imageLayer()).empty();
    const state = this.settings[key];
    state.viewCount += 1;
    this.updateButton();
    await this.loadImage(key, state.sabun);
    if (!isCurrent()) return;
    this.showPanels();
    $(selectLayer()).css("display", "none");
    $(viewLayer()).css("display", "");
    this.view = state.view;
    // Before the next frame, so the config panel is never drawn, nor under the pointer, where it isn't.
    this.layOutView();
    this.setSoundMode(this.settings.soundMode);
    this.startSound();
  },

  async viewEnd() {
    this.key = null;
    $(viewLayer()).css("display", "none");
    $(selectLayer()).css("display", "");
    // The canvas stays in the hidden image layer until the next opening, but not its pixels.
    releaseCanvases(imageLayer());
    window.scrollTo(0, this.pageOffsetY);
    this.stopSound();
    this.updateMark();
  },

  // The image's view and the config panel's place both follow the size of the view layer.
  layOutView() {
    this.restoreView();
    this.configMove(0, 0);
  },

  // Shown on opening, hidden two seconds later unless the pointer comes in.
  showPanels() {
    const config = $(configPanel());
    const sides = $(".sidePanel");
    setOpacity(config, 1);
    setOpacity(sides, 1);
    this.configTimer.start(2, () => setOpacity(config, 0));
    this.sideTimer.start(2, () => setOpacity(sides, 0));
  },

  makeSidePanels(popups) {
    const right = this.makeSidePanel("right", "⯈", 1);
    const left = this.makeSidePanel("left", "◀", -1);
    popups.append(right, left);
    const both = right.add(left);
    both
      .on("pointerenter", () => this.sideTimer.start(0, () => setOpacity(both, 1)))
      .on("pointerleave", () => this.sideTimer.start(0, () => setOpacity(both, 0)));
  },

  makeSidePanel(side, arrow, step) {
    return $("<div>")
      .addClass("sidePanel")
      .addClass(side)
      .append($("<div>").text(arrow))
      .on("click", () => this.changeIndex(step))
      .on("pointerdown", (event) => passSecondaryPress(event.originalEvent));
  },
};
