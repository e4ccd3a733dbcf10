// A host quits with its plug-in's editor open, as a user quits a host: again and again, each time
// with scripts on their way between the plug-in and its page, and with control lines still queued when
// it quits or is sent SIGTERM. Every host must end cleanly (exit status 0, no signal), whichever
// module it ran.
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

        // A signal with many lines on their way.
        const second = await EditorHost.open(target, { home });
        editors.push(second);
        second.child.stdin.write(lines(200));
        second.child.kill('SIGTERM');
        await second.close();
      } finally {
        for (const editor of editors) await editor.close().catch(() => {});
        removeHome(home);
      }
    });
  });
}
