// Which picture files an entry can ask for: its base names and its layer names.

export function defaultBaseName(entry) {
  return (entry.base ?? entry.changeList[0]).replaceAll("/", "_");
}

// The default base first, then every base that a `baseChange` code can switch to.
export function baseNames(entry) {
  return unique([defaultBaseName(entry), ...Object.values(entry.baseChange ?? {})]);
}

// Every code, pre-layer and combined layer, in that order. A layer equal to a base name is never
// drawn, but it is kept: a file too many costs little, a missing one breaks the composition.
export function layerNames(entry) {
  const codes = entry.sabun ? entry.sabun.split("/") : [];
  const preLayers = Object.values(entry.preList ?? {}).filter((name) => name !== "");
  const combined = entry.multiList.map((pair) => pair.replaceAll("/", "_"));
  return unique([...codes, ...preLayers, ...combined]);
}

export function baseImagePath(key, baseName) {
  return baseName ? `png/${key}_${baseName}.png` : `png/${key}.png`;
}

export function layerImagePath(key, layerName) {
  return `viewerData/${key}_${layerName}.png`;
}

function unique(names) {
  return [...new Set(names)];
}
