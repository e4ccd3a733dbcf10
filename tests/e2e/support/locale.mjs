// A locale whose decimal separator is a comma, for a host that runs in a German user's session: an
// installed one when the machine has it, otherwise one compiled once with localedef into a folder of
// the build tree and found through LOCPATH.

import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, renameSync, rmSync } from 'node:fs';
import path from 'node:path';

// The environment that puts a process into such a locale, or null when none can be had.
export function decimalCommaEnvironment() {
  let installed = [];
  try {
    installed = execFileSync('locale', ['-a'], { encoding: 'utf8' }).split('\n');
  } catch { /* no locale tool: compile one below */ }
  for (const name of ['de_DE.utf8', 'de_DE.UTF-8', 'fr_FR.utf8', 'fr_FR.UTF-8']) {
    if (installed.includes(name)) return { LANG: name, LC_ALL: name };
  }
  const folder = process.env.VORLAK_E2E_LOCALES || path.resolve('test-locales');
  const name = 'de_DE.UTF-8';
  const target = path.join(folder, name);
  if (!existsSync(path.join(target, 'LC_NUMERIC'))) {
    mkdirSync(folder, { recursive: true });
    // Other test programs may compile the same locale at the same time: each into a folder of its
    // own, the first to finish puts it in place.
    const building = `${target}.building-node-${process.pid}`;
    spawnSync('localedef', ['-i', 'de_DE', '-f', 'UTF-8', building], { stdio: 'ignore' });
    if (existsSync(path.join(building, 'LC_NUMERIC'))) {
      try { renameSync(building, target); } catch { /* another one was first */ }
    }
    rmSync(building, { recursive: true, force: true });
  }
  if (!existsSync(path.join(target, 'LC_NUMERIC'))) return null;
  return { LANG: name, LC_ALL: name, LOCPATH: folder };
}
