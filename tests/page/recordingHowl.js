// Stands in for howler's `Howl` as the page uses it: one Howl per file, each play a new sound under an
// id of its own, a volume per sound, stop by id, listeners for "load", "loaderror" and "end" (per sound
// or for all). It records what would sound: every sound started, with its source and volume, whether it
// plays, and whether a stop cut it while it played. A sound's `end()` plays it out as the library would.
// A Howl is loaded when made, as one of a file howler holds already, unless `install` is told that files
// load later; then the test settles each with `finishLoading()` or `failToLoad()`.
let lastId = 0;

class RecordedSound {
  constructor(howl, id) {
    this.howl = howl;
    this.id = id;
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
    this.howl.emit("end", this.id);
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
    this.sounds = new Map();
    this.listeners = [];
    this.loadState = RecordingHowl.loadLater ? "loading" : "loaded";
    this.unloaded = false;
    RecordingHowl.made.push(this);
  }

  state() {
    return this.loadState;
  }

  // Without a sprite, howler's play() resumes a sound that still waits for its file instead of starting
  // another one; a stand-in that started one anyway would hide that. Before the file has loaded, howler
  // queues the call, and its queue loses the overlapping sounds of one Howl.
  play(sprite) {
    if (sprite !== "__default") throw new Error(`play(${sprite}) may resume a sound rather than start one`);
    if (this.loadState !== "loaded") throw new Error(`${this.src} played before it has loaded`);
    const sound = new RecordedSound(this, ++lastId);
    this.sounds.set(sound.id, sound);
    RecordingHowl.sounds.push(sound);
    return sound.id;
  }

  volume(value, id) {
    this.soundOf(id).volume = value;
  }

  stop(id) {
    const sound = this.soundOf(id);
    if (sound.state === "playing") sound.cut = true;
    if (sound.state !== "ended") sound.state = "stopped";
  }

  on(event, fn, id) {
    this.listeners.push({ event, fn, id, once: false });
  }

  once(event, fn, id) {
    this.listeners.push({ event, fn, id, once: true });
  }

  off(event, fn, id) {
    const index = this.listeners.findIndex(
      (listener) => listener.event === event && listener.fn === fn && listener.id === id,
    );
    if (index >= 0) this.listeners.splice(index, 1);
  }

  // As howler's: a listener without an id hears every sound of the Howl.
  emit(event, id) {
    for (const listener of [...this.listeners]) {
      if (listener.event !== event || (listener.id !== undefined && listener.id !== id)) continue;
      if (listener.once) this.listeners.splice(this.listeners.indexOf(listener), 1);
      listener.fn(id);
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
    this.unloaded = true;
  }

  soundOf(id) {
    if (!this.sounds.has(id)) throw new Error(`${this.src} has no sound ${id}`);
    return this.sounds.get(id);
  }

  static install({ loadLater = false } = {}) {
    RecordingHowl.made = [];
    RecordingHowl.sounds = [];
    RecordingHowl.loadLater = loadLater;
    globalThis.Howl = RecordingHowl;
  }

  static playing() {
    return RecordingHowl.sounds.filter((sound) => sound.playing());
  }
}
