// Encoding and decoding of the page's sounds: mono Ogg Vorbis at 22050 Hz.
import { basename } from "node:path";
import { run } from "./processes.mjs";
import { hashText } from "./seeded.mjs";

export const SAMPLE_RATE = 22050;

// oggenc picks a random stream serial unless given one; a serial from the name keeps runs identical.
export function encodeOgg(wavPath, oggPath) {
  const serial = hashText(basename(oggPath)) & 0x7fffffff;
  return run("oggenc", ["-Q", "-q", "3", "--serial", String(serial), "-o", oggPath, wavPath]);
}

export async function decodeSamples(path) {
  const raw = await run(
    "sox",
    [path, "-t", "raw", "-e", "signed-integer", "-b", "16", "-c", "1", "-r", String(SAMPLE_RATE), "-"],
    { binary: true },
  );
  return new Int16Array(raw.buffer, raw.byteOffset, raw.length / 2);
}

export async function sampleCount(path) {
  return Number((await run("sox", ["--i", "-s", path])).trim());
}

// The sox output arguments for mono 16-bit WAV at the page's rate.
export function soxWavOutput(path) {
  return ["-r", String(SAMPLE_RATE), "-c", "1", "-b", "16", path];
}
