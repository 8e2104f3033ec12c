// Runs every measurement side by side with its baseline, prints the table, writes RESULTS.md and the plot.
//
//   node bench/suite.mjs BENCH_BUILD_DIR [RUNS]
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { cpus, tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

import { startServer, viewerRoots } from "../tests/browser/harness.mjs";
import { measureAssetServing } from "./lib/assetServing.mjs";
import { measureChromiumComposition, measureShellComposition } from "./lib/composition.mjs";
import { chromium, floorWindow, viewer, webkitEnvironments } from "./lib/programs.mjs";
import { markdownTable, plotRatios, printTable } from "./lib/report.mjs";
import { measureLaunch } from "./lib/launch.mjs";
import { pairedRatios, summary } from "./lib/stats.mjs";
import { startXvfb } from "./lib/xserver.mjs";

const here = fileURLToPath(new URL(".", import.meta.url));
const repo = join(here, "..");
const [benchBuild, runsText = "3"] = process.argv.slice(2);
const runs = Number(runsText);
const appDir = process.env.VIEWER_APP_DIR;

function assetRows() {
  console.error("asset serving …");
  const results = measureAssetServing(
    join(benchBuild, "asset_serving"),
    appDir,
    [join(repo, "dist"), join(repo, "public")],
    runs,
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
// others; with discardFirst a round 0 comes first and is dropped.
async function takeTurns(label, programs, { discardFirst }, measure) {
  const samples = Object.fromEntries(Object.keys(programs).map((name) => [name, []]));
  for (let round = discardFirst ? 0 : 1; round <= runs; ++round) {
    for (const [name, program] of Object.entries(programs)) {
      console.error(`${label}: ${name}, run ${round}${round === 0 ? " (discarded)" : ""} …`);
      const sample = await measure(name, program);
      if (round > 0) samples[name].push(sample);
    }
  }
  return samples;
}

async function launchRows() {
  const xvfb = await startXvfb();
  const server = await startServer();
  const references = mkdtempSync(join(tmpdir(), "bench-reference-"));
  const floorExecutable = join(benchBuild, "floor_window");
  const programs = {
    "viewer (default)": () => viewer(xvfb.display, webkitEnvironments.default),
    "floor (default)": () => floorWindow(floorExecutable, xvfb.display, webkitEnvironments.default),
    "viewer (software)": () => viewer(xvfb.display, webkitEnvironments.software),
    "floor (software)": () => floorWindow(floorExecutable, xvfb.display, webkitEnvironments.software),
    chromium: () => chromium(server.url, xvfb.display),
  };
  let samples;
  try {
    // The discarded round settles each program's reference picture.
    samples = await takeTurns("launch", programs, { discardFirst: true }, (name, make) => {
      const reference = join(references, `${name.replace(/\W+/g, "_")}.raw`);
      return measureLaunch(xvfb.display, join(benchBuild, "paint_watch"), reference, make());
    });
  } finally {
    await server.stop();
    xvfb.stop();
    rmSync(references, { recursive: true, force: true });
  }

  const row = (figure, unit, field, program, baseline, target, toUnit = (v) => v) => ({
    figure,
    program,
    unit,
    value: summary(samples[program].map((s) => toUnit(s[field]))),
    baseline,
    ratio: summary(
      pairedRatios(
        samples[program].map((s) => s[field]),
        samples[baseline].map((s) => s[field]),
      ),
    ),
    target,
  });
  const startup = (program, baseline, target) =>
    row("start-up", "ms", "startupMs", program, baseline, target);
  const memory = (field, label) => (program, baseline, target) =>
    row(`peak ${label}, 5 entries`, "MB", field, program, baseline, target, (kb) => kb / 1024);
  const rss = memory("rssKb", "RSS");
  const pss = memory("pssKb", "PSS");
  return [
    startup("viewer (default)", "floor (default)", 1.3),
    startup("viewer (software)", "floor (software)", 1.3),
    startup("viewer (default)", "chromium", 1),
    startup("viewer (software)", "chromium", 1),
    startup("chromium", "floor (default)"),
    ...[rss, pss].flatMap((measure) => [
      measure("viewer (default)", "floor (default)", 1.2),
      measure("viewer (software)", "floor (software)", 1.2),
      measure("viewer (default)", "chromium"),
      measure("chromium", "floor (default)"),
    ]),
  ];
}

async function compositionRows() {
  const xvfb = await startXvfb();
  const [, , sample] = viewerRoots;
  const server = await startServer([join(benchBuild, "composition-page"), join(repo, "public"), sample]);
  const appDir = join(benchBuild, "composition-app");
  const programs = {
    "viewer (default)": () => measureShellComposition(appDir, xvfb.display, webkitEnvironments.default),
    "viewer (software)": () => measureShellComposition(appDir, xvfb.display, webkitEnvironments.software),
    chromium: () => measureChromiumComposition(server.url, xvfb.display),
  };
  let samples;
  try {
    samples = await takeTurns("composition", programs, { discardFirst: false }, (name, measure) => measure());
  } finally {
    await server.stop();
    xvfb.stop();
  }
  return Object.entries(samples).map(([program, figures]) => ({
    figure: `composition, ${figures[0].files} files`,
    program,
    unit: "ms",
    value: summary(figures.map((f) => f.clickMs)),
    baseline: "decode floor",
    ratio: summary(
      pairedRatios(
        figures.map((f) => f.clickMs),
        figures.map((f) => f.floorMs),
      ),
    ),
    target: 1.5,
  }));
}

function machine() {
  const text = (command, ...args) => execFileSync(command, args, { encoding: "utf8" }).trim();
  const memoryKb = Number(readFileSync("/proc/meminfo", "utf8").match(/^MemTotal:\s+(\d+)/m)[1]);
  return [
    `- CPU: ${cpus()[0].model}, ${text("nproc")} cores (nproc)`,
    `- memory: ${(memoryKb / 1024 / 1024).toFixed(1)} GiB`,
    `- WebKitGTK ${text("pkg-config", "--modversion", "webkit2gtk-4.1")}, GTK ${text("pkg-config", "--modversion", "gtk+-3.0")}`,
    `- ${text("/usr/bin/chromium", "--version")}`,
    `- ${text("lsb_release", "-ds")}, kernel ${text("uname", "-r")}, X server: Xvfb 1920x1080x24`,
  ].join("\n");
}

const rows = [...assetRows(), ...(await compositionRows()), ...(await launchRows())];
printTable(rows);
plotRatios(rows, join(benchBuild, "ratios.dat"), join(here, "ratios.png"));
const notes = readFileSync(join(here, "notes.md"), "utf8");
writeFileSync(
  join(here, "RESULTS.md"),
  `# Benchmark results

Produced by \`make bench\` (\`bench/run\`). Each figure is measured ${runs} times side by side with its baseline,
programs interleaved run by run after one discarded run each (composition: warm-up presses inside each
launch, its floor in the same launch); ratios pair run *i* of a program with run *i* of its baseline and are
quoted as median (min–max). A ratio above 1 is slower or larger than the baseline.

## Machine

${machine()}

## Figures

${markdownTable(rows)}

![ratios](ratios.png)

${notes}`,
);
console.error("wrote bench/RESULTS.md and bench/ratios.png");
