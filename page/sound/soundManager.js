// The page's one sound object: named sound effects and voice clips on named channels, all played
// through howler.js (the global `Howl`, loaded as a plain script before the page script).
import { voiceList } from "./voiceList.js";

// The tables name ".wav"; the embedded files are Ogg Vorbis.
function oggUrl(folder, file) {
  return `./sound/${folder}/${file.replace(".wav", ".ogg")}`;
}

function startHowl(url, volume, onEnd) {
  const howl = new Howl({ src: [url], volume });
  howl.on("end", onEnd);
  howl.play();
  return howl;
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
  // The record `viewerApp.config` itself: `setSoundMode`, the only writer of its switches, hands it over
  // before any sound but "click" can play, so this module needs no import of the controller.
  config: undefined,

  playSE(name, factor = 1) {
    if (!Object.hasOwn(this.SEList, name)) return;
    const entry = this.SEList[name];
    const list = (this.SEStreams[name] ??= []);
    if (name !== "click" && !this.config.seOn) return;
    if (list.length === streamLimit) list.shift().stop();
    const onEnd = () => {
      // The head goes, whichever sound ended; a "click" leaves only when a sixth one pushes it out.
      if (name !== "click") list.shift();
    };
    list.push(startHowl(oggUrl("se", entry.file), entry.vol * factor, onEnd));
  },

  stopSE(name) {
    if (!Object.hasOwn(this.SEStreams, name)) return;
    for (const howl of this.SEStreams[name]) howl.stop();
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
    const howl = startHowl(oggUrl("voice", next), 1, () => this.playVoiceFiles(channel, queue));
    this.streams[channel] = { howl, files: queue };
  },

  stopVoice(channel) {
    if (!Object.hasOwn(this.streams, channel)) return;
    const stream = this.streams[channel];
    stream.howl.stop();
    stream.files.length = 0;
  },
};
