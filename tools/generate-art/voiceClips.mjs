// The voice clips, spoken with espeak-ng and fitted to the table's length range, and the voice
// table with the timing measured from the finished clips.
import { writeFile } from "node:fs/promises";
import { join } from "node:path";
import { decodeSamples, encodeOgg, SAMPLE_RATE, sampleCount, soxWavOutput } from "./audio.mjs";
import { clipTiming } from "./clipTiming.mjs";
import { inParallel, run } from "./processes.mjs";
import { spareLines, voiceLines } from "./voiceLines.mjs";

// Clips are stretched or padded into this range (seconds); the table promises 1.188 to 2.501.
const SHORTEST = 1.25;
const LONGEST = 2.45;

const oggName = (wavName) => wavName.replace(".wav", ".ogg");

// Each speaker (the digit after the letter) gets its own pitch.
function speechArgs(file, text, wavPath) {
  const speaker = Number(file[1]);
  return ["-v", "ja+f3", "-s", "160", "-p", String(38 + speaker * 12), "-w", wavPath, text];
}

function fittingEffects(file, seconds) {
  const effects = file.startsWith("h") ? ["lowpass", "700", "tremolo", "5", "30"] : [];
  if (seconds > LONGEST) effects.push("tempo", "-s", (seconds / LONGEST).toFixed(4));
  if (seconds < SHORTEST) effects.push("pad", "0", (SHORTEST - seconds).toFixed(4));
  return effects;
}

async function makeClip(file, text, voiceDir, workDir) {
  const spoken = join(workDir, `spoken-${file}`);
  const fitted = join(workDir, `fitted-${file}`);
  await run("espeak-ng", speechArgs(file, text, spoken));
  const seconds = (await sampleCount(spoken)) / SAMPLE_RATE;
  // -R: a fixed dither seed, so every run writes the same samples.
  await run("sox", ["-R", spoken, ...soxWavOutput(fitted), ...fittingEffects(file, seconds), "norm", "-2"]);
  const ogg = join(voiceDir, oggName(file));
  await encodeOgg(fitted, ogg);
  const timing = clipTiming(await decodeSamples(ogg), SAMPLE_RATE);
  if (timing.len < 1.188 || timing.len > 2.501) throw new Error(`${file} lasts ${timing.len} s`);
  return timing;
}

function voiceListModule(rows) {
  const lines = rows.map(
    ([file, text, { len, peaks }]) =>
      `  [${JSON.stringify(file)}, ${JSON.stringify(text)}, { len: ${len}, peaks: [${peaks.join(", ")}] }],`,
  );
  return [
    "// Written by tools/generate-art/generate.mjs from the generated clips; change the lines there.",
    "// Rows: clip file, spoken line, timing ({ len } in seconds, peaks as time, level pairs).",
    "export const voiceList = [",
    ...lines,
    "];",
    "",
  ].join("\n");
}

export async function writeVoices(voiceDir, workDir, voiceListPath) {
  const firstLines = new Map();
  for (const [file, text] of [...voiceLines, ...spareLines])
    if (!firstLines.has(file)) firstLines.set(file, text);
  const timings = new Map();
  await inParallel(
    [...firstLines].map(
      ([file, text]) =>
        async () =>
          timings.set(file, await makeClip(file, text, voiceDir, workDir)),
    ),
  );
  const rows = voiceLines.map(([file, text]) => [file, text, timings.get(file)]);
  await writeFile(voiceListPath, voiceListModule(rows));
}
