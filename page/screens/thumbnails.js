import { catalog } from "../catalog/catalogTables.js";

// Made as the page's module runs, ahead of the load event that builds the panels, so each file is
// fetched and decoded before the selection screen's first frame. The panels take these very elements:
// another element of the same file would fetch it again.
const thumbnails = new Map(
  Object.keys(catalog).map((key) => {
    const image = new Image();
    image.src = `./thumb/${key}.png`;
    // A file that doesn't decode shows as it always did, broken in its panel.
    image.decode().catch(() => {});
    return [key, image];
  }),
);

export function thumbnail(key) {
  return thumbnails.get(key);
}
