// The timing record of a voice clip, measured from its samples: its length and its loudest moments.
const FRAME_SECONDS = 0.02;
const MIN_PEAK_GAP_SECONDS = 0.15;
const MIN_PEAKS = 2;
const MAX_PEAKS = 7;
// Maxima below this share of the loudest frame are breath and room, not syllables.
const MIN_PEAK_SHARE = 0.25;

const round = (value) => Math.round(value * 1000) / 1000;

// Peak level of each 20 ms frame, 0 to 1.
function envelope(samples, rate) {
  const frame = Math.round(rate * FRAME_SECONDS);
  const levels = [];
  for (let start = 0; start < samples.length; start += frame) {
    let peak = 0;
    for (let i = start; i < Math.min(start + frame, samples.length); i++)
      peak = Math.max(peak, Math.abs(samples[i]));
    levels.push(peak / 32768);
  }
  return levels;
}

// { len, peaks }: peaks is a flat list of time, level pairs in time order: the strongest local
// maxima, at least 150 ms apart.
export function clipTiming(samples, rate) {
  const levels = envelope(samples, rate);
  const gap = Math.round(MIN_PEAK_GAP_SECONDS / FRAME_SECONDS);
  const floor = Math.max(...levels) * MIN_PEAK_SHARE;
  const candidates = levels
    .map((level, frame) => ({ frame, level }))
    .filter(
      ({ frame, level }) =>
        level > floor &&
        levels.slice(Math.max(0, frame - gap), frame + gap + 1).every((other) => other <= level),
    )
    .sort((a, b) => b.level - a.level || a.frame - b.frame);
  const chosen = [];
  for (const candidate of candidates) {
    if (chosen.length === MAX_PEAKS) break;
    if (chosen.every(({ frame }) => Math.abs(frame - candidate.frame) > gap)) chosen.push(candidate);
  }
  if (chosen.length < MIN_PEAKS) throw new Error(`only ${chosen.length} peak(s) in a clip`);
  const peaks = chosen
    .sort((a, b) => a.frame - b.frame)
    .flatMap(({ frame, level }) => [round((frame + 0.5) * FRAME_SECONDS), round(level)]);
  return { len: round(samples.length / rate), peaks };
}
