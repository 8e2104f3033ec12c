// What the build made, as CTest names it; run by hand (`node --test FILE`), from the build folder `build`.
import { fileURLToPath } from "node:url";

export const built = (variable, path) =>
  process.env[variable] ?? fileURLToPath(new URL(`../../build/${path}`, import.meta.url));
