// Stands in for howler's `Howl` and records what would sound: each sound's source, volume, whether it
// plays, and whether a stop cut it while it played. `end()` plays a sound out as the library would.
export class RecordingHowl {
  static made = [];

  constructor({ src, volume }) {
    this.src = src;
    this.volume = volume;
    this.state = "made";
    this.cut = false;
    this.endHandlers = [];
    RecordingHowl.made.push(this);
  }

  on(event, handler) {
    if (event === "end") this.endHandlers.push(handler);
  }

  play() {
    this.state = "playing";
  }

  stop() {
    if (this.state === "playing") this.cut = true;
    if (this.state !== "ended") this.state = "stopped";
  }

  playing() {
    return this.state === "playing";
  }

  end() {
    if (this.state !== "playing") throw new Error(`${this.src} is not playing`);
    this.state = "ended";
    for (const handler of this.endHandlers) handler();
  }

  // The file name without folder and extension, e.g. "kamase" or "h2_10".
  get name() {
    return this.src[0].replace(/^.*\//, "").replace(/\.ogg$/, "");
  }

  static install() {
    RecordingHowl.made = [];
    globalThis.Howl = RecordingHowl;
  }

  static playing() {
    return RecordingHowl.made.filter((howl) => howl.playing());
  }
}
