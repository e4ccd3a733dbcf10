// The controls: built once on the first description, showing the plug-in's values without sending
// them back, and sending exactly one SPVFUI per change the user makes.

import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, EditorPage, plugin, withEditorPage } from './support/browser.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

const withPage = (options, body) => withEditorPage(browser, options, body);

const near = (a, b, eps = 1e-9) => Math.abs(a - b) <= eps;

function assertSentValues(got, expected, message) {
  assert.equal(got.length, expected.length, `${message}: sent ${JSON.stringify(got)}`);
  got.forEach(([idx, v], i) => {
    assert.equal(idx, expected[i][0], message);
    assert.ok(near(v, expected[i][1], 1e-9), `${message}: value ${v}, expected ${expected[i][1]}`);
  });
}

const state = (editor) => editor.page.evaluate(() => ({
  boxes: Object.fromEntries(['input-val', 'output-val', 'attack-val', 'release-val', 'in-trim', 'out-trim', 'gr-target', 'dry-wet']
    .map((id) => [id, document.getElementById(id).value])),
  angles: Object.fromEntries(['input', 'output', 'attack', 'release']
    .map((id) => [id, document.querySelector(`#${id} .rotator`).style.transform])),
  checked: [...document.querySelectorAll('input[type=checkbox], input[type=radio][name=ratio]')].filter((e) => e.checked).map((e) => e.id),
  selects: [document.getElementById('trimtarget').value, document.getElementById('oversample').value],
}));

describe('building the controls', () => {
  test('nothing exists before the first description; calls before it change nothing', async () => {
    await withPage({}, async (editor) => {
      await editor.page.evaluate(() => { window.__setups = 0; window.addEventListener('ControlSetup', () => window.__setups++); });
      await editor.call(plugin.spvfd(0, 0.5));
      await editor.call(plugin.scvfd(3, -10));
      await editor.call(plugin.scmfd(0, 5, 'not a description'));  // another message tag: ignored
      assert.equal(await editor.page.evaluate(() => controls.length), 0);
      assert.equal(await editor.page.inputValue('#input-val'), '');

      await editor.call(plugin.scmfd(0, -1, plugin.descriptionJson(0)));
      const built = await editor.page.evaluate(() => ({
        ids: controls.map((c) => c.getDomElement().id),
        setups: window.__setups,
        parameters: parameters.length,
      }));
      assert.deepEqual(built.ids, ['vumeter', 'input', 'output', 'attack', 'release', '4', '8', '12', '20', 'ALL',
        'comp-off', 'makeup', 'in-trim', 'out-trim', 'link-io', 'trimtarget', 'autotrim', 'gr-target', 'auto-thr',
        'auto-attrel', 'dry-wet', 'oversample', 'bypass', 'analog', 'hiss']);
      assert.equal(built.setups, 1);
      assert.equal(built.parameters, 1);

      // Descriptions set ranges but do not redraw: knobs stand at -135 degrees, boxes stay empty.
      await editor.sendDescriptions();
      const s = await state(editor);
      assert.equal(await editor.page.evaluate(() => window.__setups), 1, 'built once');
      assert.equal(await editor.page.evaluate(() => controls.length), 25);
      assert.deepEqual(Object.values(s.boxes), Array(8).fill(''));
      assert.deepEqual(Object.values(s.angles), Array(4).fill('rotate(-135deg)'));
      assert.deepEqual(await editor.sentValues(), []);
    });
  });

  test('a description that is not JSON is dropped and the rest still work', async () => {
    await withPage({}, async (editor) => {
      await editor.call('SCMFD(0, -1, 9, "bm90IGpzb24=")');
      await editor.call('SCMFD(0, -1, 9, "%%%")');
      await editor.openSequence();
      assert.equal(await editor.page.inputValue('#input-val'), '-24');
    });
  });
});

describe('values from the plug-in', () => {
  test('are shown on every kind of control and never sent back', async () => {
    await withPage({}, async (editor) => {
      await editor.openSequence({
        plains: { 0: -12.34, 1: -60, 2: 3, 3: 7, 4: 1.25, 5: 1, 8: -7.5, 9: 1, 11: 4.96, 16: 2, 18: 3, 19: 55, 14: 0, 6: 0 },
      });
      const s = await state(editor);
      assert.deepEqual(s.boxes, {
        'input-val': '-12.3', 'output-val': '-60', 'attack-val': '7', 'release-val': '1.3',
        'in-trim': '5', 'out-trim': '0', 'gr-target': '-7.5', 'dry-wet': '55',
      });
      const angle = (v) => -135 + 270 * v;
      assert.equal(s.angles.output, 'rotate(-135deg)');
      assert.equal(s.angles.attack, 'rotate(135deg)');
      assert.ok(near(parseFloat(s.angles.input.slice(7)), angle(plugin.normalized(0, -12.34)), 1e-4));
      assert.deepEqual(s.checked.sort(), ['20', 'auto-thr', 'comp-off', 'hiss'].sort());
      assert.deepEqual(s.selects, ['2', '3']);
      assert.deepEqual(await editor.sent(), [], 'nothing goes back to the plug-in');
    });
  });

  test('a ratio value checks exactly one ratio button; values outside 0..1 are limited', async () => {
    await withPage({}, async (editor) => {
      await editor.openSequence();
      for (const [v, id] of [[0.25, '8'], [1, 'ALL'], [0, '4'], [0.75, '20'], [1.5, 'ALL'], [-1, '4']]) {
        await editor.call(plugin.spvfd(2, v));
        const checked = await editor.page.evaluate(() => [...document.querySelectorAll('input[name=ratio]')].filter((e) => e.checked).map((e) => e.id));
        assert.deepEqual(checked, [id], `ratio ${v}`);
      }
      await editor.call(plugin.spvfd(0, 1.5));
      assert.equal(await editor.value('input'), 1);
      assert.deepEqual(await editor.sent(), []);
    });
  });

  test('a select settles on its option exactly without sending', async () => {
    await withPage({}, async (editor) => {
      await editor.openSequence();
      await editor.call(plugin.spvfd(16, 0.333333));
      assert.equal(await editor.value('trimtarget'), 1 / 3);
      assert.equal(await editor.page.inputValue('#trimtarget'), '1');
      assert.deepEqual(await editor.sent(), []);
    });
  });
});

describe('user changes', () => {
  test('each click, choice or typed value sends one SPVFUI', async () => {
    await withPage({}, async (editor) => {
      await editor.openSequence();
      const p = editor.page;
      const cases = [
        ['switch on', () => p.locator('#link-io').click(), [[13, 1]], true],
        ['switch off', () => p.locator('#link-io').click(), [[13, 0]]],
        ['button-style check box', () => p.locator('label[for="comp-off"]').click(), [[5, 1]]],
        ['ratio button', () => p.locator('label[for="12"]').click(), [[2, 0.5]], true],
        ['the checked ratio button again', () => p.locator('label[for="12"]').click(), []],
        ['select', () => p.locator('#oversample').selectOption('2'), [[18, 2 / 3]], true],
        ['knob box, Enter', async () => { await p.locator('#attack-val').fill('6.5'); await p.locator('#attack-val').press('Enter'); }, [[3, 5.5 / 6]], true],
        ['number input, focus lost', async () => { await p.locator('#dry-wet').fill('40'); await p.locator('#gr-target').click(); }, [[19, 0.4]]],
      ];
      for (const [name, act, expected, letsGoOfFocus] of cases) {
        await editor.clearSent();
        await act();
        assertSentValues(await editor.sentValues(), expected, name);
        if (letsGoOfFocus) assert.equal(await p.evaluate(() => document.activeElement === document.body), true, `${name} gives up the focus`);
      }
      const checked = await p.evaluate(() => [...document.querySelectorAll('input[name=ratio]')].filter((e) => e.checked).map((e) => e.id));
      assert.deepEqual(checked, ['12']);
    });
  });

  test('typed values are limited to the range and shown rounded to the step', async () => {
    const cases = [
      // box, typed, shown afterwards, value sent (display units)
      ['input-val', '-70', '-60', -60],
      ['input-val', '5', '0', 0],
      ['input-val', '-12.34', '-12.3', -12.34],
      ['input-val', '', '0', 0],
      ['gr-target', '-7.3', '-7.5', -7.3],
      ['gr-target', '-25', '-20', -20],
      ['dry-wet', '150', '100', null],   // already at 100: nothing to send
      ['dry-wet', '33.4', '33', 33.4],
      ['in-trim', '', '0', 0],
      ['in-trim', '1e', '0', null],      // not a number (the box holds no value): read as 0, already there
      ['out-trim', '-100', '-30', -30],
    ];
    const index = { 'input-val': 0, 'gr-target': 8, 'dry-wet': 19, 'in-trim': 11, 'out-trim': 12 };
    await withPage({}, async (editor) => {
      await editor.openSequence({ plains: { 11: -3 } });
      for (const [box, typed, shown, sent] of cases) {
        await editor.clearSent();
        // Set the text directly (a number input refuses typed letters), then leave the box.
        await editor.page.evaluate(([box, typed]) => {
          const e = document.getElementById(box);
          e.focus();
          e.value = typed;
          e.blur();
        }, [box, typed]);
        assert.equal(await editor.page.inputValue(`[id="${box}"]`), shown, `${box} typed ${typed}`);
        const expected = sent === null ? [] : [[index[box], plugin.normalized(index[box], sent)]];
        assertSentValues(await editor.sentValues(), expected, `${box} typed ${typed}`);
      }
    });
  });

  test('a double click sets the default unless the control already stands there', async () => {
    await withPage({}, async (editor) => {
      await editor.openSequence({ plains: { 0: -40, 4: 2, 19: 55 } });
      const p = editor.page;
      const cases = [
        ['knob away from default', () => p.locator('#input').dblclick(), [[0, 0.6]]],
        ['knob at default', () => p.locator('#input').dblclick(), []],
        ['small knob', () => p.locator('#release').dblclick(), [[4, 4 / 6]]],
        ['number input', () => p.locator('#dry-wet').dblclick(), [[19, 1]]],
        // Two clicks toggle the switch off and on again, then the default (on) is already there.
        ['switch at its default', () => p.locator('#analog').dblclick(), [[6, 0], [6, 1]]],
        // Off (default 0): on, off, then default 0 already there.
        ['switch off', () => p.locator('#bypass').dblclick(), [[17, 1], [17, 0]]],
      ];
      for (const [name, act, expected] of cases) {
        await editor.clearSent();
        await act();
        assertSentValues(await editor.sentValues(), expected, name);
      }
      assert.equal(await p.inputValue('#input-val'), '-24');
      assert.equal(await p.inputValue('#dry-wet'), '100');
    });
  });
});

describe('dragging', () => {
  async function drag(editor, id, dy, { shift = false, steps = 1 } = {}) {
    const box = await editor.page.locator(`#${id}`).boundingBox();
    const x = box.x + box.width / 2, y = box.y + box.height / 2;
    await editor.page.mouse.move(x, y);
    if (shift) await editor.page.keyboard.down('Shift');
    await editor.page.mouse.down();
    await editor.page.mouse.move(x, y - dy, { steps });
    await editor.page.mouse.up();
    if (shift) await editor.page.keyboard.up('Shift');
    return box.height;
  }

  test('a knob sweeps its range over four knob heights, Shift makes it four times finer', async () => {
    await withPage({}, async (editor) => {
      await editor.openSequence();
      const height = await editor.page.evaluate(() => document.getElementById('input').getBoundingClientRect().height);
      assert.ok(Math.abs(height - 102) < 0.5);
      const cases = [
        { dy: 51, shift: false, delta: 51 / height / 4 },
        { dy: -51, shift: false, delta: -51 / height / 4 },
        { dy: 51, shift: true, delta: 51 / height / 16 },
        { dy: 30, shift: false, steps: 3, delta: 30 / height / 4 },
      ];
      for (const c of cases) {
        const before = await editor.value('input');
        await editor.clearSent();
        await drag(editor, 'input', c.dy, c);
        const after = await editor.value('input');
        assert.ok(near(after - before, c.delta, 1e-9), `drag ${c.dy} shift ${c.shift}: ${after - before} vs ${c.delta}`);
        const sent = await editor.sentValues();
        assert.equal(sent.length, c.steps || 1, 'one SPVFUI per move');
        assert.ok(near(sent.at(-1)[1], after));
      }
    });
  });

  test('holding Shift with key repeat and releasing it leaves the base gearing', async () => {
    await withPage({}, async (editor) => {
      await editor.openSequence();
      for (let i = 0; i < 20; i++) await editor.page.keyboard.down('Shift');  // auto-repeat
      await editor.page.keyboard.up('Shift');
      const before = await editor.value('attack');
      const height = await drag(editor, 'attack', 20);
      assert.ok(near(await editor.value('attack') - before, 20 / height / 4, 1e-9));
    });
  });

  test('a number input drags at gearing 4 and ends on a multiple of the step', async () => {
    await withPage({}, async (editor) => {
      await editor.openSequence();
      const height = await editor.page.evaluate(() => document.getElementById('in-trim').getBoundingClientRect().height);
      await drag(editor, 'in-trim', 17);
      const v = await editor.value('in-trim');
      const display = -30 + 45 * v;
      assert.ok(Math.abs(display * 10 - Math.round(display * 10)) < 1e-6, `${display} is a multiple of 0.1`);
      assert.ok(Math.abs(v - (plugin.normalized(11, 0) + 17 / height / 8)) < 0.1 / 45, 'gearing 4');
      assert.equal(await editor.page.inputValue('#in-trim'), String(Math.round(display * 10) / 10));
    });
  });

  test('a captured control ignores the plug-in, shows it is captured, and lets go on release', async () => {
    await withPage({}, async (editor) => {
      await editor.openSequence();
      const p = editor.page;
      const box = await p.locator('#output').boundingBox();
      await p.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      assert.equal(await p.evaluate(() => document.getElementById('output').style.cursor), 'ns-resize');
      await p.mouse.down();
      await p.mouse.move(box.x + box.width / 2, box.y + box.height / 2 - 10);
      const during = await editor.value('output');
      await editor.call(plugin.spvfd(1, 0.1));
      assert.equal(await editor.value('output'), during, 'value from the plug-in ignored while dragged');
      assert.equal(await p.evaluate(() => document.getElementById('output').classList.contains('captured-control')), true);
      await p.mouse.up();
      assert.equal(await p.evaluate(() => document.getElementById('output').classList.contains('captured-control')), false);
      await editor.call(plugin.spvfd(1, 0.1));
      assert.equal(await editor.value('output'), 0.1);
      await p.mouse.move(5, 5);
      assert.equal(await p.evaluate(() => document.getElementById('output').style.cursor), 'initial');
    });
  });

  test('a control in a pane hidden at start-up drags at its real size once shown', async () => {
    await withPage({ width: 1200, height: 600 }, async (editor) => {
      await editor.openSequence();
      await editor.page.getByText('Extras', { exact: true }).click();
      const before = await editor.value('dry-wet');
      await editor.call(plugin.spvfd(19, 0.5));
      const height = await drag(editor, 'dry-wet', 10);
      assert.ok(before === 1);
      const v = await editor.value('dry-wet');
      assert.ok(v > 0.5 && v < 0.5 + 20 / height / 8, `value ${v} moved by a geared amount`);
    });
  });
});

describe('outside the plug-in', () => {
  test('without IPlugSendMsg user changes work and send nothing', async () => {
    await withPage({ withBridge: false }, async (editor) => {
      await editor.openSequence();
      await editor.page.locator('#link-io').click();
      await editor.page.locator('label[for="ALL"]').click();
      assert.equal(await editor.value('link-io'), 1);
      assert.equal(await editor.value('ALL'), 1);
    });
  });
});

describe('control classes this page does not place', () => {
  test('display mappings turn normalized values into display values and back', async () => {
    await withPage({}, async (editor) => {
      const rows = await editor.page.evaluate(() => [0, 1, 3, 4, 5, 6].map((displayType) => {
        const c = new iControl({ paramData: { id: 0, min: 2, max: 50, default: 2, step: 0.01, displayType } });
        return [displayType, [0, 0.25, 0.5, 1].map((v) => [c.fromNormalized(v), c.toNormalized(c.fromNormalized(v))])];
      }));
      const expected = {
        0: (v) => 2 + 48 * v,
        1: (v) => Math.exp(Math.log(2) + v * Math.log(25)),
        3: (v) => 2 + Math.sqrt(v) * 48,
        4: (v) => 2 + v * v * 48,
        5: (v) => 2 + v ** 0.3 * 48,
        6: (v) => 2 + v ** 3 * 48,
      };
      for (const [type, pairs] of rows) {
        pairs.forEach(([display, back], i) => {
          const v = [0, 0.25, 0.5, 1][i];
          assert.ok(near(display, expected[type](v), 1e-9), `type ${type} at ${v}: ${display}`);
          assert.ok(near(back, v, 1e-9), `type ${type} back from ${display}: ${back}`);
        });
      }
    });
  });

  test('text, fader and segment meter follow their values', async () => {
    await withPage({}, async (editor) => {
      const got = await editor.page.evaluate(() => {
        document.body.insertAdjacentHTML('beforeend',
          '<span id="t"></span><div id="f" style="height:100px;position:relative"><div class="handle" style="position:absolute"></div></div>' +
          '<div id="s"><i></i><i></i><i></i><i></i></div>');
        const desc = { id: 0, min: -60, max: 0, default: -24, step: 0.1, displayType: 0, label: 'dB' };
        const text = new iText({ id: 't', paramData: desc });
        const fader = new iVerticalFader({ id: 'f', paramData: desc });
        const meter = new iSegmentMeter({ id: 's', messageId: 1 });
        text.setInformHostOfParamChange(false);
        text.setValue(0.5);
        fader.setInformHostOfParamChange(false);
        fader.setValue(0.25);
        meter.setValue(-30);
        return {
          text: document.getElementById('t').textContent,
          handle: document.querySelector('#f .handle').style.bottom,
          lit: [...document.querySelectorAll('#s i')].map((i) => i.classList.contains('active')),
        };
      });
      assert.deepEqual(got, { text: '-30 dB', handle: '25%', lit: [true, true, false, false] });
      assert.deepEqual(await editor.sent(), []);
    });
  });
});
