// The editor end to end: the real module on a real-time audio thread in vorlak-host, its page in
// Debian's Chromium, worked as a user works it. Every test checks what the plug-in's parameters
// became (read through the host), what the host heard through its component handler and on which
// thread (always the one pumping the message loop), the settings folder, and the page.
//
// The modules come from a table (one entry per platform profile), so each profile runs the same tests.

import { test, describe, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import {
  AUDIO, EditorHost, artifactsDir, filesIn, freshHome, modulesUnderTest, removeHome, waitFor,
} from './support/editor-host.mjs';

const PARAM = { input: 0, output: 1, ratio: 2, inputTrim: 11, outputTrim: 12, autoGain: 15 };
const near = (a, b, eps) => Math.abs(a - b) <= eps;

// Every call the plug-in made to the host's component handler, checked to have come on the UI thread.
function callsOnUiThread(calls) {
  for (const c of calls) assert.ok(c.uiThread, `${c.call}(${c.id}) came from another thread than the UI thread`);
  return calls;
}

// The edits for one parameter, each a whole gesture: begin, perform, end.
function editsOf(calls, id) {
  const mine = calls.filter((c) => c.id === id);
  const performs = mine.filter((c) => c.call === 'performEdit');
  assert.ok(performs.length > 0, `no edit of parameter ${id} reached the host`);
  assert.equal(mine.filter((c) => c.call === 'beginEdit').length, performs.length);
  assert.equal(mine.filter((c) => c.call === 'endEdit').length, performs.length);
  return performs;
}

const pageValue = (editor, id) => editor.page.evaluate((i) => document.getElementById(i).value, id);

for (const target of modulesUnderTest()) {
  describe(`${target.profile} module`, { timeout: 180000 }, () => {
    let home;
    let editor;

    beforeEach(async (t) => {
      home = freshHome(`${target.profile}-${t.name}`);
    });

    afterEach(async () => {
      if (editor) {
        assert.deepEqual(editor.pageErrors ?? [], [], 'no script error in the page');
        await editor.close();
      }
      editor = undefined;
      removeHome(home);
    });

    test('dragging the input knob up raises "input"; the host hears each step on the UI thread', async () => {
      editor = await EditorHost.open(target, { home });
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

    test('typing into the input box sets "input" to the typed value, on its step', async () => {
      editor = await EditorHost.open(target, { home });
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

    test('clicking the ratio button "8" selects ratio 8 and nothing else', async () => {
      editor = await EditorHost.open(target, { home });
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

    test('switching "auto gain" on makes the trims follow the drum loop, on the page and in the host', async () => {
      editor = await EditorHost.open(target, { home, audio: AUDIO });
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

      // The switch was the user's: one edit on the UI thread. The trims came as outputs of the audio
      // thread's processing calls, never as component-handler calls from that thread.
      const calls = callsOnUiThread(await editor.handlerCalls());
      const edits = editsOf(calls, PARAM.autoGain);
      assert.equal(edits.length, 1);
      assert.equal(edits[0].value, 1);
      const outputs = await editor.outputs();
      assert.ok(outputs.points > 0, 'the trims travelled as output parameter changes');
      assert.ok(String(PARAM.inputTrim) in outputs.last || String(PARAM.outputTrim) in outputs.last);
    });
  });
}
