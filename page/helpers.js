// A group of pending timeouts; durations are in seconds.
export class Timer {
  constructor() {
    this.timers = [];
  }

  start(seconds, fn) {
    this.cancel();
    return this.add(seconds, fn);
  }

  add(seconds, fn) {
    this.timers.push(setTimeout(fn, seconds * 1000));
    return this;
  }

  cancel() {
    for (const handle of this.timers) clearTimeout(handle);
    this.timers = [];
  }

  static run(seconds, fn) {
    return new Timer().add(seconds, fn);
  }
}

// Unlike Timer, counts in milliseconds.
export function sleep(milliseconds) {
  return new Promise((resolve) => setTimeout(resolve, milliseconds));
}

export function randRange(min, max) {
  return min + Math.random() * (max - min);
}

// The list goes in unescaped: codes are lower-case letters and digits only.
export function matchCodes(code, list) {
  return new RegExp(`^(${list})$`).test(code);
}
