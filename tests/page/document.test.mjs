// The document itself: self-contained, quirks mode, every element the scripts rely on, the
// styles, the two aspect-ratio layouts, the dark theme and the AAX revision. Screenshots of the
// default editor in both themes are written to the artifacts folder.

import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { launchBrowser, EditorPage, documentText, artifactsDir, withEditorPage } from './support/browser.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

const withPage = (options, body) => withEditorPage(browser, options, body);

const PNG_SIZES = { 'plug-logo': [628, 55], 'vorlak-logo': [526, 135] };

describe('the stored document', () => {
  for (const revision of ['current', 'aax']) {
    test(`${revision}: one self-contained document that names nothing outside itself`, () => {
      const html = documentText(revision).toString('latin1');
      assert.match(html, /^<!DOCTYPE HTML PUBLIC "-\/\/W3C\/\/DTD HTML 4.0 Transitional\/\/EN">\n/);
      assert.doesNotMatch(html, /<link\b/i);
      assert.doesNotMatch(html, /<script\b[^>]*\bsrc=/i);
      assert.doesNotMatch(html, /<img\b[^>]*\bsrc="(?!data:image\/png;base64,)/i);
      assert.doesNotMatch(html, /sourceMappingURL/);
      for (const m of html.matchAll(/url\(\s*(['"]?)([^'")]*)/g)) assert.match(m[2], /^data:/, `url(${m[2].slice(0, 40)})`);
      assert.ok(/^[\x01-\x7f]*$/.test(html), 'plain ASCII, no zero byte');
    });
  }

  test('images are PNG with alpha at their sizes, each used twice', async () => {
    const html = documentText('current').toString('latin1');
    for (const [cls, [w, h]] of Object.entries(PNG_SIZES)) {
      const uses = [...html.matchAll(new RegExp(`<img class="[^"]*\\b${cls}\\b[^"]*"[^>]*src="data:image/png;base64,([^"]+)"`, 'g'))];
      assert.equal(uses.length, 2, `${cls} used twice`);
      const png = Buffer.from(uses[0][1], 'base64');
      assert.equal(png.subarray(1, 4).toString(), 'PNG');
      assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [w, h]);
      assert.equal(png[25], 6, 'colour type RGBA');
    }
  });

  test('loads in quirks mode without any request, and the fonts come from the document', async () => {
    await withPage({}, async (editor) => {
      await editor.openSequence();
      for (const id of ['aboutModal', 'loadPresetModal', 'savePresetModal']) {
        await editor.page.evaluate((id) => bootstrap.Modal.getOrCreateInstance(document.getElementById(id)).show(), id);
        await editor.page.locator(`#${id}`).waitFor({ state: 'visible' });
        await editor.page.evaluate((id) => bootstrap.Modal.getInstance(document.getElementById(id)).hide(), id);
        await editor.page.locator(`#${id}`).waitFor({ state: 'hidden' });
      }
      const facts = await editor.page.evaluate(async () => {
        await document.fonts.ready;
        return {
          mode: document.compatMode,
          title: document.title,
          lang: document.documentElement.lang,
          theme: document.documentElement.getAttribute('data-bs-theme'),
          viewport: document.querySelector('meta[name=viewport]').content,
          compatible: document.querySelector('meta[http-equiv="X-UA-Compatible"]').content,
          bodyClass: document.body.className,
          oxanium: document.fonts.check('16px Oxanium'),
          titillium: document.fonts.check('16px "Titillium Web"'),
          bodyFont: getComputedStyle(document.body).fontFamily,
          headingFont: getComputedStyle(document.querySelector('h2')).fontFamily,
          loaded: [...document.fonts].filter((f) => f.status === 'loaded').map((f) => f.family).sort(),
        };
      });
      assert.deepEqual(editor.requests, []);
      assert.equal(facts.mode, 'BackCompat');
      assert.equal(facts.title, 'Vorlak K52');
      assert.equal(facts.lang, 'en');
      assert.equal(facts.theme, 'light');
      assert.equal(facts.viewport, 'width=device-width, initial-scale=1.0, viewport-fit=cover');
      assert.equal(facts.compatible, 'ie=edge');
      assert.equal(facts.bodyClass, 'bg-body overflow-hidden');
      assert.match(facts.bodyFont, /^"Titillium Web", sans-serif$/);
      assert.match(facts.headingFont, /^Oxanium, sans-serif$/);
      assert.ok(facts.oxanium && facts.titillium);
      assert.deepEqual(facts.loaded.map((f) => f.replace(/"/g, '')), ['Oxanium', 'Titillium Web'],
        'both font faces loaded from their data URLs');
    });
  });
});

// Control elements: kind and binding, as the scripts find them.
const CONTROLS = [
  ['input', 'knob', '0'], ['output', 'knob', '1'], ['attack', 'knob', '3'], ['release', 'knob', '4'],
  ['4', 'radio', '2'], ['8', 'radio', '2'], ['12', 'radio', '2'], ['20', 'radio', '2'], ['ALL', 'radio', '2'],
  ['comp-off', 'switch', '5'], ['makeup', 'switch', '14'],
  ['in-trim', 'draggable-input', '11'], ['out-trim', 'draggable-input', '12'], ['link-io', 'switch', '13'],
  ['trimtarget', 'select', '16'], ['autotrim', 'switch', '15'], ['gr-target', 'draggable-input', '8'],
  ['auto-thr', 'switch', '9'], ['auto-attrel', 'switch', '10'], ['dry-wet', 'draggable-input', '19'],
  ['oversample', 'select', '18'], ['bypass', 'switch', '17'], ['analog', 'switch', '6'], ['hiss', 'switch', '7'],
];

describe('markup', () => {
  test('every control element carries its kind and binding and nothing else', async () => {
    await withPage({}, async (editor) => {
      const found = await editor.page.evaluate(() => [...document.querySelectorAll('[data-controltype]')].map((e) => ({
        id: e.id, data: { ...e.dataset },
      })));
      const expected = [
        ...CONTROLS.slice(0, 9),
        ['vumeter', 'vumeter', null],
        ...CONTROLS.slice(9),
      ].map(([id, kind, param]) => ({ id, data: param === null ? { controltype: kind, messageid: '3' } : { controltype: kind, paramid: param } }));
      assert.deepEqual(found.sort((a, b) => a.id.localeCompare(b.id)), expected.sort((a, b) => a.id.localeCompare(b.id)));
      const perParam = {};
      for (const [, , p] of CONTROLS) perParam[p] = (perParam[p] || 0) + 1;
      assert.equal(Object.keys(perParam).length, 20);
      assert.ok(Object.entries(perParam).every(([p, n]) => n === (p === '2' ? 5 : 1)));
    });
  });

  test('knobs, ratio and meter-source buttons, selects and dialogs as the scripts expect them', async () => {
    await withPage({}, async (editor) => {
      const facts = await editor.page.evaluate(() => {
        const q = (s) => document.querySelector(s);
        const knob = (id) => ({
          classes: q(`#${id}`).className,
          rotator: q(`#${id} > .rotator > .indicator.bg-light`) !== null,
          box: q(`#${id}-val`).className + '|' + q(`#${id}-val`).getAttribute('aria-label') + '|' + q(`#${id}-val`).type,
        });
        return {
          knobs: ['input', 'output', 'attack', 'release'].map(knob),
          ratio: [...document.querySelectorAll('input[name=ratio]')].map((e) => [e.id, e.value, e.checked]),
          meter: [...document.querySelectorAll('input[name=meter]')].map((e) => [e.id, e.value, e.checked]),
          trimtarget: [...q('#trimtarget').options].map((o) => [o.value, o.text]),
          oversample: [...q('#oversample').options].map((o) => [o.value, o.text]),
          dark: [...q('#dark').options].map((o) => [o.value, o.text]),
          presets: q('#presets').options.length,
          placeholders: q('#aboutModal .modal-body').textContent.replace(/\s+/g, ' ').trim(),
          tabs: [...document.querySelectorAll('#ui-tabs .nav-link')].map((a) => [a.textContent, a.dataset.bsTarget, a.classList.contains('active')]),
          panes: [q('#filters-view').className, q('#controls-view').className],
          container: q('#t-st').className,
          hidden: ['aboutModal', 'loadPresetModal', 'savePresetModal'].map((id) => getComputedStyle(q(`#${id}`)).display),
        };
      });
      for (const k of facts.knobs) {
        assert.equal(k.classes, 'knob control mx-auto border border-light');
        assert.ok(k.rotator);
      }
      assert.match(facts.knobs[0].box, /^bg-dark text-light form-control text-end\|input\|number$/);
      assert.deepEqual(facts.ratio, [['4', '0', true], ['8', '1', false], ['12', '2', false], ['20', '3', false], ['ALL', '4', false]]);
      assert.deepEqual(facts.meter, [['gr', 'gr', true], ['in', 'in', false], ['out', 'out', false]]);
      assert.deepEqual(facts.trimtarget, [['0', '0VU'], ['1', '+1VU'], ['2', '+2VU'], ['3', '+3VU']]);
      assert.deepEqual(facts.oversample, [['0', 'Auto'], ['1', '2x'], ['2', '4x'], ['3', '8x']]);
      assert.deepEqual(facts.dark, [['0', 'Auto'], ['1', 'Light'], ['2', 'Dark']]);
      assert.equal(facts.presets, 0);
      assert.match(facts.placeholders, /Version \{plugInfo\.version\} ?\{plugInfo\.copyright\} ?Built on \{plugInfo\.buildDate\}/);
      assert.deepEqual(facts.tabs, [['Compressor', '#filters-view', true], ['Extras', '#controls-view', false]]);
      assert.equal(facts.panes[0], 'tab-pane active bg-dark text-light row m-3 mb-2 mt-0 p-1 flex-grow-1 rounded filters-view border border-2 w-100');
      assert.equal(facts.panes[1], 'row tab-pane m-3 my-auto p-1 controls-view w-100');
      assert.equal(facts.container, 'container-fluid d-flex flex-column vh-100 p-2 pb-3 pt-2');
      assert.deepEqual(facts.hidden, ['none', 'none', 'none']);
    });
  });

  test('the root font size follows the width, knob diameters the height', async () => {
    const cases = [
      { width: 800, height: 600, font: 14.4, large: 102, small: 66 },
      { width: 1600, height: 1200, font: 28.8, large: 204, small: 132 },
      { width: 800, height: 400, font: 14.4, large: 68, small: 44 },
    ];
    for (const c of cases) {
      await withPage({ width: c.width, height: c.height }, async (editor) => {
        const got = await editor.page.evaluate(() => ({
          font: parseFloat(getComputedStyle(document.documentElement).fontSize),
          large: document.getElementById('input').getBoundingClientRect().height,
          small: document.getElementById('attack').getBoundingClientRect().height,
        }));
        assert.ok(Math.abs(got.font - c.font) < 0.01, `${c.width}x${c.height}: root font ${got.font}`);
        assert.ok(Math.abs(got.large - c.large) < 0.5, `${c.width}x${c.height}: large knob ${got.large}`);
        assert.ok(Math.abs(got.small - c.small) < 0.5, `${c.width}x${c.height}: small knob ${got.small}`);
      });
    }
  });
});

async function layout(editor) {
  return editor.page.evaluate(() => ({
    pills: getComputedStyle(document.getElementById('ui-tabs')).display,
    filters: getComputedStyle(document.getElementById('filters-view')).display,
    controls: getComputedStyle(document.getElementById('controls-view')).display,
    stacked: document.getElementById('filters-view').getBoundingClientRect().bottom <= document.getElementById('controls-view').getBoundingClientRect().top,
    filtersMarginBottom: getComputedStyle(document.getElementById('filters-view')).marginBottom,
  }));
}

describe('layout by aspect ratio', () => {
  const cases = [
    { width: 800, height: 600, wide: false },
    { width: 960, height: 600, wide: false },   // exactly 16/10
    { width: 961, height: 600, wide: true },
    { width: 1200, height: 600, wide: true },
  ];
  for (const c of cases) {
    test(`${c.width}x${c.height}: ${c.wide ? 'pills and one pane' : 'both panes stacked, no pills'}`, async () => {
      await withPage({ width: c.width, height: c.height }, async (editor) => {
        const l = await layout(editor);
        if (c.wide) {
          assert.equal(l.pills, 'inline-flex');
          assert.equal(l.filters, 'flex');
          assert.equal(l.controls, 'none');
          assert.equal(l.filtersMarginBottom, '0px');
        } else {
          assert.equal(l.pills, 'none');
          assert.equal(l.filters, 'flex');
          assert.equal(l.controls, 'flex');
          assert.ok(l.stacked, 'Compressor above Extras');
        }
      });
    });
  }

  test('portrait, 768 to 820 pixels wide: the editor takes half the viewport height', async () => {
    for (const [width, height, half] of [[800, 1000, true], [768, 1024, true], [821, 1100, false], [800, 600, false]]) {
      await withPage({ width, height }, async (editor) => {
        const h = await editor.page.evaluate(() => document.getElementById('t-st').getBoundingClientRect().height);
        assert.equal(h, half ? height / 2 : height, `${width}x${height}`);
      });
    }
  });

  test('in the wide layout the pills switch panes, and each pane keeps its state', async () => {
    await withPage({ width: 1200, height: 600 }, async (editor) => {
      await editor.openSequence();
      await editor.page.locator('#link-io').evaluate((e) => e.click());
      await editor.page.getByText('Extras', { exact: true }).click();
      let l = await layout(editor);
      assert.deepEqual([l.filters, l.controls], ['none', 'flex']);
      assert.equal(await editor.page.locator('#link-io').isChecked(), true);
      await editor.page.getByText('Compressor', { exact: true }).click();
      l = await layout(editor);
      assert.deepEqual([l.filters, l.controls], ['flex', 'none']);
      assert.deepEqual(editor.requests, []);
    });
  });
});

describe('styles', () => {
  test('checked buttons and switches show the primary yellow; dialogs open without page script', async () => {
    await withPage({}, async (editor) => {
      await editor.openSequence({ plains: { 5: 1, 14: 1, 13: 1 } });
      const colours = await editor.page.evaluate(() => {
        const bg = (s) => getComputedStyle(document.querySelector(s)).backgroundColor;
        return {
          ratio: bg('label[for="4"]'), ratioOff: bg('label[for="8"]'), meter: bg('label[for="gr"]'),
          off: bg('label[for="comp-off"]'), mk: bg('label[for="makeup"]'), linkIo: bg('#link-io'),
          pill: bg('#ui-tabs .nav-link.active'),
          shadow: getComputedStyle(document.getElementById('in-trim').parentElement).boxShadow,
          modalWidth: getComputedStyle(document.querySelector('#aboutModal .modal-dialog')).maxWidth,
        };
      });
      const yellow = 'rgb(255, 205, 67)';
      assert.deepEqual([colours.ratio, colours.meter, colours.off, colours.mk, colours.linkIo, colours.pill], Array(6).fill(yellow));
      assert.notEqual(colours.ratioOff, yellow);
      assert.equal(colours.shadow, 'rgb(0, 0, 0) 3px 3px 0px 0px');
      assert.equal(colours.modalWidth, '640px');

      await editor.page.locator('img.plug-logo').first().click();
      await editor.page.locator('#aboutModal').waitFor({ state: 'visible' });
      await editor.page.locator('#aboutModalOk').click();
      await editor.page.locator('#aboutModal').waitFor({ state: 'hidden' });
      for (const [button, dialog] of [['#loadPreset', '#loadPresetModal'], ['#savePreset', '#savePresetModal']]) {
        await editor.page.locator(button).click();
        await editor.page.locator(dialog).waitFor({ state: 'visible' });
        await editor.page.locator(`${dialog} .btn-close`).click();
        await editor.page.locator(dialog).waitFor({ state: 'hidden' });
      }
    });
  });

  test('dark theme: inverted maker logo, meter in the border colour with red 1 to 3 dB, pane unchanged', async () => {
    const look = async (dark) => {
      let facts;
      await withPage({}, async (editor) => {
        await editor.openSequence({ info: { dark } });
        facts = await editor.page.evaluate(() => {
          const s = (e) => getComputedStyle(e);
          const labels = [...document.querySelectorAll('#vumeter .scaleGroup > text')];
          const ticks = [...document.querySelectorAll('#vumeter .scaleGroup > line')];
          const logo = s(document.querySelector('img.vorlak-logo'));
          return {
            theme: document.documentElement.getAttribute('data-bs-theme'),
            logo: [logo.filter, logo.opacity],
            wordmark: s(document.querySelector('img.plug-logo')).filter,
            labels: labels.map((t) => [t.textContent, s(t).fill, s(t).stroke]),
            ticks: ticks.map((t) => s(t).stroke),
            needle: s(document.querySelector('#vumeter .needleLine')).stroke,
            pane: [s(document.getElementById('filters-view')).backgroundColor, s(document.getElementById('input-val')).backgroundColor,
              s(document.getElementById('input-val')).color, s(document.querySelector('label[for="input-val"]')).color],
          };
        });
      });
      return facts;
    };
    const light = await look(1);
    const dark = await look(2);
    assert.equal(light.theme, 'light');
    assert.equal(dark.theme, 'dark');
    assert.deepEqual(light.logo, ['none', '1']);
    assert.deepEqual(dark.logo, ['invert(1)', '0.5']);
    assert.equal(dark.wordmark, 'none');
    const border = 'rgb(200, 200, 200)', danger = 'rgb(234, 134, 143)';
    assert.deepEqual(dark.labels.map(([t, fill]) => [t, fill]),
      ['-20', '-10', '-7', '-5', '-3', '-2', '-1', '0', '1', '2', '3'].map((t) => [t, Number(t) > 0 ? danger : border]));
    assert.ok(dark.labels.filter(([t]) => Number(t) > 0).every(([, , stroke]) => stroke === 'none'));
    assert.deepEqual(dark.ticks, [...Array(8).fill(border), ...Array(3).fill(danger)]);
    assert.equal(dark.needle, border);
    assert.equal(light.needle, 'rgb(0, 0, 0)');
    assert.deepEqual(light.labels.map(([, fill]) => fill), [...Array(8).fill('rgb(0, 0, 0)'), ...Array(3).fill('rgb(255, 0, 0)')]);
    assert.deepEqual(dark.pane, light.pane, 'the Compressor pane looks the same in both themes');
  });
});

describe('AAX revision', () => {
  test('differs only in layout: font size, height, dark column, knob sizes, pill texts, wide rule, About logo', async () => {
    await withPage({ revision: 'aax', width: 800, height: 600 }, async (editor) => {
      const facts = await editor.page.evaluate(() => {
        const q = (s) => document.querySelector(s);
        return {
          rootStyle: document.documentElement.getAttribute('style'),
          container: q('#t-st').className,
          pane: q('#filters-view').className,
          inner: q('#filters-view > div').className,
          row: q('#filters-view > div > .row').className,
          knobs: ['input', 'attack'].map((id) => q(`#${id}`).getBoundingClientRect().width),
          pills: [...document.querySelectorAll('#ui-tabs .nav-link')].map((a) => a.textContent),
          aboutLogo: q('#aboutModal img.vorlak-logo').getAttribute('style'),
        };
      });
      assert.equal(facts.rootStyle, 'font-size:2vw');
      assert.equal(facts.container, 'container-fluid d-flex flex-column min-vh-100 p-2 pb-3 pt-2');
      assert.doesNotMatch(facts.pane, /bg-dark/);
      assert.equal(facts.inner, 'col-12 d-flex flex-column bg-dark text-light p-2');
      assert.equal(facts.row, 'row d-flex align-items-center');
      assert.ok(Math.abs(facts.knobs[0] - 104) < 0.5 && Math.abs(facts.knobs[1] - 64) < 0.5, `knobs ${facts.knobs}`);
      assert.deepEqual(facts.pills, ['Spectrum', 'Controls']);
      assert.equal(facts.aboutLogo, 'height:42px');
    });
    await withPage({ revision: 'aax', width: 1200, height: 600 }, async (editor) => {
      const l = await layout(editor);
      assert.equal(l.pills, 'inline-flex');
      assert.notEqual(l.filtersMarginBottom, '0px', 'the wide rule leaves the Compressor pane alone');
    });
  });
});

describe('screenshots', () => {
  for (const [theme, dark] of [['light', 1], ['dark', 2]]) {
    for (const revision of ['current', 'aax']) {
      test(`${revision} editor at 800x600, ${theme} theme`, async () => {
        await withPage({ revision }, async (editor) => {
          await editor.openSequence({ info: { dark }, plains: { 2: 1, 14: 1, 17: 0 } });
          await editor.call('SCVFD(3, -5.000000)');
          await editor.page.waitForFunction(() => /rotate\(-12\.3/.test(document.querySelector('#vumeter .needleGroup').getAttribute('transform')));
          await editor.page.evaluate(() => document.fonts.ready);
          const file = path.join(artifactsDir(), `editor-${revision}-${theme}.png`);
          await editor.page.screenshot({ path: file });
          assert.equal(await editor.page.evaluate(() => document.documentElement.getAttribute('data-bs-theme')), theme);
        });
      });
    }
  }
});
