// The asset-URL handler and the page server in-process, each against `cat` over the same files.
import { execFileSync } from "node:child_process";

const pairs = [
  { figure: "asset URL handler", ours: "assets/handleAssetRequest", floor: "assets/cat" },
  { figure: "page server", ours: "page/servePage", floor: "page/cat" },
];

// Four benchmarks of at least 0.2 s each; a run still going after this is stuck.
const runLimitMs = 120000;

function oneRun(executable, resourceDir, pageRoots, run) {
  let json;
  try {
    json = execFileSync(
      executable,
      ["--benchmark_format=json", "--benchmark_min_time=0.2", resourceDir, ...pageRoots],
      { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"], timeout: runLimitMs },
    );
  } catch (error) {
    const reason = error.signal ? `no result within ${runLimitMs} ms` : error.message;
    throw new Error(`asset serving, run ${run}: ${reason}`, { cause: error });
  }
  const byName = new Map(JSON.parse(json).benchmarks.map((b) => [b.name.replace(/\/real_time$/, ""), b]));
  return Object.fromEntries(
    [...byName].map(([name, b]) => [
      name,
      { requestsPerSecond: b.items_per_second, bytesPerSecond: b.bytes_per_second },
    ]),
  );
}

// Runs the whole set once per round (round 0 discarded), so each handler runs right beside its floor;
// `announce` is told each round before it starts.
export function measureAssetServing(executable, resourceDir, pageRoots, rounds, announce) {
  const samples = rounds
    .map((round) => {
      announce(round);
      return [round, oneRun(executable, resourceDir, pageRoots, round)];
    })
    .filter(([round]) => round > 0)
    .map(([, sample]) => sample);
  return pairs.map(({ figure, ours, floor }) => ({
    figure,
    ours: samples.map((s) => s[ours]),
    floor: samples.map((s) => s[floor]),
  }));
}
