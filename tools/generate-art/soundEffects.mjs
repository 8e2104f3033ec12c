// The sound effects, synthesised with sox: short, mono, each with its own character.
import { join } from "node:path";
import { encodeOgg, soxWavOutput } from "./audio.mjs";
import { inParallel, run } from "./processes.mjs";

// name -> sox synth and effect chain
const RECIPES = {
  ballgag: ["synth", "0.45", "sine", "620-180", "tremolo", "16", "60", "fade", "q", "0.005", "0.45", "0.2"],
  click: ["synth", "0.06", "square", "1900", "lowpass", "5000", "fade", "q", "0.002", "0.06", "0.05"],
  gamute1: [
    "synth",
    "0.5",
    "whitenoise",
    "band",
    "2600",
    "1400",
    "tremolo",
    "38",
    "80",
    "fade",
    "q",
    "0.01",
    "0.5",
    "0.2",
  ],
  gamute2: [
    "synth",
    "0.9",
    "brownnoise",
    "highpass",
    "700",
    "tremolo",
    "24",
    "90",
    "fade",
    "q",
    "0.04",
    "0.9",
    "0.3",
  ],
  head: ["synth", "0.3", "sine", "150-70", "fade", "q", "0.003", "0.3", "0.22"],
  kamase: [
    "synth",
    "0.5",
    "pinknoise",
    "band",
    "1300",
    "900",
    "tremolo",
    "9",
    "70",
    "fade",
    "h",
    "0.05",
    "0.5",
    "0.25",
  ],
  kinuzure: [
    "synth",
    "1.4",
    "pinknoise",
    "lowpass",
    "1800",
    "tremolo",
    "2.5",
    "60",
    "fade",
    "h",
    "0.3",
    "1.4",
    "0.5",
  ],
  kinuzure2: [
    "synth",
    "1.8",
    "pinknoise",
    "band",
    "900",
    "700",
    "tremolo",
    "1.6",
    "70",
    "fade",
    "h",
    "0.4",
    "1.8",
    "0.6",
  ],
  mune: ["synth", "0.7", "sine", "95-55", "tremolo", "3", "100", "fade", "q", "0.01", "0.7", "0.2"],
  nawa: [
    "synth",
    "0.8",
    "sawtooth",
    "160",
    "tremolo",
    "14",
    "85",
    "band",
    "700",
    "500",
    "fade",
    "q",
    "0.05",
    "0.8",
    "0.3",
  ],
  skirt: ["synth", "0.45", "whitenoise", "highpass", "3000", "fade", "h", "0.15", "0.45", "0.25"],
};

export async function writeSoundEffects(seDir, workDir) {
  await inParallel(
    Object.entries(RECIPES).map(([name, recipe]) => async () => {
      const wav = join(workDir, `${name}.wav`);
      // -R: fixed seeds for the noise generators and dither, so every run writes the same samples.
      await run("sox", ["-R", "-n", ...soxWavOutput(wav), ...recipe, "norm", "-3"]);
      await encodeOgg(wav, join(seDir, `${name}.ogg`));
    }),
  );
}
