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

// Runs the whole set `runs` times (the first one discarded), so each handler runs right beside its floor.
export function measureAssetServing(executable, resourceDir, pageRoots, runs) {
  const samples = Array.from({ length: runs + 1 }, (_, run) =>
    oneRun(executable, resourceDir, pageRoots, run),
  ).slice(1);
  return pairs.map(({ figure, ours, floor }) => ({
    figure,
    ours: samples.map((s) => s[ours]),
    floor: samples.map((s) => s[floor]),
  }));
}
