// An X server of our own on a free display number, stopped by its process id.
import { spawn } from "node:child_process";

// Without -noreset the server regenerates whenever its last client leaves, and refuses or resets a
// client that connects meanwhile: a viewer started just after another one closed could not open its
// display, and the pointer would go back to the middle of the screen, over the windows.
export async function startXvfb(screen = "1920x1080x24") {
  const server = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"], {
    stdio: ["ignore", "ignore", "ignore", "pipe"],
  });
  const display = await new Promise((resolve, reject) => {
    let text = "";
    server.stdio[3].on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) resolve(`:${text.trim()}`);
    });
    server.on("exit", () => reject(new Error("Xvfb ended before it was ready")));
  });
  return { display, stop: () => server.kill("SIGTERM") };
}
