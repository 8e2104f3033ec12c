import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { exportFileName, exportMethods } from "../../page/catalog/exportName.js";
import { releaseCanvases } from "../../page/catalog/composition.js";

vi.mock("../../page/catalog/catalogTables.js", () => import("./fixtureCatalog.js"));

function selection(codes, on) {
  const onCodes = on.split("/");
  return Object.fromEntries(codes.split("/").map((code) => [code, onCodes.includes(code)]));
}

const pCodes = "p1/p2/p3/nd/tj/bg";
const entryCodes = { r20240812: pCodes, r20240605: "mg/mk/bg/tbg/km/hk/ps" };

describe("export file name", () => {
  it.each([
    ["r20240812", "", "r20240812.png"],
    ["r20240812", "p1", "r20240812p1.png"],
    ["r20240812", "p2/tj", "r20240812p2__tj.png"],
    ["r20240812", "bg/nd", "r20240812_bg_nd.png"],
    ["r20240812", "p3/nd/bg", "r20240812p3_bg_nd.png"],
    ["r20240812", "bg", "r20240812_bg.png"],
    ["r20240812", "p2/p1", "r20240812p1p2.png"],
    ["r20240605", "km/mk", "r20240605_km_mk.png"],
    ["r20240605", "km/ps/mg", "r20240605mg_km_ps.png"],
    ["r20240605", "mg/mk/ps", "r20240605mg__mk_ps.png"],
  ])("%s with %j on is %s", (key, on, name) => {
    expect(exportFileName(key, selection(entryCodes[key], on))).toBe(name);
  });
});

describe("saveImage", () => {
  const app = { ...exportMethods, key: "r20240812" };
  const sel = selection(pCodes, "p1");
  let writes;

  function showPicture() {
    const area = document.querySelector(".imageLayer");
    area.replaceChildren(document.createElement("canvas"));
  }

  function offerPicker({ write = async () => {}, pick } = {}) {
    const picker = vi.fn(pick ?? (async () => ({ createWritable: async () => stream })));
    const stream = {
      write: vi.fn(async (data) => {
        await write(data);
        writes.push(data);
      }),
      close: vi.fn(async () => writes.push("closed")),
    };
    vi.stubGlobal("showSaveFilePicker", picker);
    return picker;
  }

  beforeEach(() => {
    writes = [];
    document.body.innerHTML = '<div class="imageLayer"></div>';
    vi.spyOn(HTMLCanvasElement.prototype, "toBlob").mockImplementation(function (done, type) {
      done(new Blob(["png"], { type }));
    });
    vi.stubGlobal("alert", vi.fn());
  });

  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it("writes the picture as PNG to the file the picker gives", async () => {
    showPicture();
    const picker = offerPicker();
    await app.saveImage(sel);
    expect(picker).toHaveBeenCalledWith({
      suggestedName: "r20240812p1.png",
      types: [{ description: "PNG Image", accept: { "image/png": [".png"] } }],
    });
    expect(writes.map((data) => data.type ?? data)).toEqual(["image/png", "closed"]);
    expect(alert).not.toHaveBeenCalled();
  });

  it("writes the picture shown when saving, though a newer one replaced it while the picker was open", async () => {
    const shown = Object.assign(document.createElement("canvas"), { width: 640, height: 480 });
    document.querySelector(".imageLayer").append(shown);
    // Encoding takes the canvas's pixels as they are at the call.
    HTMLCanvasElement.prototype.toBlob.mockImplementation(function (done, type) {
      done(Object.assign(new Blob(["png"], { type }), { picture: [this.width, this.height] }));
    });
    const writable = { write: async (data) => writes.push(data.picture), close: async () => {} };
    offerPicker({
      pick: async () => {
        const area = document.querySelector(".imageLayer");
        releaseCanvases(area);
        area.replaceChildren(document.createElement("canvas"));
        return { createWritable: async () => writable };
      },
    });
    await app.saveImage(sel);
    expect(writes).toEqual([[640, 480]]);
    expect(alert).not.toHaveBeenCalled();
  });

  it("ends silently when the picker is cancelled", async () => {
    showPicture();
    const cancelled = new DOMException("The user aborted a request.", "AbortError");
    offerPicker({ pick: async () => Promise.reject(cancelled) });
    await expect(app.saveImage(sel)).rejects.toBe(cancelled);
    expect(writes).toEqual([]);
    expect(alert).not.toHaveBeenCalled();
  });

  it.each([
    ["a failed write", true, async () => Promise.reject(new Error("disk full")), "Error: disk full"],
    ["no picture", false, async () => {}, "Error: no picture to save"],
  ])("reports %s and does not fail", async (_, picture, write, reported) => {
    if (picture) showPicture();
    offerPicker({ write });
    await app.saveImage(sel);
    expect(alert).toHaveBeenCalledTimes(1);
    expect(alert).toHaveBeenCalledWith("画像の保存に失敗しました\n" + reported);
    expect(writes).not.toContain("closed");
  });

  it.each([
    ["where there is no picker", false, undefined],
    ["where the caller declines the picker", true, { picker: false }],
  ])(
    "hands the picture over as a download %s and revokes its URL a second later",
    async (_, hasPicker, options) => {
      vi.useFakeTimers();
      showPicture();
      const picker = vi.fn();
      vi.stubGlobal("showSaveFilePicker", hasPicker ? picker : undefined);
      URL.createObjectURL = vi.fn(() => "blob:picture");
      URL.revokeObjectURL = vi.fn();
      const clicked = [];
      vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function () {
        clicked.push([this.href, this.download, this.isConnected]);
      });
      await app.saveImage(sel, options);
      expect(picker).not.toHaveBeenCalled();
      expect(clicked).toEqual([["blob:picture", "r20240812p1.png", false]]);
      expect(URL.createObjectURL.mock.calls[0][0].type).toBe("image/png");
      vi.advanceTimersByTime(999);
      expect(URL.revokeObjectURL).not.toHaveBeenCalled();
      vi.advanceTimersByTime(1);
      expect(URL.revokeObjectURL).toHaveBeenCalledWith("blob:picture");
    },
  );

  it("fails without a message on the download path when there is no picture", async () => {
    vi.stubGlobal("showSaveFilePicker", undefined);
    const click = vi.spyOn(HTMLAnchorElement.prototype, "click");
    await expect(app.saveImage(sel)).rejects.toThrow();
    expect(click).not.toHaveBeenCalled();
    expect(alert).not.toHaveBeenCalled();
  });
});
