// The editor end to end with what a damaged settings folder or a hostile page can put in the
// plug-in's way: FIFOs where files belong, folders where presets are, names the plug-in refuses or the
// file system does, saves that fail, and page messages nested far deeper than any message. The
// plug-in must neither stop nor stall, must tell the page the folder as it is, and must keep its own
// output off the host's control channel.
//
// The modules come from a table (one entry per VST 3 platform profile, and the AAX module), so each
// runs the same tests.

import { test, describe, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import {
  EditorHost, eachTestInItsOwnHome, filesIn, killLeftHosts, modulesUnderTest, waitFor,
} from './support/editor-host.mjs';

after(killLeftHosts);

const PARAM_RATIO = 2;
const PER_TEST = { timeout: 180000 };
// What a failed save prints on standard error. Its file cannot take the name of a folder: EISDIR from
// the system on macOS; ERROR_ACCESS_DENIED on Windows, which its C runtime reports as EACCES. Its
// folder is a file: ENOTDIR. The AAX module's release prints nothing for a failed save.
const SAVE_ERRORS = {
  mac: { overFolder: 'Error 21 \n', notAFolder: 'Error 20 \n' },
  win: { overFolder: 'Error 13 \n', notAFolder: 'Error 20 \n' },
  aax: { overFolder: null, notAFolder: null },
};

// Waits for `expected` on the host's standard error; where the module prints nothing, checks that no
// error line came by the time `done` holds.
async function failedSaveReported(editor, expected, done) {
  if (expected) {
    await waitFor(() => editor.stderr.includes(expected), { message: `"${expected.trim()}" on standard error` });
  } else {
    await waitFor(done, { message: 'the save done' });
    assert.doesNotMatch(editor.stderr, /Error \d+ \n/, 'nothing printed');
  }
}

const mkfifo = (file) => execFileSync('mkfifo', [file]);

// The user presets the page lists.
const userPresets = (editor) => editor.page.evaluate(() =>
  [...document.querySelectorAll('#presets option.user-preset')].map((o) => o.value));

// Counts the user preset lists that reach the page from now on.
async function countLists(editor) {
  await editor.page.evaluate(() => {
    window.vkTestLists = 0;
    const shown = window.SAMFD;
    window.SAMFD = function (msgTag, dataSize, msg) {
      if (msgTag === 200) window.vkTestLists++;
      return shown(msgTag, dataSize, msg);
    };
  });
  return () => editor.page.evaluate(() => window.vkTestLists);
}

// Saves the current state under `name` through the SAVE dialog, as a user does.
async function saveFromPage(editor, name) {
  await editor.page.evaluate(() => {
    window.vkTestShown = false;
    document.getElementById('savePresetModal').addEventListener('shown.bs.modal', () => { window.vkTestShown = true; }, { once: true });
  });
  await editor.page.locator('#savePreset').click();
  await editor.page.waitForFunction(() => window.vkTestShown === true, null, { timeout: 20000 });
  await editor.page.locator('#presetName').fill(name);
  await editor.page.locator('#savePresetModalOk').click();
  await editor.page.locator('#savePresetModal').waitFor({ state: 'hidden' });
}

// Sets ratio "8" through the page's own message, and waits until the plug-in holds it: the road
// from the page to the plug-in still works, and the plug-in's UI thread still answers (so every page
// message sent before has been handled).
async function pageStillDrivesThePlugin(editor, value = 0.25, text = '8') {
  await editor.page.evaluate((v) => IPlugSendMsg({ msg: 'SPVFUI', paramIdx: 2, value: v }), value);
  await waitFor(async () => (await editor.params())[PARAM_RATIO].text === text, { message: `ratio ${text}` });
}

// Preset names by what becomes of a save, per module: refused by the plug-in without a word (no file,
// no list), written (then listed and loaded), or refused by the file system, which the module prints
// as "Error %d" (the AAX release prints nothing) while the page still gets the list. "/" and "\" are
// refused everywhere; on Windows also ":" and the device names, which would write somewhere else.
// Windows refuses control characters and < > " | ? * (EINVAL) and names of more than 255 characters
// (ENOENT to its C runtime); macOS takes those characters and refuses a name of more than 255 bytes
// (ENAMETOOLONG).
const WINDOWS_NAMES = {
  quiet: ['a/b', 'a\\b', 'a:b', 'CON', 'COM\u00b9'],
  written: ['del\x7f', 'CONSOLE'],
  failed: [['what?', 'Error 22 \n'], ['bell\x07', 'Error 22 \n'], ['n'.repeat(300), 'Error 2 \n']],
};
const PRESET_NAMES = {
  mac: {
    quiet: ['a/b', 'a\\b'],
    written: ['a:b', 'CON', 'bell\x07', 'what?'],
    failed: [['n'.repeat(300), 'Error 36 \n']],
  },
  win: WINDOWS_NAMES,
  aax: { ...WINDOWS_NAMES, failed: WINDOWS_NAMES.failed.map(([name]) => [name, null]) },
};

// Lines on the control channel that are not JSON: each breaks a reader of JSON lines.
const strayLines = (editor) => editor.events.filter((e) => e.event === 'text').map((e) => e.text);

for (const target of modulesUnderTest()) {
  describe(`${target.profile} module`, () => {
    const scope = eachTestInItsOwnHome(target, 'files-');

    // The folder as the plug-in will find it, made before the host starts.
    const settingsFolder = () => {
      target.settingsEnvironment(scope.home);
      const folder = target.settingsFolder(scope.home);
      mkdirSync(folder, { recursive: true });
      return folder;
    };

    test('page messages nested 70,000 and 1,000,000 deep are dropped and the plug-in goes on', PER_TEST, async () => {
      const editor = (scope.editor = await EditorHost.open(target, { home: scope.home }));
      for (const depth of [70000, 1000000]) {
        await editor.page.evaluate((d) => {
          let body = [0];
          for (let i = 1; i < d; i++) body = i % 2 ? { msg: body } : [body];
          IPlugSendMsg(body);
        }, depth);
        // The host is alive and its plug-in unchanged.
        const p = await editor.params();
        assert.equal(p[PARAM_RATIO].text, '4', `after ${depth} levels`);
      }
      await pageStillDrivesThePlugin(editor);
    });

    test('a FIFO named "preferences.json" neither stops the plug-in from opening nor is read', PER_TEST, async () => {
      const folder = settingsFolder();
      mkfifo(path.join(folder, 'preferences.json'));
      const editor = (scope.editor = await EditorHost.open(target, { home: scope.home }));
      assert.equal(await editor.page.evaluate(() => document.plugInfo.dark), 0, 'nothing read: Auto');
      await pageStillDrivesThePlugin(editor);
    });

    test('a FIFO named like a preset is listed, and asking for it does not stall the plug-in', PER_TEST, async () => {
      const editor = (scope.editor = await EditorHost.open(target, { home: scope.home }));
      const folder = editor.settingsFolder();
      await saveFromPage(editor, 'Real');
      await waitFor(async () => (await userPresets(editor)).includes('Real'), { message: 'Real in the list' });
      mkfifo(path.join(folder, 'Pipe.fxp'));

      // Saving again makes the plug-in list the folder again.
      const lists = await countLists(editor);
      await saveFromPage(editor, 'Real');
      await waitFor(async () => (await lists()) === 1, { message: 'the list after the save' });
      assert.deepEqual((await userPresets(editor)).sort(), ['Pipe', 'Real']);

      // The page asks for it by name: nothing may wait for a writer to the FIFO.
      await editor.page.evaluate(() => SAMFUI(101, -1, 'Pipe'));
      await pageStillDrivesThePlugin(editor);
      assert.deepEqual(filesIn(folder), ['Pipe.fxp', 'Real.fxp']);
    });

    test('the list holds every entry with the ending, sub-folders and FIFOs too; none of them loads and nothing stalls', PER_TEST, async () => {
      const folder = settingsFolder();
      const preset = Buffer.from('not read by the scan');
      writeFileSync(path.join(folder, 'Other.fxp'), preset);
      writeFileSync(path.join(folder, 'bell\x07.fxp'), preset);
      writeFileSync(path.join(folder, 'line\nbreak.fxp'), preset);
      mkdirSync(path.join(folder, 'Old.fxp'));
      mkfifo(path.join(folder, 'Pipe.fxp'));
      // A name the plug-in refuses to load from is still listed; no Windows folder holds this one.
      if (target.profile === 'mac') writeFileSync(path.join(folder, 'back\\slash.fxp'), preset);
      const editor = (scope.editor = await EditorHost.open(target, { home: scope.home }));
      await waitFor(async () => (await userPresets(editor)).length > 0, { message: 'the user presets' });
      // A name with a control character is a file name like any other on macOS; no Windows folder
      // can hold one.
      const expected = target.profile === 'mac'
        ? ['Old', 'Other', 'Pipe', 'back\\slash', 'bell\x07', 'line\nbreak']
        : ['Old', 'Other', 'Pipe'];
      assert.deepEqual((await userPresets(editor)).sort(), expected);
      for (const name of ['Old', 'Pipe', 'back\\slash']) {
        await editor.page.evaluate((n) => SAMFUI(101, -1, n), name);
        await pageStillDrivesThePlugin(editor);
        await pageStillDrivesThePlugin(editor, 0, '4');
      }
    });

    test('preset names: the plug-in refuses few without a word, the file system takes the rest or says why', PER_TEST, async () => {
      const editor = (scope.editor = await EditorHost.open(target, { home: scope.home }));
      const folder = editor.settingsFolder();
      const names = PRESET_NAMES[target.profile];
      const save = (name) => editor.page.evaluate((n) => SAMFUI(102, -1, n), name);
      const lists = await countLists(editor);

      // Refused by the plug-in: no file, and no list goes back.
      for (const name of names.quiet) await save(name);
      await pageStillDrivesThePlugin(editor);
      assert.equal(await lists(), 0, 'no message for a refused name');
      assert.deepEqual(filesIn(folder), []);

      // Taken by the file system: saved with ratio 8, listed, and loaded back.
      for (const name of names.written) {
        await save(name);
        await waitFor(async () => (await userPresets(editor)).includes(name), { message: `${JSON.stringify(name)} listed` });
      }
      for (const name of names.written) {
        await pageStillDrivesThePlugin(editor, 0, '4');
        await editor.page.evaluate((n) => SAMFUI(101, -1, n), name);
        await waitFor(async () => (await editor.params())[PARAM_RATIO].text === '8', { message: `${JSON.stringify(name)} loaded` });
      }

      // Refused by the file system: said on standard error (where the module prints it), no file, and
      // the page gets the folder's list.
      for (const [name, printed] of names.failed) {
        const before = await lists();
        await save(name);
        await waitFor(async () => (await lists()) === before + 1, { message: `the list after ${JSON.stringify(name)}` });
        if (printed) await waitFor(() => editor.stderr.includes(printed), { message: `"${printed.trim()}" on standard error` });
      }
      if (target.profile === 'aax') assert.doesNotMatch(editor.stderr, /Error \d+ \n/, 'nothing printed');
      assert.deepEqual(strayLines(editor), [], 'only JSON lines on the control channel');
      assert.deepEqual(filesIn(folder), names.written.map((n) => `${n}.fxp`).sort());
      assert.deepEqual((await userPresets(editor)).sort(), [...names.written].sort());
    });

    test('a save over a folder is reported on standard error (where the module prints it), off the control channel, and the list still comes', PER_TEST, async () => {
      const folder = settingsFolder();
      mkdirSync(path.join(folder, 'Taken.fxp'));
      writeFileSync(path.join(folder, 'Other.fxp'), 'x');
      const editor = (scope.editor = await EditorHost.open(target, { home: scope.home }));
      const lists = await countLists(editor);
      await saveFromPage(editor, 'Taken');
      await failedSaveReported(editor, SAVE_ERRORS[target.profile].overFolder, async () => (await lists()) === 1);
      await editor.params();
      assert.deepEqual(strayLines(editor), [], 'only JSON lines on the control channel');

      await waitFor(async () => (await lists()) === 1, { message: 'the list after the failed save' });
      assert.deepEqual((await userPresets(editor)).sort(), ['Other', 'Taken'], 'the folder as it is');
      assert.deepEqual(filesIn(folder), ['Other.fxp', 'Taken.fxp'], 'no new file left behind');
    });

    test('a save where the settings folder is a file prints "Error 20" on standard error (where the module prints it), never on the control channel', PER_TEST, async () => {
      target.settingsEnvironment(scope.home);
      const folder = target.settingsFolder(scope.home);
      writeFileSync(folder, 'not a folder');
      const editor = (scope.editor = await EditorHost.open(target, { home: scope.home }));
      const lists = await countLists(editor);
      await saveFromPage(editor, 'Mine');
      await waitFor(async () => (await lists()) === 1, { message: 'the list after the failed save' });
      await failedSaveReported(editor, SAVE_ERRORS[target.profile].notAFolder, async () => (await lists()) === 1);
      await editor.params();
      assert.deepEqual(strayLines(editor), [], 'only JSON lines on the control channel');
      assert.equal(readFileSync(folder, 'utf8'), 'not a folder');
    });
  });
}
