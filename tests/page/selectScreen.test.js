import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { catalog } from "../../page/catalog/catalogTables.js";
import { creditUrl, valueHtml } from "../../page/screens/selectScreen.js";
import { freshScreenPage, makeScreenApp } from "./screenApp.js";

let app, calls, pending;

beforeEach(async () => {
  freshScreenPage();
  ({ app, calls, pending } = makeScreenApp({ viewStart: (key) => calls.push(["viewStart", key]) }));
  await app.start();
  pending.length = 0;
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const panelOf = (key) => document.querySelector(`.mark.${key}`).closest(".markPanel");
const rowsOf = (key) =>
  [...panelOf(key).querySelectorAll(".selectPanel > .selectGrid > span")].map((cell) => cell.innerHTML);

describe("panels", () => {
  it("are built in catalog order, each with its thumbnail and mark", () => {
    const panels = [...document.querySelectorAll(".selectArea > .markPanel")];
    expect(panels.map((panel) => panel.querySelector(".mark").classList[1])).toEqual(Object.keys(catalog));
    expect(panels[0].querySelector(".thumb > img").getAttribute("src")).toBe("./thumb/r20230214.png");
  });

  it.each([
    [
      "gag labels come first, then the others, each group in the entry's order",
      "r20230627",
      [
        "名前",
        "夏祭りの夜",
        "作品",
        "星降る町の物語",
        "内容",
        "<span>浴衣/</span><span>金魚すくい/</span><span>花火/</span><span><wbr>屋台</span>",
        "差分",
        "<span>テープ/</span><span>マスク/</span><span>布/</span><span>布(外し)/</span><span>手首の縄/</span><span>胸元の縄/</span><span>腰の縄/</span><span>帽子/</span><span>スカーフ</span>",
      ],
    ],
    [
      "a gag named last in the entry is listed first",
      "r20230912ci",
      [
        "名前",
        "月見だんご(色違い)",
        "作品",
        "ひだまり日記",
        "内容",
        "<span>お月見/</span><span>色違い</span>",
        "差分",
        "<span>布ボール/</span><span>布ボール<wbr>(外し)/</span><span>髪飾り</span>",
      ],
    ],
    [
      "an entry without codes has three rows",
      "r20230523",
      ["名前", "こもれびの小道", "作品", "オリジナル", "内容", "散歩"],
    ],
  ])("%s", (name, key, cells) => {
    expect(rowsOf(key)).toEqual(cells);
  });

  it.each([
    ["r20230523", true],
    ["r20230214", false],
  ])("the info grid of %s carries row3: %s", (key, row3) => {
    expect(panelOf(key).querySelector(".selectPanel > .selectGrid").classList.contains("row3")).toBe(row3);
  });

  it("opens its entry on a click", () => {
    panelOf("r20230321").click();
    expect(calls.filter(([name]) => name === "viewStart")).toEqual([["viewStart", "r20230321"]]);
  });
});

describe("values cut after every slash", () => {
  it.each([
    ["a/b/c/d", "<span>a/</span><span>b/</span><span>c/</span><span>d</span>"],
    ["plain <wbr>text", "plain <wbr>text"],
    ["end/", "<span>end/</span>"],
    ["/start", "<span>/</span><span>start</span>"],
  ])("%j", (value, html) => {
    expect(valueHtml(value)).toBe(html);
  });
});

describe("marks and the completion line", () => {
  const markOf = (key) => {
    const mark = document.querySelector(`.mark.${key}`);
    return [mark.textContent, mark.classList.contains("complete")];
  };

  it.each([
    ["never opened", { viewCount: 0 }, ["New", false], 0],
    ["opened, not complete", { viewCount: 2, sabunCount: 3 }, ["", false], 0],
    ["every combination shown", { viewCount: 1, sabunCount: 24 }, ["Complete", true], 1],
    ["complete whatever the view count", { viewCount: 0, sabunCount: 24 }, ["Complete", true], 1],
  ])("%s", (name, state, mark, complete) => {
    Object.assign(app.settings.r20230214, state);
    app.updateMark();
    expect(markOf("r20230214")).toEqual(mark);
    expect(document.querySelector(".tail.info").textContent).toBe(`Completed ${complete}/29`);
  });

  it("loses the gold mark when the state falls back below complete", () => {
    Object.assign(app.settings.r20230214ci, { viewCount: 1, sabunCount: 1 });
    app.updateMark();
    Object.assign(app.settings.r20230214ci, { sabunCount: 0 });
    app.updateMark();
    expect(markOf("r20230214ci")).toEqual(["", false]);
  });

  it("shows every mark as New on a fresh start", () => {
    const marks = [...document.querySelectorAll(".mark")].map((mark) => mark.textContent);
    expect(new Set(marks)).toEqual(new Set(["New"]));
    expect(document.querySelector(".tail.info").textContent).toBe("Completed 0/29");
  });

  it("ends with the credit line", () => {
    const credit = document.querySelector(".selectLayer > .tail:last-child");
    expect(credit.textContent).toBe("Illustrated by Pellandry");
    const link = credit.querySelector("a");
    expect([link.getAttribute("href"), link.target]).toEqual([creditUrl, "_blank"]);
  });
});

describe("hover preview", () => {
  const enter = (key) => $(panelOf(key)).trigger("pointerenter");
  const leave = (key) => $(panelOf(key)).trigger("pointerleave");
  const thumbChildren = (key) => [...panelOf(key).querySelector(".thumb").children];
  const canvas = () => Object.assign(document.createElement("canvas"), { width: 640, height: 480 });
  const sizeOf = (picture) => [picture.width, picture.height];

  it("composes nothing for an entry never opened", () => {
    enter("r20230214");
    expect(pending).toEqual([]);
  });

  it.each([
    ["r20230418ci", "bottom"],
    ["r20230627", "center"],
    ["r20230214", "top"],
  ])("shows the last selection of %s aligned to %s, and leaving removes it", async (key, position) => {
    app.settings[key].viewCount = 1;
    enter(key);
    expect(pending.map(({ key: composed, selection }) => [composed, selection])).toEqual([
      [key, app.settings[key].sabun],
    ]);
    const picture = canvas();
    pending[0].resolve(picture);
    await vi.advanceTimersByTimeAsync(0);
    expect(thumbChildren(key).map((child) => child.tagName)).toEqual(["IMG", "CANVAS"]);
    expect(picture.style.objectPosition).toBe(position);
    expect(sizeOf(picture)).toEqual([640, 480]);
    leave(key);
    expect(thumbChildren(key).map((child) => child.tagName)).toEqual(["IMG"]);
    expect(sizeOf(picture)).toEqual([0, 0]);
  });

  it("lets go of a preview that a newer one covers", async () => {
    app.settings.r20230214.viewCount = 1;
    const [older, newer] = [canvas(), canvas()];
    enter("r20230214");
    pending[0].resolve(older);
    await vi.advanceTimersByTimeAsync(0);
    enter("r20230214");
    pending[1].resolve(newer);
    await vi.advanceTimersByTimeAsync(0);
    expect(thumbChildren("r20230214")).toEqual([expect.any(HTMLImageElement), older, newer]);
    expect([sizeOf(older), sizeOf(newer)]).toEqual([
      [0, 0],
      [640, 480],
    ]);
  });

  it("composes into an area of its own, never the view's image layer", () => {
    app.settings.r20230214.viewCount = 1;
    enter("r20230214");
    expect(pending[0].target).toBeInstanceOf(HTMLElement);
    expect(pending[0].target.closest(".imageLayer, .selectLayer, .viewLayer")).toBeNull();
  });

  it.each([
    ["the pointer left before the composition ended", ["enter", "leave", "finish first"]],
    ["the pointer came back and a newer hover is going on", ["enter", "leave", "enter", "finish first"]],
  ])("drops a stale picture and lets go of it when %s", async (name, steps) => {
    app.settings.r20230214.viewCount = 1;
    const stale = canvas();
    for (const step of steps) {
      if (step === "enter") enter("r20230214");
      if (step === "leave") leave("r20230214");
      if (step === "finish first") pending[0].resolve(stale);
    }
    await vi.advanceTimersByTimeAsync(0);
    expect(thumbChildren("r20230214").map((child) => child.tagName)).toEqual(["IMG"]);
    expect(sizeOf(stale)).toEqual([0, 0]);
  });

  it("shows nothing when the composition fails", async () => {
    app.settings.r20230214.viewCount = 1;
    enter("r20230214");
    const notice = document.createElement("div");
    notice.textContent = "画像が読み込めません";
    pending[0].resolve(notice);
    await vi.advanceTimersByTimeAsync(0);
    expect(thumbChildren("r20230214").map((child) => child.tagName)).toEqual(["IMG"]);
  });
});
