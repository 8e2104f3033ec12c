import { readFileSync } from "node:fs";
import { join } from "node:path";
import { JSDOM, VirtualConsole } from "jsdom";
import { describe, expect, it } from "vitest";

const source = readFileSync(join(import.meta.dirname, "../../src/lib/linkRouter.js"), "utf8");

// A page of the shell with the router in it and a bridge that keeps every call; the page's uncaught
// errors are kept too.
function openPage(markup) {
  const virtualConsole = new VirtualConsole();
  const errors = [];
  virtualConsole.on("jsdomError", (error) => errors.push(error));
  const { window } = new JSDOM(markup, {
    url: "viewer://localhost/index.html",
    runScripts: "outside-only",
    virtualConsole,
  });
  const calls = [];
  window.viewerShell = { invoke: async (command, args) => calls.push([command, args]) };
  window.eval(source);
  // jsdom reports each navigation it leaves out as an error too.
  return {
    window,
    calls,
    errors: () => errors.filter((error) => !error.message.startsWith("Not implemented")),
  };
}

// Clicks as a user does: the event bubbles, may be cancelled and leaves shadow trees.
function click(window, target, init = {}) {
  const event = new window.MouseEvent("click", {
    bubbles: true,
    cancelable: true,
    composed: true,
    button: 0,
    ...init,
  });
  target.dispatchEvent(event);
  return event.defaultPrevented;
}

const opened = (url) => [["openExternal", { url }]];

describe("link router", () => {
  it.each([
    [
      "a primary click on a web link for a new window",
      '<a href="https://example.org/a" target="_blank">x</a>',
      "a",
      {},
      "https://example.org/a",
    ],
    [
      "Shift+click on a mail link",
      '<a href="mailto:someone@example.org">x</a>',
      "a",
      { shiftKey: true },
      "mailto:someone@example.org",
    ],
    [
      "Ctrl+click on a telephone link",
      '<a href="tel:+4930123">x</a>',
      "a",
      { ctrlKey: true },
      "tel:+4930123",
    ],
    [
      "a click on a picture inside the link",
      '<a href="http://example.org/" target="_blank"><img></a>',
      "img",
      {},
      "http://example.org/",
    ],
    [
      "a web address, sent in its parsed form",
      '<a href="HTTP://Example.ORG/a b" target="_blank">x</a>',
      "a",
      {},
      "http://example.org/a%20b",
    ],
    [
      "a plain click on a mail link in the same window",
      '<a href="mailto:someone@example.org">x</a>',
      "a",
      {},
      null,
    ],
    ["Alt+click", '<a href="https://example.org/" target="_blank">x</a>', "a", { altKey: true }, null],
    ["Meta+click", '<a href="https://example.org/" target="_blank">x</a>', "a", { metaKey: true }, null],
    [
      "a middle-button click",
      '<a href="https://example.org/" target="_blank">x</a>',
      "a",
      { button: 1 },
      null,
    ],
    ["a link of the page itself", '<a href="other.html" target="_blank">x</a>', "a", {}, null],
    ["a blob link", '<a href="blob:viewer://localhost/1" target="_blank">x</a>', "a", {}, null],
    ["a file link", '<a href="file:///etc/hostname" target="_blank">x</a>', "a", {}, null],
    ["an anchor without address", '<a target="_blank">x</a>', "a", {}, null],
    [
      "a click beside any link",
      '<span>x</span><a href="https://example.org/" target="_blank">y</a>',
      "span",
      {},
      null,
    ],
  ])("%s", (_, markup, selector, init, url) => {
    const page = openPage(markup);
    const prevented = click(page.window, page.window.document.querySelector(selector), init);
    expect(page.calls).toEqual(url ? opened(url) : []);
    expect(prevented).toBe(url !== null);
  });

  it("lets a refused call end quietly", async () => {
    const page = openPage('<a href="mailto:someone@example.org" target="_blank">x</a>');
    const unhandled = [];
    const keep = (reason) => unhandled.push(reason);
    process.on("unhandledRejection", keep);
    page.window.viewerShell.invoke = async () => Promise.reject(new Error("url not allowed"));
    expect(click(page.window, page.window.document.querySelector("a"))).toBe(true);
    // Node reports a rejection nobody handled once the microtasks have run, before the next turn.
    await new Promise((resolve) => setImmediate(resolve));
    process.off("unhandledRejection", keep);
    expect(unhandled).toEqual([]);
  });

  it("leaves a click alone that the page's own handler already took", () => {
    const page = openPage('<a href="https://example.org/" target="_blank">x</a>');
    page.window.document.addEventListener("click", (event) => event.preventDefault());
    click(page.window, page.window.document.querySelector("a"));
    expect(page.calls).toEqual([]);
  });

  it("finds the link inside an open shadow tree", () => {
    const page = openPage("<div></div>");
    const shadow = page.window.document.querySelector("div").attachShadow({ mode: "open" });
    shadow.innerHTML = '<a href="mailto:someone@example.org" target="_blank"><span>x</span></a>';
    expect(click(page.window, shadow.querySelector("span"))).toBe(true);
    expect(page.calls).toEqual(opened("mailto:someone@example.org"));
  });

  it("stops at an address that does not parse, before preventing anything", () => {
    const page = openPage('<a href="http://[bad" target="_blank">x</a>');
    expect(click(page.window, page.window.document.querySelector("a"))).toBe(false);
    expect(page.calls).toEqual([]);
    expect(page.errors().map((error) => error.detail?.name)).toEqual(["TypeError"]);
  });

  it("defines no global names", () => {
    const { window } = new JSDOM("", { runScripts: "outside-only" });
    const before = Object.getOwnPropertyNames(window);
    window.eval(source);
    expect(Object.getOwnPropertyNames(window)).toEqual(before);
  });
});
