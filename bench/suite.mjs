// Runs every measurement side by side with its baseline, prints the table, and writes RESULTS.md and
// the plot into BENCH_BUILD_DIR; bench/RESULTS.md changes only when someone copies them there.
//
//   node bench/suite.mjs BENCH_BUILD_DIR [RUNS]
//
// With VIEWER_BEFORE_DIR naming the resource directory of another build (an earlier commit's, say), its
// viewer starts in turn with this one and the start-up rows compare the two.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

import { startServer, viewerRoots } from "../tools/launch/pageServer.mjs";
import { startXvfb } from "../tools/launch/xserver.mjs";
import { measureAssetServing } from "./lib/assetServing.mjs";
import { measureChromiumComposition, measureShellComposition } from "./lib/composition.mjs";
import { machineLines } from "./lib/machine.mjs";
import { chromium, doubleScale, floorWindow, viewer, webkitEnvironments } from "./lib/programs.mjs";
import { markdownTable, plotRatios, printTable } from "./lib/report.mjs";
import { measureLaunch } from "./lib/launch.mjs";
import { pairedRatios, summary } from "./lib/stats.mjs";

const here = fileURLToPath(new URL(".", import.meta.url));
const repo = join(here, "..");
const [benchBuild, runsText = "3"] = process.argv.slice(2);
const runs = Number(runsText);
const appDir = process.env.VIEWER_APP_DIR;
const viewerBeforeDir = process.env.VIEWER_BEFORE_DIR;

// A round 0 comes first and is discarded, except for the composition, which warms up inside each launch.
const assetTurns = { discardFirst: true };
const launchTurns = { discardFirst: true };
const compositionTurns = { discardFirst: false };
const rounds = ({ discardFirst }) =>
  Array.from({ length: runs + 1 }, (_, round) => round).slice(discardFirst ? 0 : 1);

const runLabel = (round) => `run ${round}${round === 0 ? " (discarded)" : ""}`;

// "step N of M" on the terminal before each run of a program (M is counted below, before the first).
let stepsDone = 0;
const announce = (step) => console.error(`step ${++stepsDone} of ${stepsTotal}: ${step} …`);

function assetRows() {
  const results = measureAssetServing(
    join(benchBuild, "asset_serving"),
    appDir,
    [join(repo, "dist"), join(repo, "public")],
    rounds(assetTurns),
    (round) => announce(`asset serving, ${runLabel(round)}`),
  );
  return results.map(({ figure, ours, floor }) => {
    const requests = summary(ours.map((o) => o.requestsPerSecond));
    const megabytes = summary(ours.map((o) => o.bytesPerSecond / 1e6));
    return {
      figure,
      program: "ours",
      text: `${requests.median.toFixed(0)} requests/s, ${megabytes.median.toFixed(0)} MB/s (min ${megabytes.min.toFixed(0)}, max ${megabytes.max.toFixed(0)})`,
      baseline: "cat",
      ratio: summary(
        pairedRatios(
          floor.map((f) => f.bytesPerSecond),
          ours.map((o) => o.bytesPerSecond),
        ),
      ),
    };
  });
}

// Every program once per round, in turn, so run i of each shares the machine's state with run i of the
// others; with discardFirst a round 0 comes first and is dropped. A step that fails or runs out of
// time says which one it was.
async function takeTurns(label, programs, turns, measure) {
  const samples = Object.fromEntries(Object.keys(programs).map((name) => [name, []]));
  for (const round of rounds(turns)) {
    for (const [name, program] of Object.entries(programs)) {
      const step = `${label}: ${name}, ${runLabel(round)}`;
      announce(step);
      const sample = await measure(name, program, round).catch((error) => {
        throw new Error(`${step}: ${error.message}`);
      });
      if (round > 0) samples[name].push(sample);
    }
  }
  return samples;
}

// A figure of `program` against `baseline`, run i paired with run i.
function pairedRow(samples, { figure, unit, field, program, baseline, target, toUnit = (v) => v }) {
  const values = (name) => samples[name].map((sample) => sample[field]);
  return {
    figure,
    program,
    unit,
    value: summary(values(program).map(toUnit)),
    baseline,
    ratio: summary(pairedRatios(values(program), values(baseline))),
    target,
  };
}

// Start-up and memory of whole launches on one X server; the discarded round takes each program's
// final picture as its reference.
async function launches(label, screen, programsOn, { entries }) {
  const xvfb = await startXvfb(screen);
  const server = await startServer();
  const references = mkdtempSync(join(tmpdir(), "bench-reference-"));
  try {
    return await takeTurns(label, programsOn(xvfb.display, server.url), launchTurns, (name, make, round) => {
      const reference = join(references, `${name.replace(/\W+/g, "_")}.raw`);
      const watch = join(benchBuild, "paint_watch");
      return measureLaunch(xvfb.display, watch, reference, make(), { entries, isReference: round === 0 });
    });
  } finally {
    await server.stop();
    xvfb.stop();
    rmSync(references, { recursive: true, force: true });
  }
}

const floorExecutable = () => join(benchBuild, "floor_window");

// Per environment: the viewer and its floor; Chromium once.
function launchPrograms(scale) {
  const environments = Object.entries(webkitEnvironments).map(([name, environment]) => [
    name,
    scale === 2 ? { ...environment, ...doubleScale } : environment,
  ]);
  return (display, url) => ({
    ...Object.fromEntries(
      environments.flatMap(([name, environment]) => [
        [`viewer (${name})`, () => viewer(display, environment)],
        [`floor (${name})`, () => floorWindow(floorExecutable(), display, environment)],
        ...(viewerBeforeDir
          ? [[`viewer before (${name})`, () => viewer(display, environment, viewerBeforeDir)]]
          : []),
      ]),
    ),
    chromium: () => chromium(url, display, scale),
  });
}

function startupRows(samples, scaleLabel) {
  const row = (figure, field, program, baseline, target, unit = "ms") =>
    pairedRow(samples, { figure: `${figure}${scaleLabel}`, unit, field, program, baseline, target });
  return Object.keys(webkitEnvironments).flatMap((name) => [
    row("start-up to the complete selection screen", "startupMs", `viewer (${name})`, `floor (${name})`, 1.6),
    row("start-up to the complete selection screen", "startupMs", `viewer (${name})`, "chromium", 1),
    ...(viewerBeforeDir
      ? [
          row(
            "start-up to the complete selection screen",
            "startupMs",
            `viewer (${name})`,
            `viewer before (${name})`,
            1,
          ),
        ]
      : []),
    row("start-up to the first non-blank frame", "nonblankMs", `viewer (${name})`, `floor (${name})`),
    // How many pictures the watcher took between the mapping and the complete screen were mostly
    // black: a count to read, not a ratio (the floor's is often 0).
    {
      figure: `mostly black pictures before the complete screen${scaleLabel}`,
      program: `viewer (${name})`,
      unit: "pictures",
      value: summary(samples[`viewer (${name})`].map((sample) => sample.darkPictures)),
      baseline: "",
    },
  ]);
}

async function launchRows() {
  const samples = await launches("launch", "1920x1080x24", launchPrograms(1), { entries: true });
  const memory = (figure, field, program, baseline, target) =>
    pairedRow(samples, { figure, unit: "MB", field, program, baseline, target, toUnit: (kb) => kb / 1024 });
  return [
    ...startupRows(samples, ""),
    pairedRow(samples, {
      figure: "start-up to the complete page",
      unit: "ms",
      field: "startupMs",
      program: "chromium",
      baseline: "floor (default)",
    }),
    ...Object.keys(webkitEnvironments).flatMap((name) => [
      memory("peak PSS, 5 entries", "peakPssKb", `viewer (${name})`, `floor (${name})`, 2),
      memory("PSS 20 s after 5 entries", "idlePssKb", `viewer (${name})`, `floor (${name})`, 1.5),
    ]),
    memory("peak PSS, 5 entries", "peakPssKb", "chromium", "floor (default)"),
    memory("PSS 20 s after 5 entries", "idlePssKb", "chromium", "floor (default)"),
  ];
}

// The screen holds the doubled window whole, so every pixel of it can be read.
async function doubleScaleRows() {
  const samples = await launches("launch at scale 2", "3840x2160x24", launchPrograms(2), { entries: false });
  return startupRows(samples, ", scale 2");
}

function compositionPrograms(display, url) {
  const appDir = join(benchBuild, "composition-app");
  return {
    "viewer (default)": () => measureShellComposition(appDir, display, webkitEnvironments.default),
    "viewer (software)": () => measureShellComposition(appDir, display, webkitEnvironments.software),
    chromium: () => measureChromiumComposition(url, display),
  };
}

async function compositionRows() {
  const xvfb = await startXvfb();
  const [, , sample] = viewerRoots;
  const server = await startServer([join(benchBuild, "composition-page"), join(repo, "public"), sample]);
  let samples;
  try {
    samples = await takeTurns(
      "composition",
      compositionPrograms(xvfb.display, server.url),
      compositionTurns,
      (name, measure) => measure(),
    );
  } finally {
    await server.stop();
    xvfb.stop();
  }
  const rows = (part, figure, target) =>
    Object.entries(samples).map(([program, launches]) => ({
      figure: `${figure} (${launches[0][part].key}), ${launches[0][part].files} files`,
      program,
      unit: "ms",
      value: summary(launches.map((launch) => launch[part].ms)),
      baseline: "decode floor",
      ratio: summary(
        pairedRatios(
          launches.map((launch) => launch[part].ms),
          launches.map((launch) => launch[part].floorMs),
        ),
      ),
      target,
    }));
  return [...rows("opening", "opening the largest entry", 1.3), ...rows("press", "variant switch", 1.2)];
}

// The programs are only named here, not started, to count the steps.
const turnsOf = (programs, turns) => Object.keys(programs).length * rounds(turns).length;
const stepsTotal =
  rounds(assetTurns).length +
  turnsOf(compositionPrograms(), compositionTurns) +
  turnsOf(launchPrograms(1)(), launchTurns) +
  turnsOf(launchPrograms(2)(), launchTurns);

const rows = [
  ...assetRows(),
  ...(await compositionRows()),
  ...(await launchRows()),
  ...(await doubleScaleRows()),
];
printTable(rows);
// The figures are written before the plot is drawn, so a failing plot costs the picture alone.
const notes = readFileSync(join(here, "notes.md"), "utf8");
writeFileSync(
  join(benchBuild, "RESULTS.md"),
  `# Benchmark results

Produced by \`make bench\` (\`bench/run\`). Each figure is measured ${runs} times side by side with its baseline,
programs interleaved run by run after one discarded run each (composition: warm-up presses inside each
launch, its floor in the same launch); ratios pair run *i* of a program with run *i* of its baseline and are
quoted as median (min–max). A ratio above 1 is slower or larger than the baseline.

## Machine

${machineLines()}

## Figures

${markdownTable(rows)}

![ratios](ratios.png)

${notes}`,
);
plotRatios(rows, join(benchBuild, "ratios.dat"), join(benchBuild, "ratios.png"));
console.error(`wrote ${join(benchBuild, "RESULTS.md")} and ${join(benchBuild, "ratios.png")}`);
