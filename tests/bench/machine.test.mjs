// The benchmark's description of the machine: the system's name from os-release, and "unknown" for
// whatever can't be read, so the figures of a whole run are still written.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";

import { detail, machineLines, prettyName, programOutput, systemName } from "../../bench/lib/machine.mjs";

test("PRETTY_NAME is read the way a shell would read the file", () => {
  const cases = [
    ['PRETTY_NAME="Debian GNU/Linux 12 (bookworm)"\n', "Debian GNU/Linux 12 (bookworm)"],
    ["PRETTY_NAME='Debian GNU/Linux trixie/sid'\n", "Debian GNU/Linux trixie/sid"],
    ["PRETTY_NAME=Plain\n", "Plain"],
    ['PRETTY_NAME="A \\"quoted\\" \\$name \\\\ \\`x\\`"\n', 'A "quoted" $name \\ `x`'],
    // Single quotes keep backslashes as they are.
    ["PRETTY_NAME='back\\slash'\n", "back\\slash"],
    ['# PRETTY_NAME="commented"\nNAME="Other"\r\nPRETTY_NAME="Second line"\r\nID=x\r\n', "Second line"],
    ['PRETTY_NAME="first"\nPRETTY_NAME="later"\n', "later"],
    ['NAME="Debian GNU/Linux"\nPRETTY_NAME_EXTRA="no"\n', undefined],
    ["", undefined],
  ];
  for (const [text, name] of cases) assert.equal(prettyName(text), name, JSON.stringify(text));
});

test("the system's name comes from the first os-release file there is, else it is unknown", (t) => {
  const dir = mkdtempSync(join(tmpdir(), "os-release-"));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  const file = (name, text) => {
    writeFileSync(join(dir, name), text);
    return join(dir, name);
  };
  const named = file("named", 'PRETTY_NAME="Named System"\n');
  const nameless = file("nameless", "ID=x\n");
  const missing = join(dir, "missing");

  assert.equal(systemName([missing, named]), "Named System");
  assert.equal(systemName([nameless, named]), "unknown");
  assert.equal(systemName([missing, missing]), "unknown");
});

test("a detail whose program is missing, fails or says nothing reads unknown", () => {
  const cases = [
    [["sh", "-c", "echo '  1.2.3  '"], "1.2.3"],
    [["a-program-nobody-installed"], "unknown"],
    [["sh", "-c", "echo partial; exit 3"], "unknown"],
    [["true"], "unknown"],
  ];
  for (const [command, value] of cases)
    assert.equal(
      detail(() => programOutput(...command)),
      value,
      command.join(" "),
    );
});

test("the machine is described even when no program can be found", (t) => {
  const path = process.env.PATH;
  const empty = mkdtempSync(join(tmpdir(), "empty-path-"));
  t.after(() => {
    process.env.PATH = path;
    rmSync(empty, { recursive: true, force: true });
  });
  process.env.PATH = empty;

  const lines = machineLines();
  assert.match(lines, /, unknown cores \(nproc\)/);
  assert.match(lines, /WebKitGTK unknown, GTK unknown/);
});
