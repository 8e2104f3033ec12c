import "./configPanel.css";
import { catalog, catalogConfig } from "../catalog/catalogTables.js";
import { isGag } from "../catalog/rules.js";
import { passSecondaryPress } from "./viewScreen.js";
import { configPanel, viewLayer } from "../layers.js";

const stateClasses = "disable on off";

// How the button of a code shows, given the rule's forced codes and the current selection.
export function variantButtonState(code, check, selection) {
  if (Object.hasOwn(check, code)) return { state: "disable", takesInput: false };
  // The gag that is on stays on while a gag is mandatory; another gag may still replace it.
  if (isGag(code) && check.mustGag && selection[code]) return { state: "on", takesInput: false };
  return { state: selection[code] ? "on" : "off", takesInput: true };
}

function showState(button, { state, takesInput }) {
  button.removeClass(stateClasses).addClass(state);
  // A locked button lets the press through to the panel, which then starts a drag.
  button.css("pointer-events", takesInput ? "" : "none");
}

function makeButton(width, action) {
  const button = $("<div>").addClass("button").on("click", action);
  if (width !== undefined) button.css("width", width);
  return button;
}

function clamp(value, low, high) {
  return Math.min(Math.max(value, low), high);
}

export const configPanelMethods = {
  makeConfigPanel() {
    const panel = $(configPanel()).empty();
    this.updateList = [];
    const key = this.key;
    const entry = catalog[key];
    const codes = entry.sabun.split("/").filter((code) => code !== "");
    panel.append(
      $("<div>").addClass("infoLine").append($("<span>").text(entry.name), $("<span>").addClass("info")),
      $("<div>")
        .addClass("buttonBox")
        .append(
          makeButton(150, () => this.viewEnd()).text("一覧に戻る"),
          makeButton(150, () => this.saveImage(this.settings[key].sabun)).text("画像保存"),
          makeButton(150, () => this.toggleFullscreen()).text("FullScreen"),
        ),
      this.makeLine("音声:", "buttonBox", [
        this.makeSoundModeButton(0, "再生しない", 100),
        this.makeSoundModeButton(1, "連続再生", 100),
        this.makeSoundModeButton(2, "クリック時に再生", 150),
      ]),
    );
    const gags = codes.filter(isGag);
    const others = codes.filter((code) => !isGag(code));
    const variantLine = (label, group, labels) =>
      this.makeLine(
        label,
        "sabunBox",
        group.map((code) => this.makeVariantButton(code, labels)),
      );
    if (gags.length > 0) panel.append(variantLine("猿轡:", gags, catalogConfig.gagList));
    if (others.length > 0) panel.append(variantLine("差分:", others, catalogConfig.sabunList));
  },

  makeLine(label, boxClass, buttons) {
    const box = $("<div>").addClass(boxClass).append(buttons);
    return $("<div>").addClass("line").append($("<span>").text(label), box);
  },

  makeSoundModeButton(mode, caption, width) {
    const button = makeButton(width, () => this.setSoundMode(mode)).text(caption);
    this.updateList.push(() => {
      showState(button, { state: this.settings.soundMode === mode ? "on" : "off", takesInput: true });
    });
    return button;
  },

  makeVariantButton(code, labels) {
    const button = makeButton(undefined, () => this.changeSabun(code)).html(labels[code]);
    this.updateList.push((check) => {
      showState(button, variantButtonState(code, check, this.settings[this.key].sabun));
    });
    return button;
  },

  updateButton() {
    const key = this.key;
    const state = this.settings[key];
    const check = this.callCheck(key, state.sabun);
    for (const refresh of this.updateList) refresh(check);
    this.addDispSabun();
    $(configPanel())
      .find(".info")
      .text("閲覧回数:" + state.viewCount + " 表示済差分:" + state.sabunCount + "/" + catalog[key].sabunMax);
    this.saveSettings();
  },

  initConfigInput(panel) {
    let last = null;
    const element = $(panel);
    element.on("pointerdown", (event) => {
      if (passSecondaryPress(event.originalEvent)) return;
      if ($(event.target).closest(".button").length === 0) last = event.originalEvent;
    });
    $(document).on("pointermove", (event) => {
      if (last === null) return;
      const dx = event.clientX - last.clientX;
      const dy = event.clientY - last.clientY;
      if (dx !== 0 || dy !== 0) this.configMove(dx, dy);
      last = event.originalEvent;
    });
    $(document).on("pointerup pointercancel", () => (last = null));
    element
      .on("pointerenter", () => this.configTimer.start(0, () => element.css("opacity", 1)))
      .on("pointerleave", () => this.configTimer.start(0, () => element.css("opacity", 0)));
  },

  // Keeps at least 60 px of the panel's width and 20 px of its height inside the view.
  configMove(dx, dy) {
    const panel = $(configPanel());
    const w = panel.width();
    const h = panel.height();
    // Not laid out: the view screen is hidden.
    if (h < 20) return;
    const view = $(viewLayer());
    const W = view.width();
    const H = view.height();
    const offset = this.configView;
    offset.y = clamp(offset.y + dy, 20 - h, H - 20);
    offset.x = clamp(offset.x + dx, 60 - w / 2 - W / 2, W / 2 + w / 2 - 60);
    panel.css("transform", `translate(${W / 2 - w / 2 + offset.x}px, ${offset.y}px)`);
  },
};
