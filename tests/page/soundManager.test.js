import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { soundManager } from "../../page/sound/soundManager.js";
import { voiceList } from "../../page/sound/voiceList.js";
import { RecordingHowl } from "./recordingHowl.js";

const started = () => RecordingHowl.sounds;
const sources = (sounds) => sounds.map((sound) => sound.src[0]);
// The recorded sounds that a name's list holds; undefined for one that never started.
const held = (name) => soundManager.SEStreams[name].map(({ howl }) => howl?.sound ?? undefined);

beforeEach(() => {
  RecordingHowl.install();
  soundManager.SEStreams = {};
  soundManager.streams = {};
  soundManager.files = new Map();
  soundManager.config = { seOn: true, voiceOn: true };
});
afterEach(() => vi.restoreAllMocks());

describe("playSE", () => {
  it.each([
    ["nawa", 1, "./sound/se/nawa.ogg", 0.3],
    ["nawa", 2, "./sound/se/nawa.ogg", 0.6],
    ["kinu", 0.5, "./sound/se/kinuzure2.ogg", 0.3],
    ["ballgag", 1, "./sound/se/ballgag.ogg", 1],
    ["gamute1", 1, "./sound/se/gamute1.ogg", 0.2],
    ["gamute2", 1, "./sound/se/gamute2.ogg", 0.4],
    ["click", 1, "./sound/se/click.ogg", 0.3],
  ])("%s with factor %s plays %s at volume %s", (name, factor, url, volume) => {
    soundManager.playSE(name, factor);
    expect(started()).toHaveLength(1);
    expect(started()[0].src).toEqual([url]);
    expect(started()[0].volume).toBeCloseTo(volume, 10);
    expect(started()[0].playing()).toBe(true);
    expect(held(name)).toEqual([started()[0]]);
  });

  it("six kamase starts in a row cut the first and leave five playing", () => {
    for (let i = 0; i < 6; i++) soundManager.playSE("kamase");
    const [first, ...rest] = started();
    expect(first.cut).toBe(true);
    expect(rest.every((sound) => sound.playing())).toBe(true);
    expect(held("kamase")).toEqual(rest);
  });

  it("with seOn false plays nothing but click", () => {
    soundManager.config.seOn = false;
    soundManager.playSE("kamase");
    soundManager.playSE("nawa", 2);
    expect(started()).toEqual([]);
    expect(held("kamase")).toEqual([]);
    soundManager.playSE("click");
    expect(sources(RecordingHowl.playing())).toEqual(["./sound/se/click.ogg"]);
    expect(started()[0].volume).toBe(0.3);
  });

  it.each([["nosuch"], ["kinuzure"], ["toString"], ["constructor"]])(
    "ignores the unknown name %s",
    (name) => {
      soundManager.playSE(name);
      soundManager.stopSE(name);
      expect(started()).toEqual([]);
      expect(Object.hasOwn(soundManager.SEStreams, name)).toBe(false);
    },
  );

  it("keeps five clicks for good: a sixth drops the oldest, silently when it has ended", () => {
    for (let i = 0; i < 5; i++) soundManager.playSE("click");
    const firstFive = [...started()];
    firstFive.slice(0, 4).forEach((sound) => sound.end());
    expect(held("click")).toEqual(firstFive);
    soundManager.playSE("click");
    expect(firstFive[0].cut).toBe(false);
    soundManager.playSE("click");
    soundManager.playSE("click");
    soundManager.playSE("click");
    soundManager.playSE("click");
    // The fifth of the first clicks was still sounding when the fifth further click pushed it out.
    expect(firstFive.map((sound) => sound.cut)).toEqual([false, false, false, false, true]);
    expect(held("click")).toEqual(started().slice(5));
  });

  it("removes the head of the list when any of its sounds ends, not the one that ended", () => {
    soundManager.playSE("ballgag");
    soundManager.playSE("ballgag");
    soundManager.playSE("ballgag");
    const [first, second, third] = started();
    third.end();
    expect(held("ballgag")).toEqual([second, third]);
    expect(first.playing()).toBe(true);
  });

  it("after stopSE of three nawa the next two starts only add, the third drops a stopped one", () => {
    for (let i = 0; i < 3; i++) soundManager.playSE("nawa");
    soundManager.stopSE("nawa");
    expect(RecordingHowl.playing()).toEqual([]);
    const stopped = [...started()];
    soundManager.playSE("nawa");
    soundManager.playSE("nawa");
    expect(soundManager.SEStreams.nawa).toHaveLength(5);
    soundManager.playSE("nawa");
    expect(held("nawa")).toEqual([...stopped.slice(1), ...started().slice(3)]);
    expect(RecordingHowl.playing()).toEqual(started().slice(3));
  });

  it("stopSE silences only its own name", () => {
    soundManager.playSE("nawa");
    soundManager.playSE("kinu");
    soundManager.playSE("ballgag");
    soundManager.stopSE("nawa");
    soundManager.stopSE("head");
    expect(sources(RecordingHowl.playing())).toEqual(["./sound/se/kinuzure2.ogg", "./sound/se/ballgag.ogg"]);
    expect(Object.hasOwn(soundManager.SEStreams, "head")).toBe(false);
  });
});

describe("howls", () => {
  // The Howls that no sound plays in: each file's own, which keeps it loaded.
  const idle = () => RecordingHowl.held().filter((howl) => howl.sound === null);

  it("play the overlapping sounds of one file side by side, each from its start at its own volume", () => {
    soundManager.playSE("nawa");
    soundManager.playSE("nawa", 2);
    soundManager.playSE("kamase");
    soundManager.playVoice("voice", ["h2_10.wav", "h2_10.wav"]);
    RecordingHowl.playing()
      .find((sound) => sound.name === "h2_10")
      .end();
    expect(started().map((sound) => [sound.name, sound.volume, sound.playing()])).toEqual([
      ["nawa", 0.3, true],
      ["nawa", 0.6, true],
      ["kamase", 1, true],
      ["h2_10", 1, false],
      ["h2_10", 1, true],
    ]);
    expect(sources(idle())).toEqual([
      "./sound/se/nawa.ogg",
      "./sound/se/kamase.ogg",
      "./sound/voice/h2_10.ogg",
    ]);
  });

  it("let go of the Howl of every sound that ended or was stopped", () => {
    for (let i = 0; i < 300; i++) soundManager.playSE("click");
    for (let i = 0; i < 3; i++) soundManager.playSE("ballgag");
    started().at(-1).end();
    soundManager.playVoice("voice", ["f1_1_.wav", "f1_2_.wav"]);
    soundManager.stopVoice("voice");
    const playing = RecordingHowl.playing();
    expect(sources(playing)).toEqual([
      ...Array(5).fill("./sound/se/click.ogg"),
      ...Array(2).fill("./sound/se/ballgag.ogg"),
    ]);
    const heldSounds = RecordingHowl.held().flatMap((howl) => (howl.sound === null ? [] : [howl.sound]));
    expect(heldSounds).toEqual(playing);
    expect(sources(idle())).toEqual([
      "./sound/se/click.ogg",
      "./sound/se/ballgag.ogg",
      "./sound/voice/f1_1_.ogg",
    ]);
  });

  it("start the sounds asked for while the file loads once it has, each as its own", () => {
    RecordingHowl.install({ loadLater: true });
    soundManager.playSE("nawa", 1);
    soundManager.playSE("nawa", 2);
    for (let i = 0; i < 5; i++) soundManager.playSE("kamase");
    // A sixth start drops the first, which never sounds.
    soundManager.playSE("kamase");
    soundManager.stopSE("nawa");
    soundManager.playSE("nawa", 2);
    expect(started()).toEqual([]);
    const [nawa, kamase] = RecordingHowl.made;
    kamase.finishLoading();
    nawa.finishLoading();
    expect(RecordingHowl.playing().map((sound) => [sound.name, sound.volume])).toEqual([
      ...Array(5).fill(["kamase", 1]),
      ["nawa", 0.6],
    ]);
    expect(held("kamase")).toEqual(RecordingHowl.playing().slice(0, 5));
    // Later sounds of a loaded file start at once.
    soundManager.playSE("nawa");
    expect(started().at(-1).playing()).toBe(true);
  });

  it("release a file that fails to load and ask for it afresh at its next start", () => {
    RecordingHowl.install({ loadLater: true });
    soundManager.playSE("kamase");
    const [failed] = RecordingHowl.made;
    failed.failToLoad();
    expect(failed.unloaded).toBe(true);
    soundManager.playSE("kamase");
    soundManager.playSE("kamase");
    expect(RecordingHowl.made).toHaveLength(2);
    RecordingHowl.made[1].finishLoading();
    expect(RecordingHowl.playing()).toHaveLength(2);
    expect(held("kamase")).toEqual([undefined, ...RecordingHowl.playing()]);
  });
});

describe("makeDialog", () => {
  it("draws three different rows and leaves the table as it was", () => {
    const tableBefore = structuredClone(voiceList);
    const draws = [0.999, 0, 0.5];
    vi.spyOn(Math, "random").mockImplementation(() => draws.shift());
    // 0.999 picks the last of 34 rows, 0 the first of the 33 left, 0.5 the middle of the 32 left.
    expect(soundManager.makeDialog(3)).toEqual({ files: ["h3_5_.wav", "f1_1_.wav", "h1_3_.wav"] });
    expect(voiceList).toEqual(tableBefore);
  });

  it("maps equal slices of the random range onto every row", () => {
    const counts = new Map();
    for (let i = 0; i < voiceList.length; i++) {
      vi.spyOn(Math, "random").mockReturnValue((i + 0.5) / voiceList.length);
      const [file] = soundManager.makeDialog(1).files;
      counts.set(file, (counts.get(file) ?? 0) + 1);
    }
    // The one file that two rows share is drawn twice, every other file once.
    expect(counts.get("h2_10.wav")).toBe(2);
    expect([...counts.values()].filter((count) => count === 1)).toHaveLength(32);
  });

  it("draws every row once when asked for all of them", () => {
    const { files } = soundManager.makeDialog(voiceList.length);
    expect([...files].sort()).toEqual(voiceList.map((row) => row[0]).sort());
  });
});

describe("voice channels", () => {
  const voiceUrl = (file) => `./sound/voice/${file}`;

  it("plays a queue of three clips back to back and then the callback once", () => {
    const onEnd = vi.fn();
    soundManager.playVoice("voice", ["f1_1_.wav", "h2_10.wav", "h3_1_.wav"], onEnd);
    const heard = [];
    for (let i = 0; i < 3; i++) {
      const playing = RecordingHowl.playing();
      expect(playing).toHaveLength(1);
      heard.push(playing[0].src[0]);
      expect(onEnd).not.toHaveBeenCalled();
      playing[0].end();
    }
    expect(heard).toEqual([voiceUrl("f1_1_.ogg"), voiceUrl("h2_10.ogg"), voiceUrl("h3_1_.ogg")]);
    expect(onEnd).toHaveBeenCalledTimes(1);
    expect(started().map((sound) => sound.volume)).toEqual([1, 1, 1]);
    const { sound, files } = soundManager.streams.voice;
    expect([sound.howl.sound, files]).toEqual([started()[2], []]);
  });

  it("keeps the caller's list as the queue and takes clips off its front", () => {
    const files = ["f1_1_.wav", "f1_2_.wav"];
    soundManager.playVoice("voice", files);
    expect(files).toEqual(["f1_2_.wav"]);
    expect(soundManager.streams.voice.files).toBe(files);
  });

  it("stopVoice during the second of three clips drops the third and the callback", () => {
    const onEnd = vi.fn();
    soundManager.playVoice("voice", ["f1_1_.wav", "f1_2_.wav", "f1_3_.wav"], onEnd);
    started()[0].end();
    soundManager.stopVoice("voice");
    expect(started()[1].cut).toBe(true);
    expect(started()).toHaveLength(2);
    expect(soundManager.streams.voice.files).toEqual([]);
    expect(onEnd).not.toHaveBeenCalled();
  });

  it("a new queue cuts the clip that plays and starts its own first clip", () => {
    const firstEnd = vi.fn();
    soundManager.playVoice("voice", ["f1_1_.wav", "f1_2_.wav"], firstEnd);
    soundManager.playVoice("voice", ["h1_1_.wav"]);
    expect(started()[0].cut).toBe(true);
    expect(sources(RecordingHowl.playing())).toEqual([voiceUrl("h1_1_.ogg")]);
    started()[1].end();
    expect(started()).toHaveLength(2);
    expect(firstEnd).not.toHaveBeenCalled();
  });

  it("with voiceOn false stops the channel, starts nothing and never calls back", () => {
    soundManager.playVoice("voice", ["f1_1_.wav"]);
    soundManager.config.voiceOn = false;
    const onEnd = vi.fn();
    const files = ["f1_2_.wav"];
    soundManager.playVoice("voice", files, onEnd);
    expect(started()[0].cut).toBe(true);
    expect(started()).toHaveLength(1);
    expect(files).toEqual(["f1_2_.wav"]);
    expect(onEnd).not.toHaveBeenCalled();
  });

  it("keeps channels apart", () => {
    soundManager.playVoice("voice", ["f1_1_.wav"]);
    soundManager.playVoice("other", ["f1_2_.wav"]);
    soundManager.stopVoice("other");
    soundManager.stopVoice("never");
    soundManager.stopVoice("constructor");
    expect(sources(RecordingHowl.playing())).toEqual([voiceUrl("f1_1_.ogg")]);
    expect(Object.keys(soundManager.streams)).toEqual(["voice", "other"]);
  });

  it("a queue of nothing but the callback calls it at once without touching the channel", () => {
    const onEnd = vi.fn();
    soundManager.playVoice("voice", [], onEnd);
    expect(onEnd).toHaveBeenCalledTimes(1);
    expect(started()).toEqual([]);
    expect(Object.hasOwn(soundManager.streams, "voice")).toBe(false);
  });
});
