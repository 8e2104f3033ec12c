import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { variantButtonState } from "../../page/screens/configPanel.js";
import { freshScreenPage, makeScreenApp, pointer } from "./screenApp.js";

let app, calls;

beforeEach(async () => {
  freshScreenPage();
  ({ app, calls } = makeScreenApp({
    viewEnd: () => calls.push(["viewEnd"]),
    changeSabun: (code) => calls.push(["changeSabun", code]),
    saveSettings: () => calls.push(["saveSettings"]),
  }));
  // The drag's document listeners of earlier tests must not answer here.
  $(document).off("pointermove pointerup pointercancel");
  await app.start();
  calls.length = 0;
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function open(key, selection = {}) {
  app.key = key;
  Object.assign(app.settings[key].sabun, selection);
  app.makeConfigPanel();
  app.updateButton();
}

const panel = () => document.querySelector(".configPanel");
const buttonOf = (caption) =>
  [...panel().querySelectorAll(".button")].find((button) => button.textContent === caption);
const looks = (caption) => {
  const button = buttonOf(caption);
  return [button.classList[1], button.style.pointerEvents !== "none"];
};

describe("variant button rule", () => {
  it.each([
    ["forced on", "gr", { gr: true }, { gr: true }, { state: "disable", takesInput: false }],
    ["forced off, even while on", "bg", { bg: false }, { bg: true }, { state: "disable", takesInput: false }],
    [
      "the gag that is on while a gag is mandatory",
      "km",
      { mustGag: true },
      { km: true },
      { state: "on", takesInput: false },
    ],
    [
      "another gag while a gag is mandatory",
      "hk",
      { mustGag: true },
      { km: true, hk: false },
      { state: "off", takesInput: true },
    ],
    [
      "a code that is no gag while a gag is mandatory",
      "mn",
      { mustGag: true },
      { mn: true },
      { state: "on", takesInput: true },
    ],
    ["on, nothing forced", "su", {}, { su: true }, { state: "on", takesInput: true }],
    ["off, nothing forced", "su", {}, { su: false }, { state: "off", takesInput: true }],
  ])("%s", (name, code, check, selection, expected) => {
    expect(variantButtonState(code, check, selection)).toEqual(expected);
  });
});

describe("config panel", () => {
  const sound = ["音声:", ["再生しない", "連続再生", "クリック時に再生"]];
  const lines = () =>
    [...panel().querySelectorAll(".line")].map((line) => [
      line.querySelector(":scope > span").textContent,
      [...line.querySelectorAll(".button")].map((button) => button.innerHTML),
    ]);

  it.each([
    [
      "gag and other rows",
      "r20230214",
      [sound, ["猿轡:", ["ボール", "布"]], ["差分:", ["長袖", "汗", "スカーフ"]]],
    ],
    ["no gag row", "r20230801", [sound, ["差分:", ["リボン", "飾り縄", "つけ襟"]]]],
    [
      "a gag label given as markup",
      "r20230912ci",
      [sound, ["猿轡:", ["布ボール", "布ボール<wbr>(外し)"]], ["差分:", ["髪飾り"]]],
    ],
    ["only the sound row", "r20230214ci", [sound]],
  ])("%s", (name, key, expected) => {
    open(key);
    const head = [...panel().children].slice(0, 2).map((row) => [row.className, row.children.length]);
    expect(head).toEqual([
      ["infoLine", 2],
      ["buttonBox", 3],
    ]);
    expect(lines()).toEqual(expected);
  });

  it("names the entry and shows its counters", () => {
    app.settings.r20230214.viewCount = 4;
    open("r20230214", { su: true });
    expect(panel().querySelector(".infoLine").textContent).toBe("ひなたぼっこ閲覧回数:4 表示済差分:1/24");
  });

  it("shows the entry's rule on the buttons: forced codes grey, the mandatory gag locked", () => {
    open("r20230912", { mn: true });
    expect(looks("夜景")).toEqual(["off", true]);
    expect(looks("花束")).toEqual(["disable", false]);
    expect(looks("布")).toEqual(["on", false]);
    expect(looks("ハンカチ")).toEqual(["off", true]);
    expect(looks("胸元の縄")).toEqual(["on", true]);
  });

  it("unlocks the buttons and gives back the user's own values once the rule no longer holds", () => {
    open("r20230912", { mn: true });
    app.settings.r20230912.sabun.mn = false;
    app.updateButton();
    expect([looks("花束"), looks("布")]).toEqual([
      ["off", true],
      ["off", true],
    ]);
  });

  it.each([
    [0, ["on", "off", "off"]],
    [1, ["off", "on", "off"]],
    [2, ["off", "off", "on"]],
  ])("lights the button of sound mode %d", (mode, classes) => {
    app.settings.soundMode = mode;
    open("r20230214");
    expect(["再生しない", "連続再生", "クリック時に再生"].map((caption) => looks(caption)[0])).toEqual(
      classes,
    );
  });

  it("records the combination and schedules the save on every refresh", () => {
    open("r20230214", { su: true });
    expect(app.settings.r20230214.dispSabun).toEqual({ su: true });
    expect(calls).toEqual([["saveSettings"]]);
  });

  it.each([
    ["一覧に戻る", ["viewEnd"]],
    ["画像保存", ["saveImage", { ngs: false, ad: false, su: true, bg: false, km: false }]],
    ["FullScreen", ["toggleFullscreen"]],
    ["再生しない", ["setSoundMode", 0]],
    ["連続再生", ["setSoundMode", 1]],
    ["クリック時に再生", ["setSoundMode", 2]],
    ["スカーフ", ["changeSabun", "su"]],
    ["ボール", ["changeSabun", "bg"]],
  ])("%s runs its action", (caption, action) => {
    open("r20230214", { su: true });
    calls.length = 0;
    buttonOf(caption).click();
    expect(calls).toEqual([action]);
  });
});

describe("placing the panel", () => {
  // jsdom lays nothing out; the sizes the clamps read are given directly.
  function lay(panelHeight, viewWidth = 1500, viewHeight = 900) {
    $(panel()).css({ width: 600, height: panelHeight });
    $(".viewLayer").css({ width: viewWidth, height: viewHeight });
  }
  const translation = () => panel().style.transform;

  it.each([
    ["no drag centres it at the top", [[0, 0]], "translate(450px, 0px)"],
    ["a small drag moves it", [[30, 40]], "translate(480px, 40px)"],
    ["far left keeps 60 px inside", [[-5000, 0]], "translate(-540px, 0px)"],
    ["far right keeps 60 px inside", [[5000, 0]], "translate(1440px, 0px)"],
    ["far up keeps 20 px inside", [[0, -5000]], "translate(450px, -180px)"],
    ["far down keeps 20 px inside", [[0, 5000]], "translate(450px, 880px)"],
    [
      "the clamp holds the offset, so a way back starts at the limit",
      [
        [-5000, 0],
        [100, 0],
      ],
      "translate(-440px, 0px)",
    ],
  ])("%s", (name, moves, expected) => {
    lay(200);
    for (const [dx, dy] of moves) app.configMove(dx, dy);
    expect(translation()).toBe(expected);
  });

  it("moves a dragged panel back inside when the view gets smaller", () => {
    lay(200);
    app.configMove(5000, 5000);
    lay(200, 800, 600);
    app.configMove(0, 0);
    expect(translation()).toBe("translate(740px, 580px)");
  });

  it("drops the move while the panel is not laid out", () => {
    lay(19);
    app.configMove(100, 100);
    lay(200);
    app.configMove(0, 0);
    expect(translation()).toBe("translate(450px, 0px)");
  });
});

describe("config panel pointer", () => {
  beforeEach(() => {
    app.configMove = (dx, dy) => calls.push(["configMove", dx, dy]);
    open("r20230214");
    calls.length = 0;
  });
  const press = (element, fields) => element.dispatchEvent(pointer("pointerdown", fields));
  const move = (clientX, clientY) => document.dispatchEvent(pointer("pointermove", { clientX, clientY }));

  it("drags from a press on the panel background, by the pointer's moves, until release", () => {
    press(panel(), { button: 0, clientX: 100, clientY: 100 });
    move(110, 95);
    move(110, 95);
    move(130, 95);
    document.dispatchEvent(pointer("pointerup"));
    move(200, 200);
    expect(calls).toEqual([
      ["configMove", 10, -5],
      ["configMove", 20, 0],
    ]);
  });

  it.each([
    ["a press on a button starts no drag", "スカーフ", 0, []],
    ["a secondary press on a button closes the view", "スカーフ", 2, ["onmousedown"]],
    ["a secondary press on the background closes the view", null, 2, ["onmousedown"]],
  ])("%s", (name, caption, button, expected) => {
    press(caption === null ? panel() : buttonOf(caption), { button, clientX: 100, clientY: 100 });
    move(150, 150);
    expect(calls.map(([call]) => call)).toEqual(expected);
  });

  it("a cancelled pointer ends the drag", () => {
    press(panel(), { button: 0, clientX: 0, clientY: 0 });
    document.dispatchEvent(pointer("pointercancel"));
    move(5, 5);
    expect(calls).toEqual([]);
  });

  it("shows itself while the pointer is over it", async () => {
    $(panel()).css("opacity", 0).trigger("pointerenter");
    await vi.advanceTimersByTimeAsync(0);
    expect(panel().style.opacity).toBe("1");
    $(panel()).trigger("pointerleave");
    await vi.advanceTimersByTimeAsync(0);
    expect(panel().style.opacity).toBe("0");
  });
});
