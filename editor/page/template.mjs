// The page sources are templates so that both revisions of the page come from one set of files:
//   {{#if flag}} ... {{else}} ... {{/if}}   keeps one branch (blocks do not nest)
//   {{name}}                                inserts a value
// Values are inserted in a single pass, so inlined style sheets and scripts are never re-read as
// template text.

const BLOCK = /\{\{#if (\w+)\}\}([\s\S]*?)(?:\{\{else\}\}([\s\S]*?))?\{\{\/if\}\}/g;
const VALUE = /\{\{(\w+)\}\}/g;

export function renderTemplate(text, flags, values, sourceName = 'template') {
  const kept = text.replace(BLOCK, (whole, flag, whenSet, otherwise) => {
    if (!(flag in flags)) throw new Error(`${sourceName}: unknown flag "${flag}"`);
    return flags[flag] ? whenSet : (otherwise ?? '');
  });
  if (/\{\{[#/]|\{\{else\}\}/.test(kept)) throw new Error(`${sourceName}: unbalanced or nested {{#if}} block`);
  return kept.replace(VALUE, (whole, name) => {
    if (!(name in values)) throw new Error(`${sourceName}: no value for "${name}"`);
    return values[name];
  });
}
