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
  // One idle Howl per file, made at the file's first start: it keeps the decoded file in howler's cache,
  // so the Howl of each sound that follows is loaded as it is made.
  files: new Map(),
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

  // Starts one sound of the file in a Howl of its own, made with the sound's volume: a volume set after
  // the start comes too late while howler waits for the audio output to resume, and the sound would begin
  // at full volume. The result names the sound for `stopPlayback`.
  startPlayback(url, volume, onEnd) {
    const file = this.fileOf(url);
    const sound = { howl: null, stopped: false };
    const play = () => {
      if (sound.stopped) return;
      sound.howl = new Howl({ src: [url], volume });
      sound.howl.once("end", () => {
        sound.howl.unload();
        onEnd();
      });
      sound.howl.play();
    };
    if (file.state() === "loaded") play();
    else file.once("load", play);
    return sound;
  },

  // A stopped sound raises no "end"; its Howl goes with it.
  stopPlayback(sound) {
    sound.stopped = true;
    sound.howl?.unload();
  },

  fileOf(url) {
    let file = this.files.get(url);
    if (file !== undefined) return file;
    file = new Howl({ src: [url] });
    // Released, and asked for afresh at the file's next start.
    file.once("loaderror", () => {
      this.files.delete(url);
      file.unload();
    });
    this.files.set(url, file);
    return file;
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
