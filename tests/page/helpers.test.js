import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { matchCodes, randRange, sleep, Timer } from "../../page/helpers.js";

describe("Timer", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("never runs a timeout inside the call that schedules it", () => {
    const ran = [];
    new Timer().start(0, () => ran.push("start"));
    Timer.run(0, () => ran.push("run"));
    expect(ran).toEqual([]);
    vi.advanceTimersByTime(0);
    expect(ran).toEqual(["start", "run"]);
  });

  it("start cancels what the group had pending", () => {
    const ran = [];
    const timer = new Timer().add(0.2, () => ran.push("a")).add(0.3, () => ran.push("b"));
    timer.start(0.5, () => ran.push("c"));
    vi.advanceTimersByTime(499);
    expect(ran).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(ran).toEqual(["c"]);
  });

  it("add chains timeouts that run in their own time", () => {
    const ran = [];
    const timer = new Timer();
    expect(timer.add(0.1, () => ran.push(1)).add(0.05, () => ran.push(2))).toBe(timer);
    vi.advanceTimersByTime(100);
    expect(ran).toEqual([2, 1]);
  });

  it("keeps fired handles until the next cancel", () => {
    const timer = new Timer().add(0, () => {});
    vi.advanceTimersByTime(1);
    expect(timer.timers).toHaveLength(1);
    timer.cancel();
    expect(timer.timers).toEqual([]);
  });

  it("cancel stops every pending timeout and does nothing on a fresh group", () => {
    const ran = [];
    new Timer().cancel();
    const timer = new Timer().add(0.1, () => ran.push(1)).add(0.2, () => ran.push(2));
    timer.cancel();
    vi.advanceTimersByTime(1000);
    expect(ran).toEqual([]);
  });

  it("sleep counts milliseconds", async () => {
    let done = false;
    sleep(500).then(() => (done = true));
    await vi.advanceTimersByTimeAsync(499);
    expect(done).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(done).toBe(true);
  });
});

describe("randRange", () => {
  afterEach(() => vi.restoreAllMocks());

  it.each([
    [0, 1, 5, 1],
    [0.5, 1, 5, 3],
    [0.25, -2, 2, -1],
    [1 - Number.EPSILON, 1, 5, 5 - 4 * Number.EPSILON],
  ])("draws %f between %f and %f as %f", (random, min, max, expected) => {
    vi.spyOn(Math, "random").mockReturnValue(random);
    expect(randRange(min, max)).toBe(expected);
  });

  it("stays below the upper bound", () => {
    const draws = Array.from({ length: 1000 }, () => randRange(1, 5));
    expect(draws.every((value) => value >= 1 && value < 5)).toBe(true);
  });
});

describe("matchCodes", () => {
  it.each([
    ["tbg", "tbgh|kmh", false],
    ["kmh", "tbgh|kmh", true],
    ["tbgh", "tbgh|kmh", true],
    ["tbghx", "tbgh|kmh", false],
    ["p1", "mg|p1|p2|p3", true],
    ["p", "mg|p1|p2|p3", false],
    ["km", "km", true],
  ])("%s in %s is %s", (code, list, expected) => {
    expect(matchCodes(code, list)).toBe(expected);
  });
});
