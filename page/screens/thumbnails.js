import { catalog } from "../catalog/catalogTables.js";

const thumbnailSource = (key) => `./thumb/${key}.png`;

// Asked for as the page's module runs, so the files are in before the selection screen's first frame.
// A preload, unlike an image, doesn't hold back the load event that starts the viewer: a slow or missing
// file keeps only its own panel waiting.
for (const key of Object.keys(catalog)) {
  const link = document.createElement("link");
  link.rel = "preload";
  link.as = "image";
  link.href = thumbnailSource(key);
  document.head.append(link);
}

let thumbnails = null;

// Makes the panels' images once, as start-up begins: each takes up its file's preload before the engine
// could let it go, and is decoded as soon as the file is in. The panels take these very elements.
export function requestThumbnails() {
  thumbnails ??= new Map(
    Object.keys(catalog).map((key) => {
      const image = new Image();
      image.src = thumbnailSource(key);
      // A file that doesn't decode shows as it always did, broken in its panel.
      image.decode().catch(() => {});
      return [key, image];
    }),
  );
}

export function thumbnail(key) {
  requestThumbnails();
  return thumbnails.get(key);
}
