// Stand-in for the plug-in side of the bridge: its parameter table, the texts it sends and the
// exact script calls it evaluates in the page ("SCMFD", "SPVFD", "SCVFD", "SAMFD").

export const PARAMS = [
  { name: 'input', type: 'float', min: -60, max: 0, def: -24, step: 0.1, label: 'dB' },
  { name: 'output', type: 'float', min: -60, max: 0, def: -24, step: 0.1, label: 'dB' },
  { name: 'ratio', type: 'enum', min: 0, max: 4, def: 0, step: 1, label: '', texts: ['4', '8', '12', '20', 'All'] },
  { name: 'attack', type: 'float', min: 1, max: 7, def: 3, step: 0.1, label: '' },
  { name: 'release', type: 'float', min: 1, max: 7, def: 5, step: 0.1, label: '' },
  { name: 'comp. off', type: 'bool', min: 0, max: 1, def: 0, step: 1, label: '', texts: ['off', 'on'] },
  { name: 'analog', type: 'bool', min: 0, max: 1, def: 1, step: 1, label: '', texts: ['off', 'on'] },
  { name: 'hiss', type: 'bool', min: 0, max: 1, def: 1, step: 1, label: '', texts: ['off', 'on'] },
  { name: 'target GR', type: 'float', min: -20, max: 0, def: -5, step: 0.5, label: 'dB' },
  { name: 'auto GR', type: 'bool', min: 0, max: 1, def: 0, step: 1, label: '', texts: ['off', 'on'] },
  { name: 'auto Att/Rel', type: 'bool', min: 0, max: 1, def: 0, step: 1, label: '', texts: ['off', 'on'] },
  { name: 'input trim', type: 'float', min: -30, max: 15, def: 0, step: 0.1, label: 'dB' },
  { name: 'output trim', type: 'float', min: -30, max: 15, def: 0, step: 0.1, label: 'dB' },
  { name: 'link I/O', type: 'bool', min: 0, max: 1, def: 0, step: 1, label: '', texts: ['off', 'on'] },
  { name: 'makeup gain', type: 'bool', min: 0, max: 1, def: 0, step: 1, label: '', texts: ['off', 'on'] },
  { name: 'auto gain', type: 'bool', min: 0, max: 1, def: 0, step: 1, label: '', texts: ['off', 'on'] },
  { name: 'auto gain target', type: 'enum', min: 0, max: 3, def: 0, step: 1, label: '', texts: ['0VU', '+1VU', '+2VU', '+3VU'] },
  { name: 'Bypass', type: 'bool', min: 0, max: 1, def: 0, step: 1, label: '', texts: ['off', 'on'] },
  { name: 'oversampling', type: 'enum', min: 0, max: 3, def: 0, step: 1, label: '', texts: ['Auto', '2x', '4x', '8x'] },
  { name: 'Dry/Wet', type: 'float', min: 0, max: 100, def: 100, step: 1, label: '%' },
];

export const FACTORY_PRESETS = [
  'Empty', 'Kick Drum Auto', 'Snare Drum Auto', 'Drums Room Auto', 'Drums Bus Auto', 'Bass Auto', 'Vocals Auto',
  'Kick Drum', 'Snare Drum', 'Drums Room', 'Drums Bus', 'Bass', 'Vocals',
];

// "%f": fixed point with six digits.
export const f6 = (x) => x.toFixed(6);

export function base64OfText(text) {
  return Buffer.from(text, 'utf8').toString('base64');
}

export function textOfBase64(encoded) {
  return Buffer.from(encoded, 'base64').toString('utf8');
}

export function normalized(index, plain) {
  const p = PARAMS[index];
  return Math.min(1, Math.max(0, (plain - p.min) / (p.max - p.min)));
}

export function plainOf(index, norm) {
  const p = PARAMS[index];
  return p.min + (p.max - p.min) * norm;
}

// The description text, piece by piece as the plug-in writes it.
export function descriptionJson(index, plain = PARAMS[index].def) {
  const p = PARAMS[index];
  const text = p.texts ? p.texts[Math.trunc(plain)] : undefined;
  const label = text ? '' : p.label;
  return '{' + `"id":${index}, ` + `"name":"${p.name}", ` + `"type":"${p.type}", ` +
    `"min":${f6(p.min)}, ` + `"max":${f6(p.max)}, ` + `"default":${f6(p.def)}, ` + `"step":${f6(p.step)}, ` +
    '"rate":"control",' + '"displayType":0,' + `"label":"${label}"` + '}';
}

export const scmfd = (ctrlTag, msgTag, text) => {
  const b64 = base64OfText(text);
  return `SCMFD(${ctrlTag}, ${msgTag}, ${b64.length + 1}, "${b64}")`;
};
export const spvfd = (index, norm) => `SPVFD(${index}, ${f6(norm)})`;
export const scvfd = (tag, value) => `SCVFD(${tag}, ${f6(value)})`;
export const samfdBytes = (tag, b64) => `SAMFD(${tag}, ${b64.length + 1}, "${b64}")`;
export const samfd = (tag, text) => samfdBytes(tag, base64OfText(text));

export function pluginInfoJson({ dark = 0, trackname = '', factoryPresets = FACTORY_PRESETS } = {}) {
  // Members in byte order of their keys, compact, non-ASCII unescaped.
  return JSON.stringify({
    buildDate: 'Sep 19 2024',
    copyright: 'Copyright 2024 Vorlak',
    dark,
    factoryPresets,
    height: 600,
    manufacturer: 'Vorlak',
    name: 'VorlakK52',
    trackname,
    version: '1.1.0',
    width: 800,
  });
}

export const TAG = {
  ParameterDescription: -1, PluginInfo: -2, UserPresetList: 200,
  LoadFactoryPreset: 100, LoadUserPreset: 101, SaveUserPreset: 102, SetUiMode: 999, ResizeEditor: -99,
};
export const METER = { InputLevel: 1, OutputLevel: 2, GainReduction: 3 };
