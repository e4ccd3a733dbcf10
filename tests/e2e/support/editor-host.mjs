// The plug-in with its editor open, as a user has it: `vorlak-host editor MODULE --control` runs an
// instance on a real-time audio thread with the editor attached to a host window, and the page in
// Debian's Chromium. Playwright connects to that same browser through its DevTools port and works
// the page as a user would; the host answers on its control channel what it sees of the plug-in
// (parameters, component-handler calls with their thread, frame requests, output changes).

import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { mkdtempSync, mkdirSync, readdirSync, existsSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { chromium } from 'playwright-core';

export const HOST = process.env.VORLAK_HOST;
export const AUDIO = process.env.VORLAK_E2E_AUDIO;

export function artifactsDir() {
  const dir = process.env.VORLAK_E2E_ARTIFACTS || path.resolve('e2e-artifacts');
  mkdirSync(dir, { recursive: true });
  return dir;
}

// The modules under test, one entry per platform profile: where the module is, and how a test
// points its settings folder somewhere of its own.
export function modulesUnderTest() {
  const modules = [];
  if (process.env.VORLAK_MODULE_WIN) {
    modules.push({
      profile: 'win',
      module: process.env.VORLAK_MODULE_WIN,
      // The local application-data folder, which the Windows profile's settings folder is in. Like a
      // user's it exists: the plug-in makes only its own folder inside.
      settingsEnvironment: (home) => {
        const local = path.join(home, 'AppData', 'Local');
        mkdirSync(local, { recursive: true });
        return { LOCALAPPDATA: local };
      },
      settingsFolder: (home) => path.join(home, 'AppData', 'Local', 'VorlakK52'),
    });
  }
  if (process.env.VORLAK_MODULE_MAC) {
    modules.push({
      profile: 'mac',
      module: process.env.VORLAK_MODULE_MAC,
      // Foundation's home folder, whose Library/Application Support (always there on a Mac) holds the
      // macOS profile's settings folder.
      settingsEnvironment: (home) => {
        mkdirSync(path.join(home, 'Library', 'Application Support'), { recursive: true });
        return { CFFIXED_USER_HOME: home };
      },
      settingsFolder: (home) => path.join(home, 'Library', 'Application Support', 'VorlakK52'),
    });
  }
  return modules;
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
    child.on('exit', (code) => { this.exited = true; this.exitCode = code; this.wake(); });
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
      await host.close();
      throw new Error(`${e.message}\nhost stderr:\n${host.stderr}`);
    }
    return host;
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
      if (this.exited) throw new Error(`the host exited (${this.exitCode}) while waiting:\n${this.stderr}`);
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

  // The plug-in's parameters as the host reads them, by id.
  async params() {
    const reply = await this.command('params');
    return Object.fromEntries(reply.params.map((p) => [p.id, p]));
  }
  async handlerCalls() { return (await this.command('handler')).calls; }
  async frame() { return this.command('frame'); }
  async outputs() { return this.command('outputs'); }

  settingsFolder() { return this.target.settingsFolder(this.home); }

  async close() {
    try { await this.browser?.close(); } catch { /* the browser may be gone already */ }
    if (!this.exited) {
      this.child.stdin.write('quit\n');
      const timer = setTimeout(() => this.child.kill('SIGKILL'), 20000);
      await once(this.child, 'exit').catch(() => {});
      clearTimeout(timer);
    }
  }
}

export function removeHome(home) {
  rmSync(home, { recursive: true, force: true });
}
