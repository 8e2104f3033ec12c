// Which files one selection of an entry is drawn from, and in which order.

function own(map, name) {
  return map !== undefined && Object.hasOwn(map, name) ? map[name] : undefined;
}

export function baseName(entry, sel) {
  let name = entry.base.replaceAll("/", "_");
  for (const [code, changed] of Object.entries(entry.baseChange ?? {})) {
    if (sel[code]) name = changed;
  }
  return name;
}

function insertAt(list, index, name) {
  list.splice(index, 0, name);
}

// Top first; a combined layer attaches above the first of its parts in the entry's code order.
function layerList(entry, sel) {
  const codes = Object.keys(sel);
  const list = codes.filter((code) => sel[code]);
  for (const code of list.slice()) {
    const pre = own(entry.preList, code);
    if (pre !== undefined) insertAt(list, list.indexOf(code) + 1, pre);
  }
  for (const combination of entry.multiList) {
    const parts = combination.split("/");
    if (!parts.every((part) => list.includes(part))) continue;
    const anchor = codes.find((code) => parts.includes(code));
    if (anchor !== undefined) insertAt(list, list.indexOf(anchor), parts.join("_"));
  }
  const bottom = own(entry.preList, "base");
  if (bottom) list.push(bottom);
  return list;
}

// Layer names bottom first; the base image already shows the layer named like the base.
export function drawOrder(entry, sel) {
  const base = baseName(entry, sel);
  return layerList(entry, sel)
    .reverse()
    .filter((name) => name !== "" && name !== base);
}

export function imagePaths(key, entry, sel) {
  const base = baseName(entry, sel);
  return {
    base: base === "" ? `./png/${key}.png` : `./png/${key}_${base}.png`,
    layers: drawOrder(entry, sel).map((name) => `./viewerData/${key}_${name}.png`),
  };
}
