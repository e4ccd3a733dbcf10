// Runs the stored editor page in Debian's Chromium, headless, with the plug-in side played by
// the stand-in: the page is the document the C++ decoder wrote out, loaded from memory, and every
// message the page posts through IPlugSendMsg is recorded as the JSON text the bridge would get.

import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';
import { readFileSync, existsSync, mkdirSync } from 'node:fs';
import path from 'node:path';
import * as plugin from './plugin.mjs';

const CHROMIUM = '/usr/bin/chromium';
const DOC_URL = 'http://editor.vorlak.invalid/';

export function artifactsDir() {
  const dir = process.env.VORLAK_PAGE_ARTIFACTS || path.resolve('page-artifacts');
  mkdirSync(dir, { recursive: true });
  return dir;
}

export function documentText(revision = 'current') {
  const dir = process.env.VORLAK_PAGE_DOCS;
  if (!dir) throw new Error('VORLAK_PAGE_DOCS is not set: run the page tests through ctest');
  const file = path.join(dir, `page-${revision}.html`);
  if (!existsSync(file)) throw new Error(`${file} is missing: the page.dump test writes it`);
  return readFileSync(file);
}

export async function launchBrowser() {
  if (!existsSync(CHROMIUM)) throw new Error(`${CHROMIUM} is missing: install Debian's chromium package`);
  // Playwright starts the browser with a fresh temporary profile (--user-data-dir) of its own.
  return chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}

export class EditorPage {
  constructor(page, context, requests, errors) {
    this.page = page;
    this.context = context;
    this.requests = requests;   // every URL the page tried to load besides the document
    this.errors = errors;       // uncaught script errors in the page
  }

  // Opens the editor as the web view would: a fresh context sized like the editor window.
  static async open(browser, {
    revision = 'current', width = 800, height = 600, screenHeight = 1080, colorScheme = 'light',
    deviceScaleFactor = 1, platform = null, withBridge = true, userAgent = undefined,
  } = {}) {
    const context = await browser.newContext({
      viewport: { width, height },
      screen: { width: 1920, height: screenHeight },
      deviceScaleFactor,
      colorScheme,
      reducedMotion: 'reduce',
      userAgent,
    });
    const requests = [];
    const html = documentText(revision);
    await context.route('**/*', (route) => {
      if (route.request().url() === DOC_URL) {
        return route.fulfill({ status: 200, contentType: 'text/html', body: html });
      }
      requests.push(route.request().url());
      return route.abort();
    });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    await page.addInitScript(({ withBridge, platform }) => {
      window.__sent = [];
      if (withBridge) {
        window.IPlugSendMsg = function (m) { window.__sent.push(JSON.stringify(m)); };
      }
      if (platform) Object.defineProperty(Navigator.prototype, 'platform', { get: () => platform });
    }, { withBridge, platform });
    await page.goto(DOC_URL);
    return new EditorPage(page, context, requests, errors);
  }

  async close() {
    await this.context.close();
  }

  // One script call from the plug-in, as its own task.
  async call(script) {
    await this.page.evaluate(script);
  }

  async sendDescriptions(plains = {}) {
    for (let i = 0; i < plugin.PARAMS.length; i++) {
      const plain = i in plains ? plains[i] : plugin.PARAMS[i].def;
      await this.call(plugin.scmfd(i, plugin.TAG.ParameterDescription, plugin.descriptionJson(i, plain)));
    }
  }

  async sendValues(plains = {}) {
    for (let i = 0; i < plugin.PARAMS.length; i++) {
      const plain = i in plains ? plains[i] : plugin.PARAMS[i].def;
      await this.call(plugin.spvfd(i, plugin.normalized(i, plain)));
    }
  }

  async sendPluginInfo(options = {}) {
    await this.call(plugin.samfd(plugin.TAG.PluginInfo, plugin.pluginInfoJson(options)));
  }

  async sendPresetList(names = []) {
    await this.call(plugin.samfd(plugin.TAG.UserPresetList, JSON.stringify(names)));
  }

  // The plug-in's whole editor-open sequence, in its order.
  async openSequence({ plains = {}, info = {}, userPresets = [] } = {}) {
    await this.sendDescriptions(plains);
    await this.sendValues(plains);
    await this.sendPluginInfo(info);
    await this.sendPresetList(userPresets);
  }

  async sent() {
    const texts = await this.page.evaluate(() => window.__sent.slice());
    return texts.map((t) => JSON.parse(t));
  }

  async clearSent() {
    await this.page.evaluate(() => { window.__sent.length = 0; });
  }

  // Parameter changes the page sent, as [paramIdx, value] pairs.
  async sentValues() {
    return (await this.sent()).filter((m) => m.msg === 'SPVFUI').map((m) => [m.paramIdx, m.value]);
  }

  // Arbitrary messages the page sent, with their data decoded as UTF-8 text.
  async sentMessages() {
    return (await this.sent()).filter((m) => m.msg === 'SAMFUI')
      .map((m) => ({ msgTag: m.msgTag, ctrlTag: m.ctrlTag, text: plugin.textOfBase64(m.data), data: m.data }));
  }

  async value(id) {
    return this.page.evaluate((id) => GetControlById(id).getValue(), id);
  }

  async inputValue(id) {
    return this.page.locator(`[id="${id}"]`).inputValue();
  }
}

export { plugin };

// Opens an editor page, runs `body` on it, checks that the page raised no script error, and
// closes the page whatever happened.
export async function withEditorPage(browser, options, body) {
  const editor = await EditorPage.open(browser, options);
  try {
    await body(editor);
    assert.deepEqual(editor.errors, [], 'no script error in the page');
  } finally {
    await editor.close();
  }
}
