// The main script: plug-in information, preset list and its one load per choice, Save, About and
// the UI mode, the resize handle, the small-screen request, and bad input from the plug-in side.

import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, EditorPage, plugin, withEditorPage } from './support/browser.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

const withPage = (options, body) => withEditorPage(browser, options, body);

const theme = (editor) => editor.page.evaluate(() => document.documentElement.getAttribute('data-bs-theme'));
const aboutText = (editor) => editor.page.evaluate(() => [...document.querySelector('#aboutModal .modal-body p').childNodes]
  .map((n) => (n.nodeName === 'BR' ? '\n' : n.textContent)).join(''));

async function openDialog(editor, button, dialog) {
  await editor.page.locator(button).first().click();
  await editor.page.locator(dialog).waitFor({ state: 'visible' });
  await editor.page.waitForFunction((d) => document.querySelector(d).classList.contains('show'), dialog);
}

async function closeDialog(editor, dialog) {
  await editor.page.locator(`${dialog} .btn-close`).click();
  await editor.page.locator(dialog).waitFor({ state: 'hidden' });
}

const presetOptions = (editor) => editor.page.evaluate(() => [...document.getElementById('presets').options]
  .map((o) => [o.text, o.disabled ? 'heading' : o.className, o.selected]));

describe('plug-in information', () => {
  test('fills the About texts', async () => {
    await withPage({}, async (editor) => {
      await editor.openSequence();
      assert.equal(await aboutText(editor), 'Version 1.1.0\nCopyright 2024 Vorlak\nBuilt on Sep 19 2024');
    });
  });

  const themes = [
    // UI mode, system scheme, theme
    [0, 'light', 'light'], [0, 'dark', 'dark'], [1, 'dark', 'light'], [2, 'light', 'dark'], [7, 'dark', 'light'],
  ];
  for (const [dark, system, expected] of themes) {
    test(`UI mode ${dark} with a ${system} system gives the ${expected} theme`, async () => {
      await withPage({ colorScheme: system }, async (editor) => {
        await editor.sendDescriptions();
        await editor.sendValues();
        assert.equal(await theme(editor), 'light', 'light until the information arrives');
        await editor.sendPluginInfo({ dark });
        assert.equal(await theme(editor), expected);
      });
    });
  }
});

describe('preset list', () => {
  test('factory presets, then user presets, first factory preset selected', async () => {
    await withPage({}, async (editor) => {
      await editor.openSequence({ userPresets: ['Mine', 'Kick Drum', 'Ünïcødé ✓ 日本', '<b>bold</b>'] });
      assert.deepEqual(await presetOptions(editor), [
        ['Factory Presets', 'heading', false],
        ...plugin.FACTORY_PRESETS.map((n, i) => [n, 'factory-preset', i === 0]),
        ['User Presets', 'heading', false],
        ...['Mine', 'Kick Drum', 'Ünïcødé ✓ 日本', '<b>bold</b>'].map((n) => [n, 'user-preset', false]),
      ]);
    });
  });

  test('each choice loads once and closes the dialog, however often the list was rebuilt', async () => {
    await withPage({}, async (editor) => {
      await editor.openSequence({ userPresets: ['Mine'] });
      await editor.sendPresetList(['Mine', 'Kick Drum']);
      await editor.sendPresetList(['Mine', 'Kick Drum', 'Ünïcødé ✓ 日本']);
      const choices = [
        // option index in the list, message
        [1 + 11, { msgTag: 100, text: 'Bass' }],
        [15, { msgTag: 101, text: 'Mine' }],
        [16, { msgTag: 101, text: 'Kick Drum' }],         // a user preset named like a factory one
        [8, { msgTag: 100, text: 'Kick Drum' }],
        [17, { msgTag: 101, text: 'Ünïcødé ✓ 日本' }],
      ];
      for (const [index, expected] of choices) {
        await editor.clearSent();
        await openDialog(editor, '#loadPreset', '#loadPresetModal');
        await editor.page.locator('#presets').selectOption({ index });
        await editor.page.locator('#loadPresetModal').waitFor({ state: 'hidden' });
        assert.deepEqual(await editor.sentMessages(), [{ ...expected, ctrlTag: -1, data: plugin.base64OfText(expected.text) }]);
      }
    });
  });

  test('choosing the preset that stands selected loads nothing', async () => {
    await withPage({}, async (editor) => {
      await editor.openSequence({ userPresets: ['Mine'] });
      await openDialog(editor, '#loadPreset', '#loadPresetModal');
      await editor.page.locator('#presets').focus();
      await editor.page.keyboard.press('ArrowUp');   // above "Empty" is only the heading
      await editor.page.keyboard.press('Home');
      assert.deepEqual(await editor.sentMessages(), []);
      await editor.page.keyboard.press('ArrowDown');
      await editor.page.locator('#loadPresetModal').waitFor({ state: 'hidden' });
      assert.deepEqual((await editor.sentMessages()).map((m) => [m.msgTag, m.text]), [[100, 'Kick Drum Auto']]);
    });
  });

  test('a list before any plug-in information holds only the factory heading until the next list', async () => {
    await withPage({}, async (editor) => {
      await editor.sendDescriptions();
      await editor.sendValues();
      await editor.sendPresetList(['Mine']);
      assert.deepEqual(await presetOptions(editor), [['Factory Presets', 'heading', false]]);
      await editor.sendPluginInfo();
      assert.equal((await presetOptions(editor)).length, 1);
      await editor.sendPresetList(['Mine']);
      assert.equal((await presetOptions(editor)).length, 1 + 13 + 1 + 1);
    });
  });
});

describe('bad input from the plug-in side', () => {
  test('payloads that are not JSON, or not base64, change nothing; other tags are ignored', async () => {
    await withPage({}, async (editor) => {
      await editor.openSequence({ info: { dark: 2 }, userPresets: ['Mine'] });
      const before = { about: await aboutText(editor), presets: await presetOptions(editor), theme: await theme(editor) };
      const bad = [
        plugin.samfd(plugin.TAG.PluginInfo, '{"dark":1,'),
        plugin.samfd(plugin.TAG.PluginInfo, '[1, 2]'),
        plugin.samfd(plugin.TAG.PluginInfo, 'null'),
        plugin.samfdBytes(plugin.TAG.PluginInfo, '%%%'),
        plugin.samfd(plugin.TAG.UserPresetList, 'not json'),
        plugin.samfdBytes(plugin.TAG.UserPresetList, '!!'),
        plugin.samfd(5, plugin.pluginInfoJson({ dark: 1 })),
        plugin.samfd(plugin.TAG.LoadFactoryPreset, '["x"]'),
        'SMMFD(144, 60, 100)',
      ];
      for (const script of bad) await editor.call(script);
      assert.deepEqual({ about: await aboutText(editor), presets: await presetOptions(editor), theme: await theme(editor) }, before);
      assert.deepEqual(await editor.page.evaluate(() => document.plugInfo.dark), 2);
      // Still working afterwards.
      await editor.sendPresetList(['Other']);
      assert.equal((await presetOptions(editor)).at(-1)[0], 'Other');
      assert.deepEqual(await editor.sent(), []);
    });
  });

  test('received names outside ASCII, and invalid UTF-8, arrive as text', async () => {
    await withPage({}, async (editor) => {
      await editor.openSequence({ info: { factoryPresets: ['Émpty', 'Bässe'] } });
      const invalid = Buffer.concat([Buffer.from('["a'), Buffer.from([0xe9]), Buffer.from('b"]')]).toString('base64');
      await editor.call(plugin.samfdBytes(plugin.TAG.UserPresetList, invalid));
      assert.deepEqual((await presetOptions(editor)).map(([t]) => t), ['Factory Presets', 'Émpty', 'Bässe', 'User Presets', 'a\uFFFDb']);
    });
  });
});

describe('Save Preset', () => {
  test('sends the typed name as it stands, empty too, and keeps it for the next opening', async () => {
    await withPage({}, async (editor) => {
      await editor.openSequence();
      for (const name of ['My Comp', 'Mon préset ✓ 🎛', '']) {
        await editor.clearSent();
        await openDialog(editor, '#savePreset', '#savePresetModal');
        await editor.page.locator('#presetName').fill(name);
        await editor.page.locator('#savePresetModalOk').click();
        await editor.page.locator('#savePresetModal').waitFor({ state: 'hidden' });
        assert.deepEqual(await editor.sentMessages(), [{ msgTag: 102, ctrlTag: -1, text: name, data: plugin.base64OfText(name) }]);
      }
      await openDialog(editor, '#savePreset', '#savePresetModal');
      await editor.page.locator('#presetName').fill('Kept');
      await closeDialog(editor, '#savePresetModal');
      await openDialog(editor, '#savePreset', '#savePresetModal');
      assert.equal(await editor.page.locator('#presetName').inputValue(), 'Kept');
    });
  });

  test('a name that has no UTF-8 form sends nothing, and the page carries on', async () => {
    await withPage({}, async (editor) => {
      await editor.openSequence();
      await openDialog(editor, '#savePreset', '#savePresetModal');
      await editor.page.locator('#presetName').evaluate((e) => { e.value = 'broken \uD800 name'; });
      await editor.page.locator('#savePresetModalOk').click();
      await editor.page.locator('#savePresetModal').waitFor({ state: 'hidden' });
      assert.deepEqual(await editor.sent(), []);
      await openDialog(editor, '#savePreset', '#savePresetModal');
      await editor.page.locator('#presetName').fill('fine');
      await editor.page.locator('#savePresetModalOk').click();
      assert.deepEqual((await editor.sentMessages()).map((m) => m.text), ['fine']);
    });
  });
});

describe('About and UI mode', () => {
  test('one SetUiMode per change however often the dialog opened; the choice sticks', async () => {
    await withPage({ colorScheme: 'light' }, async (editor) => {
      await editor.openSequence({ info: { dark: 0 } });
      for (let i = 0; i < 3; i++) {
        await openDialog(editor, 'img.plug-logo', '#aboutModal');
        assert.equal(await editor.page.locator('#dark').inputValue(), '0');
        await closeDialog(editor, '#aboutModal');
      }
      await openDialog(editor, 'img.plug-logo', '#aboutModal');
      await editor.page.locator('#dark').selectOption('2');
      const sent = await editor.sent();
      assert.equal(sent.length, 1);
      assert.deepEqual(sent[0], { msg: 'SAMFUI', msgTag: 999, ctrlTag: -1, data: plugin.base64OfText('{"dark":"2"}') });
      assert.equal(await theme(editor), 'dark');
      await editor.page.locator('#aboutModalOk').click();
      await editor.page.locator('#aboutModal').waitFor({ state: 'hidden' });
      assert.equal(await editor.page.evaluate(() => document.plugInfo.dark), '2');

      // A change of the system scheme leaves an explicit choice alone.
      await editor.page.emulateMedia({ colorScheme: 'dark' });
      await editor.page.emulateMedia({ colorScheme: 'light' });
      assert.equal(await theme(editor), 'dark');

      await openDialog(editor, 'img.plug-logo', '#aboutModal');
      assert.equal(await editor.page.locator('#dark').inputValue(), '2');
      await editor.page.locator('#dark').selectOption('0');
      assert.equal(await theme(editor), 'light');
      await editor.page.emulateMedia({ colorScheme: 'dark' });
      await editor.page.waitForFunction(() => document.documentElement.getAttribute('data-bs-theme') === 'dark');
      await editor.page.emulateMedia({ colorScheme: 'light' });
      await editor.page.waitForFunction(() => document.documentElement.getAttribute('data-bs-theme') === 'light');
      assert.deepEqual((await editor.sentMessages()).map((m) => [m.msgTag, m.text]), [[999, '{"dark":"2"}'], [999, '{"dark":"0"}']]);
    });
  });
});

describe('editor size', () => {
  for (const [screenHeight, asks] of [[899, true], [900, false], [600, true], [1080, false]]) {
    test(`a screen ${screenHeight} pixels high ${asks ? 'asks for 800 x 600 once' : 'asks for nothing'} at start-up`, async () => {
      await withPage({ screenHeight }, async (editor) => {
        await editor.openSequence();
        const expected = asks ? [{ msgTag: -99, ctrlTag: -1, text: '{"x":800,"y":600}' }] : [];
        assert.deepEqual((await editor.sentMessages()).map(({ msgTag, ctrlTag, text }) => ({ msgTag, ctrlTag, text })), expected);
      });
    });
  }

  test('the resize handle: a 48-pixel yellow corner at the bottom right', async () => {
    await withPage({}, async (editor) => {
      assert.equal(await editor.page.locator('#resize-handle').count(), 0, 'added only once the controls exist');
      await editor.openSequence();
      const handle = await editor.page.evaluate(() => {
        const h = document.body.lastElementChild;
        const s = getComputedStyle(h);
        const r = h.getBoundingClientRect();
        return { position: s.position, right: r.right, bottom: r.bottom, width: r.width, height: r.height,
          borders: [s.borderBottom, s.borderRight, s.borderTopWidth, s.borderLeftWidth] };
      });
      assert.deepEqual(handle, {
        position: 'absolute', right: 800, bottom: 600, width: 48, height: 48,
        borders: ['8px solid rgb(255, 205, 67)', '8px solid rgb(255, 205, 67)', '0px', '0px'],
      });
      const box = await editor.page.locator('#resize-handle').boundingBox();
      await editor.page.mouse.move(box.x + 20, box.y + 20);
      assert.equal(await editor.page.locator('#resize-handle').evaluate((e) => e.style.cursor), 'nwse-resize');
    });
  });

  const drags = [
    // platform, device pixel ratio, pointer x positions, requested sizes
    { platform: null, dpr: 1, xs: [700, 300, 100], sizes: [[700, 525], [400, 300], [400, 300]] },
    { platform: 'Win32', dpr: 1.5, xs: [700, 200], sizes: [[1050, 787.5], [400, 300]] },
    { platform: 'MacIntel', dpr: 2, xs: [700], sizes: [[700, 525]] },
  ];
  for (const d of drags) {
    test(`dragging the handle (${d.platform || 'Linux'}, ratio ${d.dpr}) asks for sizes at the start-up aspect ratio`, async () => {
      await withPage({ platform: d.platform, deviceScaleFactor: d.dpr }, async (editor) => {
        await editor.openSequence();
        await editor.clearSent();
        const box = await editor.page.locator('#resize-handle').boundingBox();
        await editor.page.mouse.move(box.x + 20, box.y + 20);
        await editor.page.mouse.down();
        for (const x of d.xs) await editor.page.mouse.move(x, 500);
        await editor.page.mouse.up();
        await editor.page.mouse.move(650, 450);
        const sent = await editor.sentMessages();
        assert.deepEqual(sent.map((m) => [m.msgTag, m.ctrlTag]), d.xs.map(() => [-99, -1]), 'one request per move while held, none after');
        assert.deepEqual(sent.map((m) => JSON.parse(m.text)).map(({ x, y }) => [x, y]), d.sizes);
        assert.ok(sent.every((m) => /^\{"x":[\d.]+,"y":[\d.]+\}$/.test(m.text)));
      });
    });
  }

  // Holds the resize handle and moves the pointer to each of `xs` (at `clientY`); the size the page
  // asks for at each. Past the window's edge the events come from the window as the host delivers them.
  async function requestsWhileDragging(editor, xs, clientY) {
    await editor.openSequence();
    await editor.clearSent();
    const box = await editor.page.locator('#resize-handle').boundingBox();
    await editor.page.mouse.move(box.x + 20, box.y + 20);
    await editor.page.mouse.down();
    const sizes = await editor.page.evaluate(([positions, y]) => positions.map((clientX) => {
      window.__sent.length = 0;
      window.dispatchEvent(new MouseEvent('mousemove', { clientX, clientY: y, buttons: 1 }));
      return JSON.parse(new TextDecoder().decode(Uint8Array.from(atob(JSON.parse(window.__sent[0]).data), (c) => c.charCodeAt(0))));
    }), [xs, clientY]);
    await editor.page.mouse.up();
    return sizes;
  }

  test('pointer positions beyond the limits keep requesting the limit (Windows, ratio 1.5)', async () => {
    await withPage({ platform: 'Win32', deviceScaleFactor: 1.5 }, async (editor) => {
      const sizes = await requestsWhileDragging(editor, [1000, 3000, 10], 500);
      assert.deepEqual(sizes, [{ x: 1500, y: 1125 }, { x: 1600, y: 1200 }, { x: 400, y: 300 }]);
    });
  });

  // A page that builds its controls at a size far from 800 by 600 (the host resized the editor, then
  // the page loaded again) asks for sizes between half and twice the width it started at, at its own
  // aspect ratio, whatever the editor's size limits.
  const starts = [
    { width: 2000, height: 1500, xs: [5000, 10], sizes: [[4000, 3000], [1000, 750]] },
    { width: 1800, height: 600, xs: [3000, 10], sizes: [[3000, 1000], [900, 300]] },
    { width: 450, height: 150, xs: [3000, 10], sizes: [[900, 300], [225, 75]] },
  ];
  for (const s of starts) {
    test(`a page that started at ${s.width} x ${s.height} asks for half to twice that width`, async () => {
      await withPage({ width: s.width, height: s.height }, async (editor) => {
        const sizes = await requestsWhileDragging(editor, s.xs, 100);
        assert.deepEqual(sizes.map(({ x, y }) => [Math.round(x * 1e6) / 1e6, Math.round(y * 1e6) / 1e6]), s.sizes);
      });
    });
  }

  test('no resize handle on iOS', async () => {
    await withPage({ userAgent: 'Mozilla/5.0 (iPad; CPU OS 17_0 like Mac OS X) iOS' }, async (editor) => {
      await editor.openSequence();
      assert.equal(await editor.page.locator('#resize-handle').count(), 0);
    });
  });
});
