// The needle meter: its scale, the needle's angle for a level, and the choice of what it shows.

import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, EditorPage, plugin } from './support/browser.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

async function withEditor(body) {
  const editor = await EditorPage.open(browser, {});
  try {
    await editor.openSequence();
    await body(editor);
    assert.deepEqual(editor.errors, [], 'no script error in the page');
    assert.deepEqual(await editor.sentValues(), [], 'the meter sends nothing');
  } finally {
    await editor.close();
  }
}

const needleAngle = (editor) => editor.page.evaluate(() => {
  const t = document.querySelector('#vumeter .needleGroup').getAttribute('transform');
  const m = /^translate\(200, 220\) scale\(-1,-1\) rotate\((-?[\d.e-]+)\)$/.exec(t);
  return m ? Number(m[1]) : NaN;
});

async function settlesAt(editor, degrees) {
  await editor.page.waitForFunction((degrees) => {
    const t = document.querySelector('#vumeter .needleGroup').getAttribute('transform');
    const m = /rotate\((-?[\d.e-]+)\)$/.exec(t);
    return m && Math.abs(Number(m[1]) - degrees) < 0.005;
  }, degrees, { timeout: 5000 });
}

describe('scale', () => {
  test('drawn once into an SVG that fills the meter box', async () => {
    await withEditor(async (editor) => {
      const svg = await editor.page.evaluate(() => {
        const box = document.getElementById('vumeter');
        const svg = box.firstElementChild;
        const group = svg.querySelector('.scaleGroup');
        return {
          children: box.children.length,
          id: svg.id,
          viewBox: svg.getAttribute('viewBox'),
          fill: svg.getAttribute('fill'),
          ratio: svg.getAttribute('preserveAspectRatio'),
          groupTransform: group.getAttribute('transform'),
          ticks: [...group.querySelectorAll('line')].map((l) => [Number(l.getAttribute('x1')).toFixed(2), l.getAttribute('class'), l.getAttribute('stroke')]),
          labels: [...group.querySelectorAll('text')].map((t) => [t.textContent, t.getAttribute('class'), t.getAttribute('fill')]),
          width: svg.getBoundingClientRect().width,
          boxWidth: box.clientWidth,
        };
      });
      assert.equal(svg.children, 1);
      assert.equal(svg.id, 'vumeter-svg');
      assert.equal(svg.viewBox, '0 0 400 220');
      assert.equal(svg.fill, 'none');
      assert.equal(svg.ratio, 'xMidYMid meet');
      assert.equal(svg.groupTransform, 'translate(60, 50) scale(0.7,1)');
      const levels = [-20, -10, -7, -5, -3, -2, -1, 0, 1, 2, 3];
      assert.deepEqual(svg.ticks, levels.map((l) => [(1.055 ** (2.1 * l) * 400 / 1.5).toFixed(2), l > 0 ? 'tick-alert' : 'tick', l > 0 ? 'red' : 'black']));
      assert.deepEqual(svg.labels, levels.map((l) => [String(l), l > 0 ? 'label-alert' : 'label', l > 0 ? 'red' : 'black']));
      assert.ok(Math.abs(svg.width - svg.boxWidth) < 1);
    });
  });
});

describe('needle', () => {
  test('rests at 0 dB before any level arrives', async () => {
    await withEditor(async (editor) => {
      await editor.call('SPVFD(-1, -20.000000)');  // no parameter: not a level for the meter
      await settlesAt(editor, 16.86);
    });
  });

  test('angles for levels, held at the ends of the scale', async () => {
    const cases = [[-20, -38.0], [-5, -12.31], [0, 16.86], [3, 38.28], [-35, -38.0], [12, 38.28]];
    await withEditor(async (editor) => {
      for (const [level, degrees] of cases) {
        const expected = Math.atan((1.055 ** (2.1 * Math.min(3, Math.max(-20, level))) * 400 / 1.5 - 200) / 220) * 180 / Math.PI;
        assert.ok(Math.abs(expected - degrees) < 0.01, `reference for ${level} dB`);
        await editor.call(plugin.scvfd(plugin.METER.GainReduction, level));
        await settlesAt(editor, expected);
      }
    });
  });

  test('glides towards a new level instead of jumping', async () => {
    await withEditor(async (editor) => {
      await settlesAt(editor, 16.86);
      const [immediately, nextFrame] = await editor.page.evaluate(() => new Promise((resolve) => {
        const read = () => Number(/rotate\((-?[\d.e-]+)\)$/.exec(document.querySelector('#vumeter .needleGroup').getAttribute('transform'))[1]);
        SCVFD(3, -20.000000);
        const first = read();
        requestAnimationFrame(() => requestAnimationFrame(() => resolve([first, read()])));
      }));
      assert.ok(Math.abs(immediately - 16.86) < 0.01, 'a value only sets the target');
      assert.ok(nextFrame < 16.86 && nextFrame > -38, `between the old and new angle: ${nextFrame}`);
      await settlesAt(editor, -38.0);
    });
  });
});

describe('meter source', () => {
  test('GR, IN and OUT choose the tag the needle follows', async () => {
    await withEditor(async (editor) => {
      const p = editor.page;
      const x = (level) => Math.atan((1.055 ** (2.1 * level) * 400 / 1.5 - 200) / 220) * 180 / Math.PI;
      await editor.call(plugin.scvfd(3, -5));
      await settlesAt(editor, x(-5));

      await p.locator('label[for="in"]').click();
      assert.equal(await p.evaluate(() => GetControlById('vumeter').getMessageIdx()), 1);
      await editor.call(plugin.scvfd(1, -10));
      await settlesAt(editor, x(-10));
      await editor.call(plugin.scvfd(3, 0));
      await editor.call(plugin.scvfd(2, -1));
      await p.waitForTimeout(200);
      assert.ok(Math.abs(await needleAngle(editor) - x(-10)) < 0.005, 'other tags no longer move it');

      await p.locator('label[for="out"]').click();
      await editor.call(plugin.scvfd(2, -2));
      await settlesAt(editor, x(-2));

      await p.locator('label[for="gr"]').click();
      assert.equal(await p.evaluate(() => GetControlById('vumeter').getMessageIdx()), 3);
      await editor.call(plugin.scvfd(3, -7));
      await settlesAt(editor, x(-7));
    });
  });
});
