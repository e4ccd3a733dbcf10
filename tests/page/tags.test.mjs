// The numbers the plug-in and the page agree on: the message tags, the meter tags and the UI modes
// of editor/PageTags.h must be the numbers the page's scripts and markup use.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const read = (file) => readFileSync(path.join(root, file), 'utf8');

// enum class Name : int { A = 1, B = -2, ... } from the C++ header.
function cppEnums(text) {
  const enums = {};
  for (const m of text.matchAll(/enum class (\w+) : int \{([^}]*)\}/g)) {
    enums[m[1]] = Object.fromEntries([...m[2].matchAll(/(\w+) = (-?\d+)/g)].map((e) => [e[1], Number(e[2])]));
  }
  return enums;
}

// var kName = number; from the page's scripts.
function scriptConstants(text) {
  return Object.fromEntries([...text.matchAll(/^var (k\w+) = (-?\d+);/gm)].map((m) => [m[1], Number(m[2])]));
}

const tags = cppEnums(read('editor/PageTags.h'));
const page = {
  ...scriptConstants(read('editor/page/params.js')),
  ...scriptConstants(read('editor/page/main.js')),
};

test('the header declares the three tables', () => {
  assert.deepEqual(Object.keys(tags).sort(), ['MeterTag', 'PageMessageTag', 'UiMode']);
});

for (const [table, prefix] of [['PageMessageTag', 'kMsgTag'], ['MeterTag', 'kMeterTag'], ['UiMode', 'kUiMode']]) {
  test(`every ${table} has its page constant with the same number, and the page has no other`, () => {
    const expected = Object.fromEntries(Object.entries(tags[table]).map(([name, value]) => [prefix + name, value]));
    const actual = Object.fromEntries(Object.entries(page).filter(([name]) => name.startsWith(prefix)));
    assert.deepEqual(actual, expected);
  });
}

test('the markup uses the same numbers', () => {
  const html = read('editor/page/index.html');
  const meter = html.match(/id="vumeter"[^>]*data-messageid="(-?\d+)"/);
  assert.ok(meter, 'the meter names the tag it follows');
  assert.equal(Number(meter[1]), tags.MeterTag.GainReduction, 'the meter starts on the gain reduction');
  const uiModeSelect = html.match(/<select[^>]*id="dark"[^>]*>([\s\S]*?)<\/select>/);
  assert.ok(uiModeSelect, 'the UI mode selector');
  const options = [...uiModeSelect[1].matchAll(/<option value="(-?\d+)">(\w+)<\/option>/g)].map((m) => Number(m[1]));
  assert.deepEqual(options, Object.values(tags.UiMode).sort((a, b) => a - b));
});

