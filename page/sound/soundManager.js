// The page's one sound object: named sound effects and voice clips on named channels, all played
// through howler.js (the global `Howl`, loaded as a plain script before the page script).
import { voiceList } from "./voiceList.js";

// The tables name ".wav"; the embedded files are Ogg Vorbis.
function oggUrl(folder, file) {
  return `./sound/${folder}/${file.replace(".wav", ".ogg")}`;
}

const streamLimit = 5;

export const soundManager = {
  SEList: {
    nawa: { file: "nawa.wav", vol: 0.3 },
    kinu: { file: "kinuzure2.wav", vol: 0.6 },
    mune: { file: "mune.wav", vol: 0.6 },
    head: { file: "head.wav", vol: 0.6 },
    ballgag: { file: "ballgag.wav", vol: 1 },
    kamase: { file: "kamase.wav", vol: 1 },
    gamute1: { file: "gamute1.wav", vol: 0.2 },
    gamute2: { file: "gamute2.wav", vol: 0.4 },
    skirt: { file: "skirt.wav", vol: 0.5 },
    click: { file: "click.wav", vol: 0.3 },
  },
  SEStreams: {},
  voiceList,
  streams: {},
  // One Howl per file, made at its first start: howler plays overlapping sounds of one Howl side by
  // side, each under its own id, so no sound leaves a Howl behind.
  howls: new Map(),
  // The record `viewerApp.config` itself: `setSoundMode`, the only writer of its switches, hands it over
  // before any sound but "click" can play, so this module needs no import of the controller.
  config: undefined,

  playSE(name, factor = 1) {
    if (!Object.hasOwn(this.SEList, name)) return;
    const entry = this.SEList[name];
    const list = (this.SEStreams[name] ??= []);
    if (name !== "click" && !this.config.seOn) return;
    if (list.length === streamLimit) this.stopPlayback(list.shift());
    const onEnd = () => {
      // The head goes, whichever sound ended; a "click" leaves only when a sixth one pushes it out.
      if (name !== "click") list.shift();
    };
    list.push(this.startPlayback(oggUrl("se", entry.file), entry.vol * factor, onEnd));
  },

  stopSE(name) {
    if (!Object.hasOwn(this.SEStreams, name)) return;
    for (const sound of this.SEStreams[name]) this.stopPlayback(sound);
  },

  // Starts one sound of the file at its own volume; the result names it for `stopPlayback`. Until the
  // file has loaded, the sound waits here rather than in howler's queue, which tells its entries apart
  // by event only and so loses the overlapping sounds of one Howl.
  startPlayback(url, volume, onEnd) {
    const howl = this.howlOf(url);
    const sound = { howl, id: null, onEnd, stopped: false };
    const play = () => {
      if (sound.stopped) return;
      // Named, so that every play starts a sound: without it howler may resume one still waiting.
      sound.id = howl.play("__default");
      howl.volume(volume, sound.id);
      howl.once("end", onEnd, sound.id);
    };
    if (howl.state() === "loaded") play();
    else howl.once("load", play);
    return sound;
  },

  // A stopped sound raises no "end", so its listener goes with it.
  stopPlayback(sound) {
    sound.stopped = true;
    if (sound.id === null) return;
    sound.howl.off("end", sound.onEnd, sound.id);
    sound.howl.stop(sound.id);
  },

  howlOf(url) {
    let howl = this.howls.get(url);
    if (howl !== undefined) return howl;
    howl = new Howl({ src: [url] });
    // Released, and asked for afresh at the file's next start.
    howl.once("loaderror", () => {
      this.howls.delete(url);
      howl.unload();
    });
    this.howls.set(url, howl);
    return howl;
  },

  makeDialog(n) {
    const rows = [...this.voiceList];
    const files = [];
    for (let i = 0; i < n; i++) {
      const [row] = rows.splice(Math.floor(Math.random() * rows.length), 1);
      files.push(row[0]);
    }
    return { files };
  },

  playVoice(channel, files, onEnd = null) {
    this.stopVoice(channel);
    if (!this.config.voiceOn) return;
    if (onEnd) files.push(onEnd);
    this.playVoiceFiles(channel, files);
  },

  playVoiceFiles(channel, queue) {
    if (queue.length === 0) return;
    const next = queue.shift();
    if (typeof next === "function") {
      next();
      return;
    }
    const sound = this.startPlayback(oggUrl("voice", next), 1, () => this.playVoiceFiles(channel, queue));
    this.streams[channel] = { sound, files: queue };
  },

  stopVoice(channel) {
    if (!Object.hasOwn(this.streams, channel)) return;
    const stream = this.streams[channel];
    this.stopPlayback(stream.sound);
    stream.files.length = 0;
  },
};
