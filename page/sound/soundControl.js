// The controller's sound: the three sound modes, the ambient rope and cloth loops, the voice, the
// sounds of changed variant codes and of clicks.
import { catalogConfig } from "../catalog/catalogTables.js";
import { isGag } from "../catalog/rules.js";
import { matchCodes, randRange } from "../helpers.js";
import { soundManager } from "./soundManager.js";

const voiceChannel = "voice";
const clickSoundSelector = ".button, .markPanel, .sidePanel";
// Elements already given their click sound, so a node that is moved (removed and added again) keeps one.
const withClickSound = new WeakSet();

// Gag labels are merged into `sabunList` at start-up; `gagList` still answers before that.
function labelOf(code) {
  return catalogConfig.sabunList[code] ?? catalogConfig.gagList[code] ?? "";
}

const isTapeCode = (code) => labelOf(code).includes("テープ");
const isRopeCode = (code) => labelOf(code).includes("縄");

// Every rule that holds for a changed code plays its effect, so one code can play two.
const changeSounds = [
  { holds: (code, on) => on && (code === "bg" || code === "tbg"), name: "ballgag" },
  { holds: (code, on) => on && matchCodes(code, catalogConfig.kinu), name: "kamase" },
  { holds: (code, on) => on && isTapeCode(code), name: "gamute2" },
  { holds: (code, on) => !on && isTapeCode(code), name: "gamute1" },
  { holds: (code, on) => on && isRopeCode(code), name: "nawa", factor: 2 },
];

// Each step plays, then schedules the next one 1 to 5 s after its own start.
function startAmbientLoop(timer, name, minFactor, maxFactor) {
  const step = () => {
    soundManager.playSE(name, randRange(minFactor, maxFactor));
    timer.start(randRange(1, 5), step);
  };
  timer.start(randRange(0, 1), step);
}

// An added element and those inside it: the config panel adds its rows with their buttons in one go.
function clickSoundElements(node) {
  if (node.nodeType !== Node.ELEMENT_NODE) return [];
  const inside = [...node.querySelectorAll(clickSoundSelector)];
  return node.matches(clickSoundSelector) ? [node, ...inside] : inside;
}

// The observer runs after the code that added the element, and with it the element's own click
// handler, was bound: so the click sound follows that handler.
function addClickSound(records) {
  for (const record of records) {
    for (const element of [...record.addedNodes].flatMap(clickSoundElements)) {
      if (withClickSound.has(element)) continue;
      withClickSound.add(element);
      element.addEventListener("click", () => soundManager.playSE("click"));
    }
  }
}

export const soundControlMethods = {
  setSoundMode(mode) {
    const previous = this.settings.soundMode;
    soundManager.config = this.config;
    this.config.seOn = this.config.voiceOn = mode !== 0;
    if (mode === 0) this.stopSound();
    else if (previous === 0) this.startSound();
    else if (previous === 1 && mode === 2) this.stopVoice();
    else if (previous === 2 && mode === 1) this.startVoice();
    this.settings.soundMode = mode;
    this.updateButton();
  },

  startSound() {
    startAmbientLoop(this.nawaTimer, "nawa", 0.3, 0.6);
    startAmbientLoop(this.kinuTimer, "kinu", 0.5, 1);
    this.startVoice();
  },

  stopSound() {
    soundManager.stopSE("nawa");
    soundManager.stopSE("kinu");
    this.nawaTimer.cancel();
    this.kinuTimer.cancel();
    this.stopVoice();
  },

  // The step reads the mode when it runs, after the handler that asked for it has changed the mode.
  startVoice() {
    if (this.getVoiceGag() === null) return;
    const step = () => {
      const continuous = this.settings.soundMode === 1;
      const count = continuous ? Math.floor(randRange(1, 4)) : 1;
      const onEnd = continuous ? () => this.voiceTimer.start(randRange(0, 4), step) : null;
      soundManager.playVoice(voiceChannel, soundManager.makeDialog(count).files, onEnd);
    };
    this.voiceTimer.start(0, step);
  },

  stopVoice() {
    soundManager.stopVoice(voiceChannel);
    this.voiceTimer.cancel();
  },

  // true: no gag codes at all; a gag code: the first one on that has voice; null: no voice.
  getVoiceGag(selection = this.settings[this.key].sabun) {
    const codes = Object.keys(selection);
    if (!codes.some(isGag)) return true;
    const voiced = (code) => isGag(code) && selection[code] && !matchCodes(code, catalogConfig.noVoiceGag);
    return codes.find(voiced) ?? null;
  },

  playSabun(before, after) {
    for (const [code, on] of Object.entries(after)) {
      if (on === before[code]) continue;
      for (const sound of changeSounds) {
        if (sound.holds(code, on)) soundManager.playSE(sound.name, sound.factor);
      }
    }
    const gagAfter = this.getVoiceGag(after);
    if (gagAfter === null) this.stopVoice();
    if (this.getVoiceGag(before) !== gagAfter || this.settings.soundMode === 2) this.startVoice();
  },

  // The sound half of `clickPlay`, after its click effects.
  clickSound() {
    soundManager.playSE("click");
    if (this.settings.soundMode === 2) this.startVoice();
  },

  // Takes an element or a jQuery object; watches the whole subtree for added elements.
  observeClickSound(element) {
    const observer = new MutationObserver(addClickSound);
    $(element).each((_, layer) => observer.observe(layer, { childList: true, subtree: true }));
  },
};
