// The plug-in with its editor open, as a user has it: `vorlak-host editor MODULE --control` runs an
// instance on a real-time audio thread with the editor attached to a host window, and the page in
// Debian's Chromium. Playwright connects to that same browser through its DevTools port and works
// the page as a user would; the host answers on its control channel what it sees of the plug-in
// (parameters, component-handler calls with their thread, frame requests, output changes).

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, readdirSync, existsSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { afterEach, beforeEach } from 'node:test';
import { chromium } from 'playwright-core';

export const HOST = process.env.VORLAK_HOST;
export const AUDIO = process.env.VORLAK_E2E_AUDIO;

export function artifactsDir() {
  const dir = process.env.VORLAK_E2E_ARTIFACTS || path.resolve('e2e-artifacts');
  mkdirSync(dir, { recursive: true });
  return dir;
}

// The local application-data folder, which the Windows profile's settings folder is in (the VST 3
// and the AAX module share it). Like a user's it exists: the plug-in makes only its own folder inside.
function windowsSettings(home) {
  const local = path.join(home, 'AppData', 'Local');
  mkdirSync(local, { recursive: true });
  return { LOCALAPPDATA: local };
}
const windowsSettingsFolder = (home) => path.join(home, 'AppData', 'Local', 'VorlakK52');

// What a VST 3 host sees: parameters by their ID (a plug-in parameter's is its index), with plain
// values; the component handler's calls. A change made on the audio thread comes back as an output
// of the processing call; a recall the plug-in made itself as one restart with the values-changed flag.
const vst3 = {
  format: 'vst3',
  // How the host's own commands name parameter `index`.
  reference: (index) => String(index),
  parameters: (reply) => Object.fromEntries(reply.params.map((p) => [p.id, p])),
  calls: (reply) => reply.calls.map((c) => {
    const kind = { beginEdit: 'begin', performEdit: 'edit', endEdit: 'end', restartComponent: 'restart' }[c.call];
    return { ...c, call: kind ?? c.call };
  }),
  audioThreadChanges: 'outputs',
  recall: 'restart',
  // The widest size a page may ask for reaches the host as asked.
  widestSize: 2147483647,
};

// The plain range of each parameter, in index order. An AAX host knows a parameter by its identifier
// and its normalised value and text only; the tests, which compare plain values, map back with these.
const PLAIN_RANGES = [
  [-60, 0], [-60, 0], [0, 4], [1, 7], [1, 7], [0, 1], [0, 1], [0, 1], [-20, 0], [0, 1],
  [0, 1], [-30, 15], [-30, 15], [0, 1], [0, 1], [0, 1], [0, 3], [0, 1], [0, 3], [0, 100],
];

// What an AAX host sees: "MasterBypassID" and the identifiers "1" to "20" (index plus one) with
// normalised values and texts; the effect's touches, values and releases. A value told outside a
// touch is the effect bringing the host up to date ("sync": a recall tells every value so); the AAX
// processing callback has no outputs, so the audio thread's changes reach the host as gestures made
// on the UI thread.
const aax = {
  format: 'aax',
  reference: (index) => String(index + 1),
  parameters: (reply) => Object.fromEntries(reply.params.map((p) => {
    const index = /^[1-9][0-9]*$/.test(p.id) ? Number(p.id) - 1 : p.id;
    const range = PLAIN_RANGES[index];
    const plain = range ? range[0] + p.normalized * (range[1] - range[0]) : p.normalized;
    return [index, { ...p, identifier: p.id, id: index, plain }];
  })),
  calls: (reply) => {
    const touched = new Set();
    return reply.calls.map((c) => {
      const id = /^[1-9][0-9]*$/.test(c.id) ? Number(c.id) - 1 : c.id;
      let call = { touch: 'begin', set: 'edit', release: 'end' }[c.call] ?? c.call;
      if (c.call === 'touch') touched.add(id);
      if (c.call === 'release') touched.delete(id);
      if (c.call === 'set' && !touched.has(id)) call = 'sync';
      return { ...c, identifier: c.id, id, call };
    });
  },
  audioThreadChanges: 'ui',
  recall: 'sync',
  // AAX passes sizes as floats: the host hears the widest float size at or below the page's.
  widestSize: 2147483520,
};

// The releases the modules carry: the VST 3 modules 1.1.0, the AAX module 1.0.0.
const CURRENT_RELEASE = { version: '1.1.0', buildDate: 'Sep 19 2024' };
const AAX_RELEASE = { version: '1.0.0', buildDate: 'Jul 15 2024' };

// The modules under test, one entry per module whose variable names it: where it is, how a test points
// its settings folder somewhere of its own, what its host sees (the format's entry above), and the
// release it carries.
export function modulesUnderTest() {
  const rows = [
    { profile: 'win', variable: 'VORLAK_MODULE_WIN', settingsEnvironment: windowsSettings,
      settingsFolder: windowsSettingsFolder, host: vst3, release: CURRENT_RELEASE },
    // Foundation's home folder, whose Library/Application Support (always there on a Mac) holds the
    // macOS profile's settings folder.
    { profile: 'mac', variable: 'VORLAK_MODULE_MAC',
      settingsEnvironment: (home) => {
        mkdirSync(path.join(home, 'Library', 'Application Support'), { recursive: true });
        return { CFFIXED_USER_HOME: home };
      },
      settingsFolder: (home) => path.join(home, 'Library', 'Application Support', 'VorlakK52'),
      host: vst3, release: CURRENT_RELEASE },
    // The AAX module: the Windows profile, its older page revision and its own release.
    { profile: 'aax', variable: 'VORLAK_MODULE_AAX', settingsEnvironment: windowsSettings,
      settingsFolder: windowsSettingsFolder, host: aax, release: AAX_RELEASE },
  ];
  return rows.filter((row) => process.env[row.variable])
    .map(({ variable, ...row }) => ({ ...row, module: process.env[variable] }));
}

// A home of its own for each test: nothing of the user's, nothing shared between tests.
export function freshHome(name) {
  return mkdtempSync(path.join(os.tmpdir(), `vorlak-e2e-${name.replace(/[^a-z0-9]+/gi, '-')}-`));
}

export function filesIn(folder) {
  return existsSync(folder) ? readdirSync(folder).sort() : [];
}

const POLL_MS = 50;

// Hosts still running when the tests end (a test cancelled before its cleanup) go with the process.
const running = new Set();
export function killLeftHosts() {
  for (const child of running) child.kill('SIGKILL');
}
process.on('exit', killLeftHosts);

export async function waitFor(check, { timeout = 20000, message = 'condition' } = {}) {
  const deadline = Date.now() + timeout;
  let last;
  for (;;) {
    last = await check();
    if (last) return last;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${message}`);
    await new Promise((r) => setTimeout(r, POLL_MS));
  }
}

export class EditorHost {
  constructor(child, target, home) {
    this.child = child;
    this.target = target;
    this.home = home;
    this.events = [];
    this.waiters = [];
    this.stderr = '';
    this.exited = false;
    child.stderr.on('data', (d) => { this.stderr += d; });
    // The control channel's bytes as they came: the lines below are decoded leniently, which would
    // hide bytes that are not UTF-8.
    this.stdoutChunks = [];
    child.stdout.on('data', (d) => this.stdoutChunks.push(d));
    // A line written after the host has gone goes nowhere.
    child.stdin.on('error', () => {});
    this.ended = new Promise((resolve) => child.on('exit', (code, signal) => {
      this.exited = true;
      this.exitCode = code;
      this.exitSignal = signal;
      this.wake();
      resolve();
    }));
    readline.createInterface({ input: child.stdout }).on('line', (line) => {
      let message;
      try { message = JSON.parse(line); } catch { message = { event: 'text', text: line }; }
      this.events.push(message);
      this.wake();
    });
  }

  // Starts the host with the editor open and waits until the page shows the plug-in's values;
  // `options.audio` plays that file instead of silence; `options.env` adds to the host's environment
  // (its locale, say).
  static async open(target, { home, audio, preset, track, args = [], env = {} } = {}) {
    const hostArgs = ['editor', target.module, '--control', '--headless', ...args];
    if (audio) hostArgs.push('--audio', audio);
    if (preset) hostArgs.push('--preset', preset);
    if (track) hostArgs.push('--track', track);
    const child = spawn(HOST, hostArgs, {
      env: { ...process.env, ...target.settingsEnvironment(home), ...env, DISPLAY: '' },
      stdio: ['pipe', 'pipe', 'pipe'],
    });
    running.add(child);
    child.on('exit', () => running.delete(child));
    const host = new EditorHost(child, target, home);
    try {
      const devtools = await host.nextEvent((e) => e.event === 'devtools');
      host.browser = await chromium.connectOverCDP(devtools.url);
      await host.nextEvent((e) => e.event === 'navigation' && e.success);
      host.page = await waitFor(() => host.browser.contexts().flatMap((c) => c.pages())
        .find((p) => p.url().startsWith('https://vorlak.invalid/')), { message: 'the editor page' });
      host.pageErrors = [];
      host.page.on('pageerror', (e) => host.pageErrors.push(String(e)));
      // The open sequence has reached the page: values shown.
      await host.page.waitForFunction(() => document.getElementById('input-val')?.value !== '', null, { timeout: 20000 });
    } catch (e) {
      await host.close().catch(() => {});
      throw new Error(`${e.message}\nhost stderr:\n${host.stderr}`);
    }
    return host;
  }

  // The host takes the editor away and gives it back, as a user closing and reopening the plug-in's
  // window: the page loads again (in a new browser where the web view is made anew), and is ready once
  // the open sequence has reached it.
  async reopen() {
    const from = this.events.length;
    assert.equal((await this.command('detach')).ok, true, 'detach');
    assert.equal((await this.command('attach')).ok, true, 'attach');
    await this.nextEvent((e) => e.event === 'navigation' && e.success, { from });
    const devtools = this.events.slice(from).find((e) => e.event === 'devtools');
    if (devtools) {
      try { await this.browser?.close(); } catch { /* gone with its web view */ }
      this.browser = await chromium.connectOverCDP(devtools.url);
    }
    this.page = await waitFor(() => this.browser.contexts().flatMap((c) => c.pages())
      .find((p) => !p.isClosed() && p.url().startsWith('https://vorlak.invalid/')), { message: 'the editor page' });
    this.page.on('pageerror', (e) => this.pageErrors.push(String(e)));
    await this.page.waitForFunction(() => document.getElementById('input-val')?.value !== '', null, { timeout: 20000 });
  }

  wake() {
    const waiters = this.waiters;
    this.waiters = [];
    for (const w of waiters) w();
  }

  // The first event (or reply) since `from` that satisfies `match`.
  async nextEvent(match, { timeout = 30000, from = 0 } = {}) {
    const deadline = Date.now() + timeout;
    for (;;) {
      const found = this.events.slice(from).find(match);
      if (found) return found;
      if (this.exited) throw new Error(`the host exited (${this.exitSignal ?? this.exitCode}) while waiting:\n${this.stderr}`);
      const left = deadline - Date.now();
      if (left <= 0) throw new Error(`timed out waiting for an event from the host:\n${this.stderr}`);
      await new Promise((resolve) => {
        const timer = setTimeout(resolve, left);
        this.waiters.push(() => { clearTimeout(timer); resolve(); });
      });
    }
  }

  async command(line) {
    const from = this.events.length;
    this.child.stdin.write(line + '\n');
    const name = line.split(' ')[0];
    return this.nextEvent((e) => e.reply === name, { from });
  }

  // The plug-in's parameters as the host reads them, by parameter index (the VST 3 bypass under its
  // ID, the AAX master bypass under its identifier), each with its normalised and plain value and text.
  async params() { return this.target.host.parameters(await this.command('params')); }
  // What the plug-in told its host, in order, in one form for every format: "begin", "edit" and "end"
  // of a gesture; "restart" (VST 3) and "sync" (AAX) for the plug-in bringing the host up to date;
  // each with the parameter's index (`id`) and whether it came on the UI thread.
  async handlerCalls() { return this.target.host.calls(await this.command('handler')); }
  async frame() { return this.command('frame'); }
  async outputs() { return this.command('outputs'); }

  settingsFolder() { return this.target.settingsFolder(this.home); }

  // Whether everything the host wrote on its control channel so far is UTF-8.
  controlChannelIsUtf8() {
    try {
      new TextDecoder('utf-8', { fatal: true }).decode(Buffer.concat(this.stdoutChunks));
      return true;
    } catch {
      return false;
    }
  }

  // Asks the host to quit, once; close() waits for it.
  quit() {
    if (this.quitSent) return;
    this.quitSent = true;
    this.child.stdin.write('quit\n');
  }

  // Quits the host as a user quits it, and checks that it ended cleanly: exit status 0, no signal.
  // A host that ended before (it crashed, or failed) fails the check too.
  async close() {
    try { await this.browser?.close(); } catch { /* the browser may be gone already */ }
    if (!this.exited) {
      this.quit();
      const timer = setTimeout(() => this.child.kill('SIGKILL'), 20000);
      await this.ended;
      clearTimeout(timer);
    }
    if (this.exitCode !== 0) {
      throw new Error(`the host ended with ${this.exitSignal ? `signal ${this.exitSignal}` : `exit status ${this.exitCode}`}` +
        `:\n${this.stderr.slice(-4000)}`);
    }
  }
}

export function removeHome(home) {
  rmSync(home, { recursive: true, force: true });
}

// For the tests of one profile's suite (call it inside the suite's describe): each test gets a home
// of its own in `scope.home`; the editor it leaves in `scope.editor` is checked for script errors in
// its page and closed after it, any further hosts it started (`scope.others`) are closed, and the
// home removed.
export function eachTestInItsOwnHome(target, prefix = '') {
  const scope = { home: undefined, editor: undefined, others: [] };
  beforeEach((t) => {
    scope.home = freshHome(`${prefix}${target.profile}-${t.name}`);
  });
  afterEach(async () => {
    // Every host is closed, and its exit checked, whatever went wrong before; the first fault found
    // is the one reported.
    const faults = [];
    const closed = async (host) => { try { await host.close(); } catch (e) { faults.push(e); } };
    const pageErrors = scope.editor?.pageErrors ?? [];
    if (scope.editor) await closed(scope.editor);
    for (const other of scope.others) await closed(other);
    scope.editor = undefined;
    scope.others = [];
    removeHome(scope.home);
    assert.deepEqual(pageErrors, [], 'no script error in the page');
    if (faults.length) throw faults[0];
  });
  return scope;
}
