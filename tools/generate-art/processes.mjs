import { execFile } from "node:child_process";
import { availableParallelism } from "node:os";
import { promisify } from "node:util";

const execFileAsync = promisify(execFile);

// Runs one tool and gives its standard output; a failure carries the tool's own message.
export async function run(command, args, { binary = false } = {}) {
  try {
    const { stdout } = await execFileAsync(command, args, {
      encoding: binary ? "buffer" : "utf8",
      maxBuffer: 512 * 1024 * 1024,
    });
    return stdout;
  } catch (error) {
    const detail = error.stderr?.toString().trim() || error.message;
    throw new Error(`${command} ${args.slice(0, 3).join(" ")} ...: ${detail}`, { cause: error });
  }
}

// Runs the tasks (functions returning promises) with at most one per core at a time.
export async function inParallel(tasks, limit = availableParallelism()) {
  const queue = [...tasks];
  const worker = async () => {
    while (queue.length) await queue.shift()();
  };
  await Promise.all(Array.from({ length: Math.min(limit, queue.length) }, worker));
}

// ImageMagick output arguments for an 8-bit RGBA PNG without time stamps or text chunks, so that
// every run writes the same bytes.
export function pngOutput(path) {
  return [
    "-strip",
    "-define",
    "png:compression-level=9",
    "-define",
    "png:exclude-chunks=date,time",
    `PNG32:${path}`,
  ];
}
