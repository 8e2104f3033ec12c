// The table of figures, as printed, as bench/RESULTS.md and as the plot of the ratios.
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";

const fixed = (value, digits) => value.toFixed(digits);
const range = ({ median, min, max }, digits) =>
  `${fixed(median, digits)} (${fixed(min, digits)}–${fixed(max, digits)})`;

function verdict(row) {
  if (row.target === undefined) return "";
  return row.ratio.median <= row.target ? `≤ ${row.target}: met` : `≤ ${row.target}: MISSED`;
}

export function tableLines(rows) {
  const header = [
    "figure",
    "program",
    "value: median (min–max)",
    "baseline",
    "ratio: median (min–max)",
    "target",
  ];
  const cells = rows.map((row) => [
    row.figure,
    row.program,
    row.text ?? `${range(row.value, 0)} ${row.unit}`,
    row.baseline,
    row.ratio ? range(row.ratio, 2) : "",
    verdict(row),
  ]);
  return { header, cells };
}

export function printTable(rows) {
  const { header, cells } = tableLines(rows);
  const widths = header.map((_, i) => Math.max(...[header, ...cells].map((line) => line[i].length)));
  const line = (values) => values.map((value, i) => value.padEnd(widths[i])).join("  ");
  console.log(line(header));
  console.log(widths.map((w) => "-".repeat(w)).join("  "));
  for (const values of cells) console.log(line(values));
}

export function markdownTable(rows) {
  const { header, cells } = tableLines(rows);
  return [header, header.map(() => "---"), ...cells].map((values) => `| ${values.join(" | ")} |`).join("\n");
}

// One bar per ratio with its min–max as an error bar, and the line of parity.
export function plotRatios(rows, dataFile, pngFile) {
  const data = rows
    .filter((row) => row.ratio)
    .map(
      (row, i) =>
        `${i} ${row.ratio.median} ${row.ratio.min} ${row.ratio.max} "${row.figure}: ${row.program} / ${row.baseline}"`,
    )
    .join("\n");
  writeFileSync(dataFile, `${data}\n`);
  const script = [
    "set terminal pngcairo size 1400,700 font 'sans,9'",
    `set output '${pngFile}'`,
    "set title 'Ratios against their baselines: median with min and max (1 = as fast or as small as the baseline)'",
    "set style fill solid 0.6",
    "set boxwidth 0.6",
    "set logscale y 2",
    "set ylabel 'ratio (log scale)'",
    "set xtics rotate by 35 right",
    "set bmargin 16",
    "set lmargin 22",
    "set grid ytics",
    "unset key",
    `plot '${dataFile}' using 1:2:xtic(5) with boxes lc rgb '#6a8fbf', ` +
      `'' using 1:2:3:4 with yerrorbars lc rgb 'black' pt 0, 1 with lines lc rgb '#b03030' dt 2`,
  ].join("\n");
  execFileSync("gnuplot", [], { input: script });
}
