// Median with min and max, the one summary every figure gets.
export function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  const median = sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
  return { median, min: sorted[0], max: sorted.at(-1), runs: sorted.length };
}

// Ratios of runs taken side by side: run i of one program against run i of its baseline.
export function pairedRatios(values, baseline) {
  return values.map((value, i) => value / baseline[i]);
}
