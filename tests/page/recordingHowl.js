// Stands in for howler's `Howl` as the page uses it: a Howl for one file, made with a volume, that starts
// its one sound at that volume; stop, unload, and listeners for "load", "loaderror" and "end". As with
// howler, a volume set once a sound has started comes too late (howler may already be playing it at the
// Howl's volume), so the stand-in refuses it. It records what would sound: every sound started, with its
// source and volume, whether it plays, and whether a stop cut it while it played. A sound's `end()` plays
// it out as the library would. Like howler's cache, a file stays loaded while a Howl of it is held: a
// Howl of such a file is loaded when made. Other files load when made too, unless `install` is told that
// they load later; then the test settles each with `finishLoading()` or `failToLoad()`.
class RecordedSound {
  constructor(howl) {
    this.howl = howl;
    this.src = howl.src;
    this.volume = howl.baseVolume;
    this.state = "playing";
    this.cut = false;
  }

  playing() {
    return this.state === "playing";
  }

  end() {
    if (this.state !== "playing") throw new Error(`${this.src} is not playing`);
    this.state = "ended";
    this.howl.emit("end");
  }

  // The file name without folder and extension, e.g. "kamase" or "h2_10".
  get name() {
    return this.src[0].replace(/^.*\//, "").replace(/\.ogg$/, "");
  }
}

export class RecordingHowl {
  static made = [];
  static sounds = [];
  static loadLater = false;

  constructor({ src, volume = 1 }) {
    this.src = src;
    this.baseVolume = volume;
    this.sound = null;
    this.listeners = [];
    const cached = RecordingHowl.held().some((howl) => howl.src[0] === src[0] && howl.loadState === "loaded");
    this.loadState = RecordingHowl.loadLater && !cached ? "loading" : "loaded";
    this.unloaded = false;
    RecordingHowl.made.push(this);
  }

  state() {
    return this.loadState;
  }

  play() {
    if (this.loadState !== "loaded") throw new Error(`${this.src} played before it has loaded`);
    if (this.sound !== null) throw new Error(`${this.src} played twice: each sound has a Howl of its own`);
    this.sound = new RecordedSound(this);
    RecordingHowl.sounds.push(this.sound);
  }

  volume() {
    throw new Error(`${this.src}: a volume set after the start comes too late`);
  }

  stop() {
    if (this.sound === null) return;
    if (this.sound.state === "playing") this.sound.cut = true;
    if (this.sound.state !== "ended") this.sound.state = "stopped";
  }

  once(event, fn) {
    this.listeners.push({ event, fn });
  }

  emit(event) {
    for (const listener of [...this.listeners]) {
      if (listener.event !== event) continue;
      this.listeners.splice(this.listeners.indexOf(listener), 1);
      listener.fn();
    }
  }

  finishLoading() {
    this.loadState = "loaded";
    this.emit("load");
  }

  failToLoad() {
    this.emit("loaderror");
  }

  unload() {
    this.stop();
    this.unloaded = true;
    this.loadState = "unloaded";
  }

  static install({ loadLater = false } = {}) {
    RecordingHowl.made = [];
    RecordingHowl.sounds = [];
    RecordingHowl.loadLater = loadLater;
    globalThis.Howl = RecordingHowl;
  }

  // The Howls not unloaded, as howler holds them.
  static held() {
    return RecordingHowl.made.filter((howl) => !howl.unloaded);
  }

  static playing() {
    return RecordingHowl.sounds.filter((sound) => sound.playing());
  }
}
