// The widest sizes a page may ask for, end to end: the page's requests reach the host unclamped, so
// every size an int holds passes from the page through the plug-in, its web view side and the web
// view to the browser, and back to the host's window. No size may wrap round to a negative one or
// collapse the page; where the browser refuses a size, the page keeps the one it had. Run under the
// sanitizers too, which stop the host at any conversion of a float beyond the int range.
//
// The modules come from a table (one entry per VST 3 platform profile, and the AAX module), so each
// runs the same test.

import { test, describe, after } from 'node:test';
import assert from 'node:assert/strict';
import { EditorHost, eachTestInItsOwnHome, killLeftHosts, modulesUnderTest, waitFor } from './support/editor-host.mjs';

after(killLeftHosts);

const PER_TEST = { timeout: 240000 };
const INT_MAX = 2147483647;

const pageSize = (editor) => editor.page.evaluate(() => [innerWidth, innerHeight]);
const ask = (editor, x, y) => editor.page.evaluate(([w, h]) => SAMFUI(-99, -1, JSON.stringify({ x: w, y: h })), [x, y]);

for (const target of modulesUnderTest()) {
  describe(`${target.profile} module`, () => {
    const scope = eachTestInItsOwnHome(target, 'sizes-');

    test('the widest sizes a page asks for reach the host whole, and the page neither wraps round nor collapses', PER_TEST, async () => {
      const editor = (scope.editor = await EditorHost.open(target, { home: scope.home }));
      const before = await pageSize(editor);
      const widest = target.host.widestSize;

      for (const [x, y, width, height] of [[INT_MAX, 600, widest, 600], [800, INT_MAX, 800, widest],
        [INT_MAX, INT_MAX, widest, widest]]) {
        await ask(editor, x, y);
        const frame = await waitFor(async () => {
          const f = await editor.frame();
          return f.view.width === width && f.view.height === height && f;
        }, { message: `the view at ${width} x ${height}` });
        assert.deepEqual(frame.window, { width, height }, 'the host window as the plug-in asked');
        const [last] = frame.requests.slice(-1);
        assert.deepEqual([last.width, last.height], [width, height]);
        assert.ok(last.uiThread);

        // The browser shows no page that wide: it keeps the size it had, for as long as we look.
        for (let look = 0; look < 5; look++) {
          assert.deepEqual(await pageSize(editor), before, 'the page keeps its size');
          await new Promise((r) => setTimeout(r, 100));
        }
      }
      // The editor closed and opened again at that size: a new web view made that wide.
      await editor.reopen();
      const [width, height] = await pageSize(editor);
      assert.ok(width > 1 && height > 1, `the reopened page is ${width} x ${height}`);

      const seen = await editor.frame();
      for (const size of [seen.window, seen.view, ...seen.requests]) {
        assert.ok(size.width > 0 && size.height > 0, `no size wrapped round: ${JSON.stringify(size)}`);
      }

      // A size the browser can show still reaches the page.
      await ask(editor, 1000, 750);
      await waitFor(async () => (await pageSize(editor)).join() === '1000,750', { message: 'the page at 1000 x 750' });
      const frame = await editor.frame();
      assert.deepEqual([frame.window, frame.view], [{ width: 1000, height: 750 }, { width: 1000, height: 750 }]);
    });
  });
}
