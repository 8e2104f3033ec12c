// Writes every picture, sound and icon file of the viewer from the catalog tables:
//   node tools/generate-art/generate.mjs
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { catalog } from "../../page/catalog/catalogTables.js";
import { writeClickEffects } from "./clickEffects.mjs";
import { writeIcons } from "./icons.mjs";
import { writePictures } from "./pictures.mjs";
import { writeSoundEffects } from "./soundEffects.mjs";
import { writeVoices } from "./voiceClips.mjs";

const root = fileURLToPath(new URL("../../", import.meta.url));
const at = (path) => join(root, path);

// These folders hold generated files only; emptying them first leaves no file of a removed row behind.
const GENERATED_FOLDERS = [
  "sample/png",
  "sample/viewerData",
  "public/thumb",
  "public/image",
  "public/sound/se",
  "public/sound/voice",
];

async function generate() {
  for (const folder of GENERATED_FOLDERS) {
    await rm(at(folder), { recursive: true, force: true });
    await mkdir(at(folder), { recursive: true });
  }
  const workDir = await mkdtemp(join(tmpdir(), "generate-art-"));
  try {
    await writePictures(catalog, at("sample"), at("public/thumb"));
    await writeClickEffects(at("public/image"));
    await writeSoundEffects(at("public/sound/se"), workDir);
    await writeVoices(at("public/sound/voice"), workDir, at("page/sound/voiceList.js"));
    await writeIcons(at("icons"), workDir);
  } finally {
    await rm(workDir, { recursive: true, force: true });
  }
}

generate().catch((error) => {
  console.error(`generate-art: ${error.message}`);
  process.exit(1);
});
