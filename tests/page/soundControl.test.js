import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { catalogConfig } from "../../page/catalog/catalogTables.js";
import { Timer } from "../../page/helpers.js";
import { soundControlMethods } from "../../page/sound/soundControl.js";
import { soundManager } from "../../page/sound/soundManager.js";
import { RecordingHowl } from "./recordingHowl.js";

// The codes of one made-up entry, in its `sabun` order.
const codes = ["tbg", "bg", "gt", "km", "kmh", "tbgh", "mt", "mk", "nd"];
const sel = (on = "") => Object.fromEntries(codes.map((code) => [code, on.split(" ").includes(code)]));

const effects = () => RecordingHowl.sounds.filter((sound) => sound.src[0].includes("/se/"));
const heard = (sounds) => sounds.map((sound) => [sound.name, Number(sound.volume.toFixed(4))]);
const clips = () => RecordingHowl.sounds.filter((sound) => sound.src[0].includes("/voice/"));
const playingClips = () => clips().filter((sound) => sound.playing());

// The controller's sound methods over a view that holds one entry, opened as `viewStart` does.
function openEntry(mode, selection) {
  const app = {
    ...soundControlMethods,
    settings: { soundMode: mode, r20240101: { sabun: selection } },
    key: "r20240101",
    config: { seOn: true, voiceOn: true },
    nawaTimer: new Timer(),
    kinuTimer: new Timer(),
    voiceTimer: new Timer(),
    buttonUpdates: 0,
    updateButton() {
      this.buttonUpdates++;
    },
  };
  app.setSoundMode(mode);
  return app;
}

// A change of the open entry's selection as the variant rules make it.
function change(app, after) {
  const before = app.settings[app.key].sabun;
  app.settings[app.key].sabun = after;
  app.playSabun(before, after);
  vi.advanceTimersByTime(0);
}

beforeEach(() => {
  RecordingHowl.install();
  soundManager.SEStreams = {};
  soundManager.streams = {};
  soundManager.files = new Map();
  vi.useFakeTimers();
  vi.spyOn(Math, "random").mockReturnValue(0.5);
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("tape and rope codes of this catalog", () => {
  it("are found by their labels", () => {
    const all = [...Object.keys(catalogConfig.sabunList), ...Object.keys(catalogConfig.gagList)];
    const app = openEntry(1, {});
    const playedFor = (effect) =>
      all.filter((code) => {
        RecordingHowl.install();
        app.playSabun({ [code]: false }, { [code]: true });
        app.playSabun({ [code]: true }, { [code]: false });
        return effects().some((sound) => sound.name === effect);
      });
    expect(playedFor("gamute1")).toEqual(["gt", "gtmk"]);
    expect(playedFor("nawa")).toEqual(["mt", "mn", "hn", "tn", "mtk"]);
  });
});

describe("playSabun effects", () => {
  it.each([
    ["bg on", "", "bg", [["ballgag", 1]]],
    [
      "tbg on",
      "",
      "tbg",
      [
        ["ballgag", 1],
        ["kamase", 1],
      ],
    ],
    ["gt on", "", "gt", [["gamute2", 0.4]]],
    ["gt off", "gt", "", [["gamute1", 0.2]]],
    [
      "gag from gt to bg",
      "gt",
      "bg",
      [
        ["ballgag", 1],
        ["gamute1", 0.2],
      ],
    ],
    ["a rope code on", "bg", "bg mt", [["nawa", 0.6]]],
    [
      "a preset step, rope on and tape off",
      "gt nd",
      "mt",
      [
        ["gamute1", 0.2],
        ["nawa", 0.6],
      ],
    ],
    ["half gag kmh from km", "km", "kmh", [["kamase", 1]]],
    ["mk on, a kinu code that is no gag", "bg", "bg mk", [["kamase", 1]]],
    ["codes switched off but tape", "bg mt mk", "", []],
    ["a code without sound", "bg", "bg nd", []],
    ["nothing changed", "bg mt", "bg mt", []],
  ])("%s", (_, before, after, expected) => {
    const app = openEntry(1, sel(before));
    change(app, sel(after));
    expect(heard(effects())).toEqual(expected);
  });

  it("plays nothing in mode 0, neither effect nor voice", () => {
    const app = openEntry(0, sel());
    change(app, sel("tbg mt"));
    change(app, sel("gt"));
    vi.advanceTimersByTime(10_000);
    expect(RecordingHowl.sounds).toEqual([]);
  });
});

describe("getVoiceGag", () => {
  it.each([
    ["an entry without codes", {}, true],
    ["no gag codes at all", { mk: true, nd: false }, true],
    ["gag codes, none on", sel("mk"), null],
    ["tbgh on", sel("tbgh"), null],
    ["kmh on", sel("kmh mk"), null],
    ["bg on", sel("bg"), "bg"],
    ["the first voiced gag in the map's order", sel("km bg mk"), "bg"],
    ["a voiceless gag before a voiced one", { tbgh: true, km: true }, "km"],
  ])("%s", (_, selection, expected) => {
    const app = openEntry(1, {});
    expect(app.getVoiceGag(selection)).toBe(expected);
  });

  it("reads the open entry's selection without an argument", () => {
    expect(openEntry(1, sel("km")).getVoiceGag()).toBe("km");
  });
});

describe("voice on changes", () => {
  // "goes on": the clip is not cut and none starts; "restarts": it is cut and one new clip starts;
  // "stops": it is cut and nothing follows.
  it.each([
    [1, "bg", "bg nd", "goes on"],
    [1, "bg", "km", "restarts"],
    [1, "bg", "tbgh", "stops"],
    [1, "bg", "kmh", "stops"],
    [1, "bg", "mk", "stops"],
    [2, "bg", "bg nd", "restarts"],
    [2, "bg", "tbgh", "stops"],
  ])("mode %s, from %s to %s: the voice %s", (mode, before, after, outcome) => {
    const app = openEntry(mode, sel(before));
    app.startVoice();
    vi.advanceTimersByTime(0);
    const [first] = clips();
    change(app, sel(after));
    vi.advanceTimersByTime(10_000);
    expect(first.cut).toBe(outcome !== "goes on");
    expect(clips()).toHaveLength(outcome === "restarts" ? 2 : 1);
    expect(playingClips()).toHaveLength(outcome === "stops" ? 0 : 1);
  });

  it.each([
    [1, "goes on"],
    [2, "restarts"],
  ])("an entry without gag codes keeps its voice in mode %s: a change %s", (mode, outcome) => {
    const app = openEntry(mode, { mk: false, nd: false });
    app.startVoice();
    vi.advanceTimersByTime(0);
    change(app, { mk: true, nd: false });
    expect(clips()).toHaveLength(outcome === "restarts" ? 2 : 1);
    expect(playingClips()).toHaveLength(1);
  });

  it("a selection with gag codes but none on starts no voice", () => {
    const app = openEntry(2, sel("nd"));
    app.startSound();
    vi.advanceTimersByTime(10_000);
    change(app, sel("mk"));
    expect(clips()).toEqual([]);
  });
});

describe("the voice cycle of mode 1", () => {
  it.each([
    [0.25, 1, 1000],
    [0.5, 2, 2000],
    [0.75, 3, 3000],
  ])("random %s: dialogs of %s clips with a pause of %s ms", (random, count, pause) => {
    Math.random.mockReturnValue(random);
    const app = openEntry(1, sel("bg"));
    app.startVoice();
    vi.advanceTimersByTime(0);
    for (let i = 0; i < count; i++) {
      expect(playingClips()).toHaveLength(1);
      playingClips()[0].end();
    }
    expect(clips()).toHaveLength(count);
    vi.advanceTimersByTime(pause - 1);
    expect(playingClips()).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(playingClips()).toHaveLength(1);
    expect(clips()).toHaveLength(count + 1);
  });

  it("mode 2 plays one clip and no further dialog", () => {
    const app = openEntry(2, sel("bg"));
    app.startVoice();
    vi.advanceTimersByTime(0);
    playingClips()[0].end();
    vi.advanceTimersByTime(60_000);
    expect(clips()).toHaveLength(1);
  });
});

describe("the ambient loops", () => {
  it.each([
    [0, 0, 0.09, 0.3, 1000],
    [0.75, 750, 0.1575, 0.525, 4000],
  ])(
    "random %s: first step after %s ms, nawa %s, kinu %s, then every %s ms",
    (random, first, nawa, kinu, gap) => {
      Math.random.mockReturnValue(random);
      const app = openEntry(1, {});
      app.startSound();
      vi.advanceTimersByTime(first);
      expect(heard(effects())).toEqual([
        ["nawa", nawa],
        ["kinuzure2", kinu],
      ]);
      vi.advanceTimersByTime(gap - 1);
      expect(effects()).toHaveLength(2);
      vi.advanceTimersByTime(1);
      expect(effects()).toHaveLength(4);
    },
  );

  it("a second startSound replaces the pending steps", () => {
    const app = openEntry(1, sel("nd"));
    app.startSound();
    app.startSound();
    vi.advanceTimersByTime(3500);
    expect(heard(effects())).toEqual([
      ["nawa", 0.135],
      ["kinuzure2", 0.45],
      ["nawa", 0.135],
      ["kinuzure2", 0.45],
    ]);
  });

  it("run silently in mode 0", () => {
    const app = openEntry(0, {});
    app.startSound();
    vi.advanceTimersByTime(20_000);
    expect(RecordingHowl.sounds).toEqual([]);
    expect(vi.getTimerCount()).toBe(2);
  });
});

describe("mode changes while an entry is open", () => {
  // Opened in `from` with a voice gag on and the voice started; then the mode button `to`.
  function switchMode(from, to) {
    const app = openEntry(from, sel("bg"));
    app.startSound();
    vi.advanceTimersByTime(0);
    const firstClip = clips()[0];
    app.setSoundMode(to);
    vi.advanceTimersByTime(1000);
    return { app, firstClip };
  }

  it.each([
    // from, to, voice after the switch, loops heard in the first second
    [0, 1, "starts", true],
    [0, 2, "starts", true],
    [1, 2, "stops", true],
    [2, 1, "restarts", true],
    [1, 1, "goes on", true],
    [2, 2, "goes on", true],
    [1, 0, "stops", false],
    [2, 0, "stops", false],
  ])("%s to %s: the voice %s", (from, to, voice, loops) => {
    const { app, firstClip } = switchMode(from, to);
    expect(app.config).toEqual({ seOn: to !== 0, voiceOn: to !== 0 });
    expect(app.settings.soundMode).toBe(to);
    expect(app.buttonUpdates).toBe(2);
    expect(firstClip === undefined).toBe(from === 0);
    if (firstClip) expect(firstClip.cut).toBe(voice !== "goes on");
    const clipsAfter = { starts: 1, restarts: 2, stops: 1, "goes on": 1 }[voice];
    expect(clips()).toHaveLength(clipsAfter);
    expect(playingClips()).toHaveLength(voice === "stops" ? 0 : 1);
    expect(effects().some((sound) => sound.name === "nawa" && sound.playing())).toBe(loops);
    expect(effects().some((sound) => sound.name === "kinuzure2" && sound.playing())).toBe(loops);
  });

  it("0 to 0 cancels the silent loops", () => {
    const app = openEntry(0, sel("bg"));
    app.startSound();
    expect(vi.getTimerCount()).toBe(3);
    app.setSoundMode(0);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("the switch to mode 0 silences everything but click", () => {
    const app = openEntry(1, sel("bg"));
    app.startSound();
    vi.advanceTimersByTime(1000);
    app.setSoundMode(0);
    app.clickSound();
    change(app, sel("tbg mt"));
    vi.advanceTimersByTime(10_000);
    expect(heard(RecordingHowl.playing())).toEqual([["click", 0.3]]);
  });
});

describe("leaving the view", () => {
  it("stops the loops, the rope code's nawa, the cloth and the voice, but lets a ballgag play out", () => {
    const app = openEntry(1, sel("nd"));
    app.startSound();
    vi.advanceTimersByTime(1000);
    change(app, sel("bg mt"));
    const playing = RecordingHowl.playing();
    expect(heard(playing.filter((sound) => sound.src[0].includes("/se/")))).toEqual([
      ["nawa", 0.135],
      ["kinuzure2", 0.45],
      ["ballgag", 1],
      ["nawa", 0.6],
    ]);
    expect(playingClips()).toHaveLength(1);
    app.stopSound();
    expect(heard(RecordingHowl.playing())).toEqual([["ballgag", 1]]);
    expect(vi.getTimerCount()).toBe(0);
    vi.advanceTimersByTime(60_000);
    expect(RecordingHowl.sounds).toEqual(playing);
  });
});

describe("clickSound", () => {
  it.each([
    [1, 1, false],
    [2, 2, true],
  ])("in mode %s plays click and leaves %s clip(s), the first one cut: %s", (mode, clipCount, cut) => {
    const app = openEntry(mode, sel("bg"));
    app.startVoice();
    vi.advanceTimersByTime(0);
    app.clickSound();
    vi.advanceTimersByTime(0);
    expect(heard(effects())).toEqual([["click", 0.3]]);
    expect(clips()).toHaveLength(clipCount);
    expect(clips()[0].cut).toBe(cut);
  });

  it("in mode 0 plays click and nothing else", () => {
    const app = openEntry(0, sel("bg"));
    app.clickSound();
    vi.advanceTimersByTime(10_000);
    expect(heard(RecordingHowl.sounds)).toEqual([["click", 0.3]]);
  });

  it("in mode 2 each press cuts the clip of the press before, and the last plays to its end", () => {
    const app = openEntry(2, sel("bg"));
    for (let i = 0; i < 3; i++) {
      app.clickSound();
      vi.advanceTimersByTime(0);
    }
    expect(clips().map((sound) => sound.cut)).toEqual([true, true, false]);
    clips()[2].end();
    vi.advanceTimersByTime(60_000);
    expect(clips()).toHaveLength(3);
  });
});

describe("observeClickSound", () => {
  let app;
  beforeEach(() => {
    vi.useRealTimers();
    document.body.innerHTML = "";
    const layers = ["selectLayer", "viewLayer", "effectLayer"].map((name) => $("<div>").addClass(name));
    $("body").append(layers);
    $(".viewLayer").append($("<div>").addClass("popupLayer"));
    app = openEntry(0, {});
    app.observeClickSound($(".selectLayer"));
    app.observeClickSound(document.querySelector(".viewLayer"));
  });
  const observed = () => new Promise((resolve) => setTimeout(resolve, 0));

  it.each([
    ["button", ".selectLayer", 1],
    ["markPanel", ".selectLayer", 1],
    ["sidePanel right", ".viewLayer .popupLayer", 1],
    ["button on", ".viewLayer .popupLayer", 1],
    ["buttonBox", ".viewLayer", 0],
    ["configPanel", ".viewLayer", 0],
    ["button", ".effectLayer", 0],
  ])("a %s added to %s clicks %s time(s), after its own handler", async (classes, parent, expected) => {
    const soundsAtOwnHandler = [];
    const element = $("<div>")
      .addClass(classes)
      .on("click", () => soundsAtOwnHandler.push(RecordingHowl.sounds.length));
    $(parent).append(element);
    await observed();
    element[0].click();
    expect(soundsAtOwnHandler).toEqual([0]);
    expect(heard(RecordingHowl.sounds)).toEqual(Array(expected).fill(["click", 0.3]));
  });

  it("gives the buttons inside an added row one click sound each", async () => {
    const buttons = [$("<div>").addClass("button"), $("<div>").addClass("button on")];
    const row = $("<div>").addClass("line").append($("<div>").addClass("buttonBox").append(buttons));
    $(".viewLayer .popupLayer").append(row);
    await observed();
    row.find(".button").each((_, button) => button.click());
    expect(heard(RecordingHowl.sounds)).toEqual([
      ["click", 0.3],
      ["click", 0.3],
    ]);
  });

  it("keeps one click sound for an element that is added again", async () => {
    const panel = $("<div>").addClass("markPanel");
    $(".selectLayer").append(panel);
    await observed();
    panel.detach();
    $(".selectLayer").append(panel);
    await observed();
    panel[0].click();
    expect(RecordingHowl.sounds).toHaveLength(1);
  });
});
