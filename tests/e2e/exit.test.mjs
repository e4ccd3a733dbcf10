// A host quits with its plug-in's editor open, as a user quits a host: again and again, each time
// with scripts on their way between the plug-in and its page, and with control lines still queued when
// it quits or is sent SIGTERM; and after control lines whose bytes are not UTF-8. Every host must end
// cleanly (exit status 0, no signal), whichever module it ran.
//
// The modules come from a table (one entry per VST 3 platform profile, and the AAX module), so each
// runs the same test.

import { test, describe, after } from 'node:test';
import assert from 'node:assert/strict';
import { EditorHost, freshHome, killLeftHosts, modulesUnderTest, removeHome } from './support/editor-host.mjs';

after(killLeftHosts);

// Quits that leave work under way are what can go wrong, and they do not go wrong every time: often
// enough to see such a fault in nearly every run.
const ROUNDS = 8;

for (const target of modulesUnderTest()) {
  describe(`${target.profile} module`, () => {
    test(`${ROUNDS} times: open, a few page scripts, quit; the host exits cleanly each time`, { timeout: ROUNDS * 60000 }, async () => {
      for (let round = 1; round <= ROUNDS; round++) {
        const home = freshHome(`exit-${target.profile}-${round}`);
        let editor;
        try {
          editor = await EditorHost.open(target, { home });
          // The page changes a value, the host sets others and quits at once: scripts are on their
          // way to the page (and their completions back) as the host goes.
          for (let i = 0; i < 5; i++) {
            await editor.page.evaluate((v) => IPlugSendMsg({ msg: 'SPVFUI', paramIdx: 0, value: v }), 0.2 + 0.1 * i);
            editor.child.stdin.write(`setnormalized ${target.host.reference(1)} ${0.3 + 0.1 * i}\n`);
          }
          // Their completions come back within milliseconds; the quit meets some of them on the way.
          await new Promise((r) => setTimeout(r, 5 * round));
          editor.quit();
          await editor.close();
        } catch (e) {
          await editor?.close().catch(() => {});
          assert.fail(`round ${round}: ${e.message}`);
        } finally {
          removeHome(home);
        }
      }
    });

    // Lines the host has read but not run when it quits are dropped with everything they hold: a
    // host under the leak checker exits 1 for any that stays behind.
    test('lines still queued at the quit, or at SIGTERM, go with the host, which exits cleanly', { timeout: 240000 }, async () => {
      const lines = (n) => `frame\nparams\n`.repeat(n);
      const home = freshHome(`exit-lines-${target.profile}`);
      const editors = [];
      try {
        // "quit" and 100 more lines in one write: the quit runs first, the rest never runs.
        const first = await EditorHost.open(target, { home });
        editors.push(first);
        first.quitSent = true;
        first.child.stdin.write(`quit\n${lines(50)}`);
        await first.close();
        assert.equal(first.events.filter((e) => e.reply && e.reply !== 'quit').length, 0, 'nothing ran after the quit');

        // A signal with many lines on their way: sent once the host has answered a line that came
        // after many others, so that the reader has queued the lines behind it, and with more lines
        // still coming while the host closes down. None of the lines queued at the signal runs.
        const second = await EditorHost.open(target, { home });
        editors.push(second);
        const from = second.events.length;
        second.child.stdin.write(`${lines(200)}stats\n${lines(1000)}`);
        await second.nextEvent((e) => e.reply === 'stats', { from, timeout: 120000 });
        second.child.kill('SIGTERM');
        const more = setInterval(() => second.exited || second.child.stdin.write('outputs\n'.repeat(10)), 2);
        try {
          await second.close();
        } finally {
          clearInterval(more);
        }
        const since = second.events.slice(from);
        const behind = since.slice(since.findIndex((e) => e.reply === 'stats') + 1);
        assert.ok(behind.filter((e) => e.reply === 'frame' || e.reply === 'params').length < 2000,
          'the lines queued at the signal did not run');
      } finally {
        for (const editor of editors) await editor.close().catch(() => {});
        removeHome(home);
      }
    });

    // Control lines are bytes, and not always UTF-8: in a command's name, in what a command repeats
    // in its error or its answer, in a path. Each answer is a JSON line in UTF-8 (such bytes become
    // U+FFFD), and the host goes on and exits cleanly.
    test('control lines that are not UTF-8 are answered in UTF-8, and the host goes on', { timeout: 240000 }, async () => {
      const home = freshHome(`exit-bytes-${target.profile}`);
      // Each line as bytes (latin1 turns each \xNN into that byte), and the reply it brings.
      const rows = [
        { what: 'a command name', line: '\xff', reply: '\ufffd' },
        { what: 'a parameter name set refuses', line: 'set \xff=1', reply: 'set', refused: true },
        { what: 'an ID setnormalized refuses', line: 'setnormalized \xff 0.5', reply: 'setnormalized', refused: true },
        { what: 'a preset name (an overlong "/")', line: 'preset \xc0\xaf', reply: 'preset', refused: true },
        { what: 'a screenshot path', line: `screenshot ${home}/\xff.png`, reply: 'screenshot' },
        { what: 'a track name', line: 'track \xff\xfe', reply: 'track' },
        { what: 'a size', line: 'resize \xff', reply: 'resize', refused: true },
      ];
      let editor;
      try {
        editor = await EditorHost.open(target, { home });
        for (const row of rows) {
          const from = editor.events.length;
          editor.child.stdin.write(Buffer.from(`${row.line}\nparams\n`, 'latin1'));
          try {
            const answer = await editor.nextEvent((e) => e.reply === row.reply, { from });
            await editor.nextEvent((e) => e.reply === 'params', { from });
            assert.ok(editor.controlChannelIsUtf8(), 'the answers are UTF-8');
            if (row.refused) assert.equal(answer.ok, false, 'refused');
          } catch (e) {
            throw new Error(`${row.what}: ${e.message}`);
          }
        }
        assert.deepEqual(editor.events.filter((e) => e.event === 'text'), [], 'every answer is a JSON line');
        await editor.close();
      } finally {
        await editor?.close().catch(() => {});
        removeHome(home);
      }
    });
  });
}
