// The editor end to end: the real module on a real-time audio thread in vorlak-host, its page in
// Debian's Chromium, worked as a user works it. Every test checks what the plug-in's parameters
// became (read through the host), what the host heard from the plug-in (the VST 3 component handler's
// calls, the AAX controller's touches, values and releases) and on which thread (always the one
// pumping the message loop), the settings folder, and the page.
//
// The modules come from a table (one entry per module: the two VST 3 platform profiles and the AAX
// module), so each runs the same tests; where the formats differ the table says how.

import { test, describe, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import {
  AUDIO, EditorHost, artifactsDir, eachTestInItsOwnHome, filesIn, killLeftHosts, modulesUnderTest, waitFor,
} from './support/editor-host.mjs';

// A test cancelled before its cleanup leaves no host (nor its browser) behind.
after(killLeftHosts);

const PARAM = { input: 0, output: 1, ratio: 2, attack: 3, release: 4, inputTrim: 11, outputTrim: 12, autoGain: 15, dryWet: 19 };
const PARAM_COUNT = 20;
// The component handler's flag for "every value may have changed: read them again".
const PARAM_VALUES_CHANGED = 4;
const near = (a, b, eps) => Math.abs(a - b) <= eps;
// Each test starts its own host and browser: on a busy machine that alone takes many seconds.
const PER_TEST = { timeout: 180000 };

// Every call the plug-in made to the host's component handler, checked to have come on the UI thread.
function callsOnUiThread(calls) {
  for (const c of calls) assert.ok(c.uiThread, `${c.call}(${c.id}) came from another thread than the UI thread`);
  return calls;
}

// The edits for one parameter, each a whole gesture: begin, edit, end (VST 3: beginEdit, performEdit,
// endEdit; AAX: touch, set, release).
function editsOf(calls, id) {
  const mine = calls.filter((c) => c.id === id);
  const edits = mine.filter((c) => c.call === 'edit');
  assert.ok(edits.length > 0, `no edit of parameter ${id} reached the host`);
  assert.equal(mine.filter((c) => c.call === 'begin').length, edits.length);
  assert.equal(mine.filter((c) => c.call === 'end').length, edits.length);
  return edits;
}

const pageValue = (editor, id) => editor.page.evaluate((i) => document.getElementById(i).value, id);
const pageTheme = (editor) => editor.page.evaluate(() => document.documentElement.getAttribute('data-bs-theme'));

// Types a number into a value box and waits until the plug-in holds it.
async function typeValue(editor, box, id, value) {
  const field = editor.page.locator(`#${box}`);
  await field.click();
  await field.fill(String(value));
  await field.press('Enter');
  await waitFor(async () => near((await editor.params())[id].plain, value, 1e-9), { message: `parameter ${id} at ${value}` });
}

// Chooses a preset in the LOAD dialog, as a user does: open it, pick the name from the list.
async function choosePreset(editor, name) {
  await openDialog(editor, '#loadPreset', 'loadPresetModal');
  await editor.page.locator('#presets').selectOption({ label: name });
  await editor.page.locator('#loadPresetModal').waitFor({ state: 'hidden' });
}

// Clicks what opens a dialog and waits until it has finished showing (a dialog still fading in
// ignores being closed).
async function openDialog(editor, opener, dialog) {
  await editor.page.evaluate((id) => {
    window.vkTestShown = false;
    document.getElementById(id).addEventListener('shown.bs.modal', () => { window.vkTestShown = true; }, { once: true });
  }, dialog);
  await editor.page.locator(opener).click();
  await editor.page.waitForFunction(() => window.vkTestShown === true, null, { timeout: 20000 });
}

// The calls since `from` (an earlier count), all on the UI thread, once the recall is done: the host
// told once, last, that its values are stale (VST 3: one restart with the values-changed flag; AAX:
// every parameter's value in index order, outside any gesture, each what the host now reads). A recall
// is no gesture of the user: the only gestures allowed are those of the parameters that the plug-in's
// own rules move as a consequence (`moved`, e.g. "output" set from "input" while makeup gain is on),
// each whole.
function oneRecallSince(target, calls, from, params, moved = []) {
  const since = callsOnUiThread(calls.slice(from));
  let told;
  if (target.host.recall === 'restart') {
    told = since.filter((c) => c.call === 'restart');
    assert.equal(told.length, 1, `one restart: ${JSON.stringify(since)}`);
    assert.equal(told[0].flags, PARAM_VALUES_CHANGED);
  } else {
    told = since.filter((c) => c.call === 'sync');
    assert.deepEqual(told.map((c) => c.id), [...Array(PARAM_COUNT).keys()], `every value once: ${JSON.stringify(since)}`);
    for (const c of told) assert.ok(near(c.value, params[c.id].normalized, 1e-12), `parameter ${c.id} told ${c.value}`);
  }
  assert.deepEqual(since.slice(-told.length), told, 'the host is told last');
  const edits = since.filter((c) => !told.includes(c));
  for (const e of edits) assert.ok(moved.includes(e.id), `an edit of parameter ${e.id} in a recall`);
  for (const id of new Set(edits.map((e) => e.id))) editsOf(edits, id);
}

for (const target of modulesUnderTest()) {
  describe(`${target.profile} module`, () => {
    const scope = eachTestInItsOwnHome(target);

    test('dragging the input knob up raises "input"; the host hears each step on the UI thread', PER_TEST, async () => {
      const editor = (scope.editor = await EditorHost.open(target, { home: scope.home }));
      const before = (await editor.params())[PARAM.input];
      assert.equal(before.plain, -24);
      assert.equal(await pageValue(editor, 'input-val'), '-24');

      const knob = await editor.page.locator('#input').boundingBox();
      const x = knob.x + knob.width / 2;
      const y = knob.y + knob.height / 2;
      await editor.page.mouse.move(x, y);
      await editor.page.mouse.down();
      for (let step = 1; step <= 10; step++) await editor.page.mouse.move(x, y - step * 6);
      await editor.page.mouse.up();

      const shown = Number(await pageValue(editor, 'input-val'));
      assert.ok(shown > -24, `the knob shows ${shown}`);
      const after = await waitFor(async () => {
        const p = (await editor.params())[PARAM.input];
        return near(p.plain, shown, 0.051) && p;
      }, { message: `"input" to reach ${shown}` });
      assert.ok(after.normalized > before.normalized);

      const edits = editsOf(callsOnUiThread(await editor.handlerCalls()), PARAM.input);
      assert.ok(edits.length >= 2, 'a drag is many changes');
      assert.ok(near(edits.at(-1).value, after.normalized, 1e-9), 'the last edit is the value the plug-in holds');
      for (let i = 1; i < edits.length; i++) assert.ok(edits[i].value >= edits[i - 1].value, 'dragging up only raises');
      assert.deepEqual(filesIn(editor.settingsFolder()).filter((f) => f.endsWith('.fxp')), []);
    });

    test('typing into the input box sets "input" to the typed value, on its step', PER_TEST, async () => {
      const editor = (scope.editor = await EditorHost.open(target, { home: scope.home }));
      const box = editor.page.locator('#input-val');
      await box.click();
      await box.fill('-30.04');
      await box.press('Enter');

      const p = await waitFor(async () => {
        const v = (await editor.params())[PARAM.input];
        return near(v.plain, -30, 1e-9) && v;
      }, { message: '"input" to become -30 dB' });
      assert.ok(near(p.normalized, 0.5, 1e-12));
      assert.equal(p.text.trim().startsWith('-30'), true, `the host's text is "${p.text}"`);
      assert.equal(await pageValue(editor, 'input-val'), '-30');
      // Enter takes the typed number, then the box loses its focus and takes the number it now shows,
      // rounded to the step: the host hears -30.04 dB and then -30 dB.
      const edits = editsOf(callsOnUiThread(await editor.handlerCalls()), PARAM.input);
      assert.deepEqual(edits.map((e) => Math.round(e.value * 1e6) / 1e6), [0.499333, 0.5]);

      // Out of range: limited to the range.
      await box.click();
      await box.fill('12');
      await box.press('Enter');
      await waitFor(async () => (await editor.params())[PARAM.input].plain === 0, { message: '"input" at 0 dB' });
      assert.equal(await pageValue(editor, 'input-val'), '0');
    });

    test('clicking the ratio button "8" selects ratio 8 and nothing else', PER_TEST, async () => {
      const editor = (scope.editor = await EditorHost.open(target, { home: scope.home }));
      await editor.page.locator('label[for="8"]').click();

      const p = await waitFor(async () => {
        const v = (await editor.params())[PARAM.ratio];
        return v.plain === 1 && v;
      }, { message: 'ratio 8' });
      assert.equal(p.text, '8');
      assert.ok(near(p.normalized, 0.25, 1e-12));
      const checked = await editor.page.evaluate(() =>
        [...document.querySelectorAll('input[name=ratio]')].filter((e) => e.checked).map((e) => e.id));
      assert.deepEqual(checked, ['8']);
      const calls = callsOnUiThread(await editor.handlerCalls());
      const edits = editsOf(calls, PARAM.ratio);
      assert.equal(edits.length, 1, 'one click, one change');
      assert.deepEqual([...new Set(calls.map((c) => c.id))], [PARAM.ratio], 'no other parameter changed');
    });

    test('switching "auto gain" on makes the trims follow the drum loop, on the page and in the host', PER_TEST, async () => {
      const editor = (scope.editor = await EditorHost.open(target, { home: scope.home, audio: AUDIO }));
      // At the editor's 4:3 size both panes show, Extras below Compressor.
      await editor.page.locator('#autotrim').click();

      await waitFor(async () => (await editor.params())[PARAM.autoGain].plain === 1, { message: '"auto gain" on' });
      // The chain moves the trims on the audio thread; the page is told by the periodic update.
      const moved = await waitFor(async () => {
        const p = await editor.params();
        const inTrim = p[PARAM.inputTrim].plain;
        const outTrim = p[PARAM.outputTrim].plain;
        return (inTrim !== 0 || outTrim !== 0) && { inTrim, outTrim };
      }, { timeout: 30000, message: 'the trims to move' });
      await waitFor(async () => Number(await pageValue(editor, 'in-trim')) !== 0 || Number(await pageValue(editor, 'out-trim')) !== 0,
        { message: 'the page to show the trims' });
      // Page and host agree (the page shows one decimal; the trims keep moving a little).
      const [pageIn, hostIn] = [Number(await pageValue(editor, 'in-trim')), (await editor.params())[PARAM.inputTrim].plain];
      assert.ok(near(pageIn, hostIn, 1.0), `page ${pageIn} dB, host ${hostIn} dB`);
      assert.ok(moved.inTrim !== 0 || moved.outTrim !== 0);

      // The switch was the user's: one edit on the UI thread. The trims moved on the audio thread and
      // never reached the host from there: in VST 3 as outputs of the processing calls, in AAX (whose
      // processing has no outputs) as the plug-in's gestures on the UI thread.
      const calls = callsOnUiThread(await editor.handlerCalls());
      const edits = editsOf(calls, PARAM.autoGain);
      assert.equal(edits.length, 1);
      assert.equal(edits[0].value, 1);
      if (target.host.audioThreadChanges === 'outputs') {
        const outputs = await editor.outputs();
        assert.ok(outputs.points > 0, 'the trims travelled as output parameter changes');
        assert.ok(String(PARAM.inputTrim) in outputs.last || String(PARAM.outputTrim) in outputs.last);
      } else {
        const trims = await waitFor(async () => {
          const c = callsOnUiThread(await editor.handlerCalls());
          return c.some((e) => e.call === 'edit' && (e.id === PARAM.inputTrim || e.id === PARAM.outputTrim)) && c;
        }, { message: 'the trims told to the host' });
        for (const id of [PARAM.inputTrim, PARAM.outputTrim]) {
          if (trims.some((e) => e.id === id)) editsOf(trims, id);
        }
      }
    });

    test('a user preset saved from the page is a file in the settings folder, listed, and loads back', PER_TEST, async () => {
      const editor = (scope.editor = await EditorHost.open(target, { home: scope.home }));
      await typeValue(editor, 'input-val', PARAM.input, -40);
      await editor.page.locator('label[for="12"]').click();
      await waitFor(async () => (await editor.params())[PARAM.ratio].text === '12', { message: 'ratio 12' });
      const saved = await editor.params();

      await openDialog(editor, '#savePreset', 'savePresetModal');
      await editor.page.locator('#presetName').fill('My Comp');
      await editor.page.locator('#savePresetModalOk').click();
      await editor.page.locator('#savePresetModal').waitFor({ state: 'hidden' });

      const file = path.join(editor.settingsFolder(), 'My Comp.fxp');
      await waitFor(() => filesIn(editor.settingsFolder()).includes('My Comp.fxp'), { message: 'My Comp.fxp' });
      assert.deepEqual(filesIn(editor.settingsFolder()), ['My Comp.fxp'], 'the preset and nothing else');
      assert.equal(readFileSync(file).subarray(0, 4).toString('latin1'), 'CcnK');
      // The page lists it among the user presets, after the factory ones.
      const users = await waitFor(async () => {
        const names = await editor.page.evaluate(() =>
          [...document.querySelectorAll('#presets option.user-preset')].map((o) => o.value));
        return names.length > 0 && names;
      }, { message: 'the user preset list on the page' });
      assert.deepEqual(users, ['My Comp']);

      // Other values, then the preset again: the saved values come back, for the host too.
      await typeValue(editor, 'input-val', PARAM.input, -12);
      const from = (await editor.handlerCalls()).length;
      await choosePreset(editor, 'My Comp');
      const back = await waitFor(async () => {
        const p = await editor.params();
        return near(p[PARAM.input].plain, -40, 1e-9) && p;
      }, { message: '"input" back at -40 dB' });
      for (const id of Object.keys(saved)) assert.ok(near(back[id].normalized, saved[id].normalized, 1e-9), `parameter ${id}`);
      await waitFor(async () => (await pageValue(editor, 'input-val')) === '-40', { message: 'the page to show -40' });
      oneRecallSince(target, await editor.handlerCalls(), from, back);
      assert.deepEqual(filesIn(editor.settingsFolder()), ['My Comp.fxp'], 'loading writes nothing');
    });

    test('choosing the factory preset "Kick Drum" recalls its values; the host is told to read them', PER_TEST, async () => {
      const editor = (scope.editor = await EditorHost.open(target, { home: scope.home }));
      const from = (await editor.handlerCalls()).length;
      await choosePreset(editor, 'Kick Drum');
      const p = await waitFor(async () => {
        const v = await editor.params();
        return near(v[PARAM.input].plain, -40.84, 0.06) && v;
      }, { message: '"input" at the preset\'s -40.84 dB' });
      assert.ok(near(p[PARAM.output].plain, -4.81, 0.06), `output ${p[PARAM.output].plain}`);
      assert.equal(p[PARAM.ratio].text, '4');
      assert.ok(near(p[PARAM.attack].plain, 1, 1e-6), `attack ${p[PARAM.attack].plain}`);
      assert.ok(near(p[PARAM.dryWet].plain, 100, 1e-6));
      await waitFor(async () => near(Number(await pageValue(editor, 'input-val')), -40.8, 0.051),
        { message: 'the page to show the preset\'s input' });
      // "Kick Drum" has makeup gain on: the rule sets "output" from "input", and the host hears it.
      oneRecallSince(target, await editor.handlerCalls(), from, await editor.params(), [PARAM.output]);
      assert.deepEqual(filesIn(editor.settingsFolder()), [], 'a factory preset needs no file');
    });

    test('the UI mode chosen on the page is written to "preferences.json" and a new instance opens in it', PER_TEST, async () => {
      const editor = (scope.editor = await EditorHost.open(target, { home: scope.home }));
      assert.equal((await editor.page.evaluate(() => document.plugInfo.dark)), 0, 'no preferences yet: Auto');
      await openDialog(editor, 'img.plug-logo[data-bs-toggle="modal"]', 'aboutModal');
      const mode = editor.page.locator('#dark');
      assert.equal(await mode.inputValue(), '0');
      await mode.selectOption('2');
      const prefs = path.join(editor.settingsFolder(), 'preferences.json');
      await waitFor(() => filesIn(editor.settingsFolder()).includes('preferences.json'), { message: 'preferences.json' });
      await waitFor(() => readFileSync(prefs, 'utf8') === '{"dark":2}', { message: '{"dark":2} in preferences.json' });
      assert.equal(await pageTheme(editor), 'dark');
      assert.deepEqual(await editor.handlerCalls(), [], 'the UI mode is no parameter');

      // Another instance, made now, reads it and opens dark.
      const second = await EditorHost.open(target, { home: scope.home });
      scope.others.push(second);
      assert.equal(await second.page.evaluate(() => document.plugInfo.dark), 2);
      assert.equal(await pageTheme(second), 'dark');

      // Light in the first: the file follows; the second keeps the mode it was made with.
      await mode.selectOption('1');
      await waitFor(() => readFileSync(prefs, 'utf8') === '{"dark":1}', { message: '{"dark":1} in preferences.json' });
      assert.equal(await pageTheme(editor), 'light');
      assert.equal(await second.page.evaluate(() => document.plugInfo.dark), 2);
      assert.equal(await pageTheme(second), 'dark');
      assert.deepEqual(filesIn(editor.settingsFolder()), ['preferences.json']);
    });

    test('dragging the resize corner asks the host for the new size; the host\'s own resize is not asked back', PER_TEST, async () => {
      const editor = (scope.editor = await EditorHost.open(target, { home: scope.home }));
      const start = await editor.frame();
      assert.deepEqual(start.view, { width: 800, height: 600 });
      const handle = await editor.page.locator('#resize-handle').boundingBox();
      await editor.page.mouse.move(handle.x + handle.width / 2, handle.y + handle.height / 2);
      await editor.page.mouse.down();
      await editor.page.mouse.move(600, 300, { steps: 8 });
      await editor.page.mouse.up();

      // The page keeps its start-up aspect ratio: 600 wide is 450 high.
      const resized = await waitFor(async () => {
        const f = await editor.frame();
        return f.view.width === 600 && f.view.height === 450 && f;
      }, { message: 'the view at 600 x 450' });
      assert.deepEqual(resized.window, { width: 600, height: 450 });
      const requests = resized.requests.slice(start.requests.length);
      assert.ok(requests.length >= 1);
      for (const r of requests) assert.ok(r.uiThread, 'resize requests come on the UI thread');
      assert.deepEqual(requests.at(-1), { width: 600, height: 450, uiThread: true });
      for (const r of requests) assert.ok(near(r.width / r.height, 4 / 3, 0.01), `${r.width} x ${r.height}`);
      await waitFor(async () => (await editor.page.evaluate(() => [innerWidth, innerHeight])).join() === '600,450',
        { message: 'the page at 600 x 450' });

      // The host resizes: the page follows, and the plug-in asks nothing back.
      assert.equal((await editor.command('resize 1000 750')).ok, true);
      await waitFor(async () => (await editor.page.evaluate(() => [innerWidth, innerHeight])).join() === '1000,750',
        { message: 'the page at 1000 x 750' });
      const after = await editor.frame();
      assert.deepEqual(after.view, { width: 1000, height: 750 });
      assert.equal(after.requests.length, resized.requests.length, 'no request for the host\'s own size');
      assert.deepEqual(await editor.handlerCalls(), [], 'a resize changes no parameter');
      assert.deepEqual(filesIn(editor.settingsFolder()), []);
    });

    test('the page shows the release and the track name the host gave; a renamed track shows at the next opening', PER_TEST, async () => {
      const track = 'Lead Vocal \u00dcbung \u{1F3A4}';
      const editor = (scope.editor = await EditorHost.open(target, { home: scope.home, track }));
      const info = await editor.page.evaluate(() => document.plugInfo);
      assert.equal(info.trackname, track);
      assert.equal(info.version, target.release.version);
      assert.equal(info.buildDate, target.release.buildDate);
      await openDialog(editor, 'img.plug-logo[data-bs-toggle="modal"]', 'aboutModal');
      const about = await editor.page.locator('#aboutModal').innerText();
      assert.ok(about.includes(`Version ${target.release.version}`), about);
      assert.ok(about.includes(`Built on ${target.release.buildDate}`), about);

      // The host renames the track while the editor is open: the page keeps what it was given, and
      // shows the new name once the editor opens again.
      assert.equal((await editor.command('track Drums')).ok, true);
      assert.equal(await editor.page.evaluate(() => document.plugInfo.trackname), track);
      await editor.reopen();
      await editor.page.waitForFunction(() => document.plugInfo?.trackname === 'Drums', null, { timeout: 20000 });
      assert.deepEqual(await editor.handlerCalls(), [], 'naming the track changes no parameter');
    });

    // Host values reaching the page, for every format and thread: protocol.test.mjs.
    test('the AAX host reads the parameters by identifier and sets one by its text; the page shows it',
      { ...PER_TEST, skip: target.host.format !== 'aax' && 'AAX only' }, async () => {
      const editor = (scope.editor = await EditorHost.open(target, { home: scope.home }));
      const params = await editor.params();
      if (target.host.format === 'aax') {
        // "MasterBypassID" first, then the plug-in's parameters as "1" to "20".
        const reply = await editor.command('params');
        assert.deepEqual(reply.params.map((p) => p.id),
          ['MasterBypassID', ...Array.from({ length: PARAM_COUNT }, (_, i) => String(i + 1))]);
        assert.equal(params[PARAM.input].title, 'input');
        assert.equal(params[PARAM.dryWet].title, 'Dry/Wet');
      }
      for (let i = 0; i < PARAM_COUNT; i++) assert.ok(i in params, `parameter ${i}`);

      assert.equal((await editor.command('set input=-12')).ok, true);
      await waitFor(async () => (await pageValue(editor, 'input-val')) === '-12', { message: 'the page to show -12' });
      assert.ok(near((await editor.params())[PARAM.input].plain, -12, 1e-9));
      assert.deepEqual(await editor.handlerCalls(), [], 'the host\'s own change is not told back');
    });
  });
}
