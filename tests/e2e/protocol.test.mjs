// The page protocol end to end: the real module in vorlak-host with its page in Debian's Chromium, as
// a user in another locale, an automating host and a page that misbehaves would have it. Each test
// checks what reached the page, what the host heard (and on which thread), and what the plug-in holds.
//
// The modules come from a table (one entry per VST 3 platform profile, and the AAX module), so each runs
// the same tests; what a host hears is in the table's one form for every format (editor-host.mjs).

import { test, describe, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import {
  EditorHost, eachTestInItsOwnHome, filesIn, killLeftHosts, modulesUnderTest, waitFor,
} from './support/editor-host.mjs';
import { decimalCommaEnvironment } from './support/locale.mjs';

after(killLeftHosts);

const PARAM = { input: 0, output: 1, ratio: 2, attack: 3, release: 4 };
const near = (a, b, eps) => Math.abs(a - b) <= eps;
// Each test starts its own host and browser: on a busy machine that alone takes many seconds.
const PER_TEST = { timeout: 240000 };

const pageValue = (editor, id) => editor.page.evaluate((i) => document.getElementById(i).value, id);
const plainOf = async (editor, id) => (await editor.params())[id].plain;

// Everything the plug-in told its host since `from`, each checked to have come on the UI thread.
async function handlerCallsSince(editor, from = 0) {
  const calls = (await editor.handlerCalls()).slice(from);
  for (const c of calls) assert.ok(c.uiThread, `${c.call}(${c.id}) came from another thread than the UI thread`);
  return calls;
}

// From now on the page keeps every "SPVFD" call it gets, as [index, value], in `window.vkValues`.
async function recordPageValues(editor) {
  await editor.page.evaluate(() => {
    window.vkValues = [];
    const show = window.SPVFD;
    window.SPVFD = function (paramIdx, value) {
      window.vkValues.push([paramIdx, value]);
      return show(paramIdx, value);
    };
  });
}
const recordedValues = (editor) => editor.page.evaluate(() => window.vkValues);

// A message as the page's own scripts post it.
const post = (editor, message) => editor.page.evaluate((m) => IPlugSendMsg(m), message);

for (const target of modulesUnderTest()) {
  describe(`${target.profile} module`, () => {
    const scope = eachTestInItsOwnHome(target);

    test('in a decimal-comma locale the page shows the values and its controls set the right ones', PER_TEST, async (t) => {
      const locale = decimalCommaEnvironment();
      if (!locale) return t.skip('no decimal-comma locale could be had (localedef or its sources missing)');
      // Opening waits for the page to show the values.
      const editor = (scope.editor = await EditorHost.open(target, { home: scope.home, env: locale }));
      const input = (await editor.params())[PARAM.input];
      assert.match(input.text, /^-24,0/, 'the host process writes its own texts with a decimal comma');
      assert.equal(await pageValue(editor, 'input-val'), '-24');

      await editor.page.locator('label[for="12"]').click();
      await waitFor(async () => (await plainOf(editor, PARAM.ratio)) === 2, { message: 'ratio 12' });
      assert.equal((await editor.params())[PARAM.ratio].text, '12');

      const box = editor.page.locator('#input-val');
      await box.click();
      await box.fill('-30.5');
      await box.press('Enter');
      await waitFor(async () => near(await plainOf(editor, PARAM.input), -30.5, 1e-9), { message: '"input" at -30.5 dB' });
      assert.equal(await pageValue(editor, 'input-val'), '-30.5');

      // A preset recalled by the host moves the page.
      assert.equal((await editor.command('preset Kick Drum')).ok, true);
      await waitFor(async () => near(Number(await pageValue(editor, 'input-val')), -40.8, 0.051),
        { message: 'the page to show the preset\'s input' });
    });

    test('values the host sets (VST 3: through the edit controller; AAX: its value updates) reach the page, from any thread, in order', PER_TEST, async () => {
      const editor = (scope.editor = await EditorHost.open(target, { home: scope.home }));
      await recordPageValues(editor);
      const handlerBefore = (await editor.handlerCalls()).length;

      // One host thread sets "input" twice and "output" once; the page gets each parameter's last
      // value, in the order of those values, and shows them.
      const [input, output, ratio] = [PARAM.input, PARAM.output, PARAM.ratio].map(target.host.reference);
      const reply = await editor.command(`setnormalized --thread ${input} 0.25 ${output} 0.5 ${input} 0.75`);
      assert.deepEqual([reply.ok, reply.thread], [true, 'other']);
      await waitFor(async () => (await pageValue(editor, 'input-val')) === '-15', { message: 'the page to show -15 dB' });
      await waitFor(async () => (await pageValue(editor, 'output-val')) === '-30', { message: 'the page to show -30 dB' });
      const hostValues = (await recordedValues(editor)).filter(([i]) => i === PARAM.input || i === PARAM.output);
      assert.deepEqual(hostValues, [[PARAM.output, 0.5], [PARAM.input, 0.75]]);
      assert.equal(await plainOf(editor, PARAM.input), -15);

      // A value the parameter already holds is not sent again.
      await editor.page.evaluate(() => { window.vkValues = []; });
      assert.equal((await editor.command(`setnormalized ${input} 0.75`)).ok, true);
      await new Promise((r) => setTimeout(r, 600));
      assert.deepEqual((await recordedValues(editor)).filter(([i]) => i === PARAM.input), []);

      // From the UI thread as well.
      assert.equal((await editor.command(`setnormalized ${ratio} 1`)).thread, 'ui');
      await waitFor(async () => (await recordedValues(editor)).some(([i, v]) => i === PARAM.ratio && v === 1),
        { message: 'ratio "All" on the page' });
      const checked = await editor.page.evaluate(() =>
        [...document.querySelectorAll('input[name=ratio]')].filter((e) => e.checked).map((e) => e.id));
      assert.deepEqual(checked, ['ALL']);

      // The host made these changes: it hears nothing back.
      assert.deepEqual(await handlerCallsSince(editor, handlerBefore), []);
    });

    test('page values outside 0..1 reach the host as the value the plug-in holds; gestures stay balanced', PER_TEST, async () => {
      const editor = (scope.editor = await EditorHost.open(target, { home: scope.home }));
      const cases = [
        // index, value the page sends, plain value held, normalised value the host hears
        [PARAM.input, 5, 0, 1],
        [PARAM.ratio, 1.5, 4, 1],
        [PARAM.release, 7, 7, 1],
        [PARAM.input, -1e308, -60, 0],
        [PARAM.attack, 1e308, 7, 1],
        [PARAM.attack, -7, 1, 0],
      ];
      for (const [index, value, plain, normalised] of cases) {
        const from = (await editor.handlerCalls()).length;
        await post(editor, { msg: 'SPVFUI', paramIdx: index, value });
        const edits = await waitFor(async () => {
          const calls = await handlerCallsSince(editor, from);
          return calls.some((c) => c.call === 'edit') && calls;
        }, { message: `the host to hear of ${value} for parameter ${index}` });
        assert.deepEqual(edits.map((c) => [c.call, c.id]), [['begin', index], ['edit', index], ['end', index]]);
        assert.equal(edits[1].value, normalised, `what the host heard of ${value} for parameter ${index}`);
        const held = (await editor.params())[index];
        assert.equal(held.plain, plain, `parameter ${index} after ${value}`);
        assert.equal(held.normalized, normalised);
      }

      // The page's gestures: an end without a begin is dropped, a second begin is not sent again,
      // edits inside a gesture are part of it.
      const from = (await editor.handlerCalls()).length;
      await post(editor, { msg: 'EPCFUI', paramIdx: PARAM.attack });
      await post(editor, { msg: 'EPCFUI', paramIdx: PARAM.attack });
      await post(editor, { msg: 'BPCFUI', paramIdx: PARAM.attack });
      await post(editor, { msg: 'BPCFUI', paramIdx: PARAM.attack });
      await post(editor, { msg: 'SPVFUI', paramIdx: PARAM.attack, value: 0.5 });
      await post(editor, { msg: 'EPCFUI', paramIdx: PARAM.attack });
      await post(editor, { msg: 'EPCFUI', paramIdx: PARAM.attack });
      // A gesture the page leaves open ends when the editor closes.
      await post(editor, { msg: 'BPCFUI', paramIdx: PARAM.release });
      await waitFor(async () => (await handlerCallsSince(editor, from)).length >= 4, { message: 'the gestures to reach the host' });
      assert.equal((await editor.command('detach')).ok, true);
      const calls = await handlerCallsSince(editor, from);
      assert.deepEqual(calls.map((c) => [c.call, c.id]), [
        ['begin', PARAM.attack], ['edit', PARAM.attack], ['end', PARAM.attack],
        ['begin', PARAM.release], ['end', PARAM.release],
      ]);
      assert.equal(calls[1].value, 0.5);
    });

    test('a long user preset folder: the page lists the names that fit, every factory preset, and the editor opens', PER_TEST, async () => {
      const folder = target.settingsFolder(scope.home);
      target.settingsEnvironment(scope.home);
      mkdirSync(folder, { recursive: true });
      const names = [];
      for (let i = 0; i < 5000; i++) {
        const name = 'n'.repeat(235) + String(100000 + i);
        names.push(name);
        writeFileSync(path.join(folder, `${name}.fxp`), 'x');
      }
      const editor = (scope.editor = await EditorHost.open(target, { home: scope.home }));
      // The last message of the open sequence, the user preset list, reached the page.
      await editor.nextEvent((e) => e.event === 'opened', { timeout: 60000 });
      const options = await waitFor(async () => {
        const found = await editor.page.evaluate(() => [...document.querySelectorAll('#presets option')]
          .map((o) => [o.className, o.value]));
        return found.some(([kind]) => kind === 'user-preset') && found;
      }, { message: 'the user presets on the page' });
      const factory = options.filter(([kind]) => kind === 'factory-preset').map(([, name]) => name);
      assert.deepEqual(factory, ['Empty', 'Kick Drum Auto', 'Snare Drum Auto', 'Drums Room Auto', 'Drums Bus Auto',
        'Bass Auto', 'Vocals Auto', 'Kick Drum', 'Snare Drum', 'Drums Room', 'Drums Bus', 'Bass', 'Vocals']);
      const users = options.filter(([kind]) => kind === 'user-preset').map(([, name]) => name);
      assert.ok(users.length > 3000 && users.length < names.length, `${users.length} of ${names.length} names listed`);
      assert.equal(new Set(users).size, users.length, 'each name once');
      const known = new Set(names);
      for (const name of users) assert.ok(known.has(name), `${name.slice(-6)} is a file of the folder`);
      assert.equal(filesIn(folder).length, names.length, 'the folder is as it was');
    });

    test('page resize requests reach the host as the page asked, beyond the editor\'s size limits too', PER_TEST, async () => {
      const editor = (scope.editor = await EditorHost.open(target, { home: scope.home }));
      const start = (await editor.frame()).requests.length;
      const ask = async (x, y, width, height) => {
        await editor.page.evaluate(([w, h]) => SAMFUI(-99, -1, JSON.stringify({ x: w, y: h })), [x, y]);
        return waitFor(async () => {
          const f = await editor.frame();
          return f.view.width === width && f.view.height === height && f;
        }, { message: `the view at ${width} x ${height}` });
      };
      await ask(3000, 2100, 3000, 2100);
      await ask(200.9, 150.2, 200, 150);
      // Sizes no host can take go nowhere.
      await editor.page.evaluate(() => SAMFUI(-99, -1, JSON.stringify({ x: 2147483648, y: 600 })));
      await editor.page.evaluate(() => SAMFUI(-99, -1, JSON.stringify({ x: 0, y: 600 })));
      const last = await ask(1000, 750, 1000, 750);
      assert.deepEqual(last.requests.slice(start).map(({ width, height }) => [width, height]),
        [[3000, 2100], [200, 150], [1000, 750]]);
      await waitFor(async () => (await editor.page.evaluate(() => [innerWidth, innerHeight])).join() === '1000,750',
        { message: 'the page at 1000 x 750' });
    });

    test('after location.reload() the page gets its values and presets again', PER_TEST, async () => {
      const editor = (scope.editor = await EditorHost.open(target, { home: scope.home }));
      const box = editor.page.locator('#input-val');
      await box.click();
      await box.fill('-30');
      await box.press('Enter');
      await waitFor(async () => (await plainOf(editor, PARAM.input)) === -30, { message: '"input" at -30 dB' });

      const from = editor.events.length;
      await editor.page.evaluate(() => { setTimeout(() => location.reload(), 0); });
      await editor.nextEvent((e) => e.event === 'navigation' && e.success, { from, timeout: 60000 });
      // The new document is an empty page until the open sequence has run again.
      await waitFor(async () => {
        try {
          return (await pageValue(editor, 'input-val')) === '-30';
        } catch {
          return false;  // the old document went away under the call
        }
      }, { message: 'the reloaded page to show -30 dB' });
      await waitFor(async () => (await editor.page.evaluate(() =>
        document.querySelectorAll('#presets option.factory-preset').length)) === 13,
      { message: 'the factory presets on the reloaded page' });
      assert.equal(await editor.page.evaluate(() => performance.getEntriesByType('navigation')[0].type), 'reload');
    });
  });
}
