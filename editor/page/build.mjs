#!/usr/bin/env node
// Builds the editor page: inlines Bootstrap, the fonts, the images and the page's own styles and
// scripts into one self-contained document per revision, then writes the C++ source that carries
// each document as base64 text together with its decoded length.
//
//   node build.mjs --root <repository root> --out <folder>
//
// Writes <folder>/page-current.html, <folder>/page-aax.html and one C++ source per revision,
// <folder>/EditorPageDataCurrent.cpp and <folder>/EditorPageDataAax.cpp, so that each module links
// only the revision it carries.

import { readFileSync, writeFileSync, mkdirSync, existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { renderTemplate } from './template.mjs';
import { makeWordmark, makeMakerLogo } from './make-images.mjs';

const pageDir = path.dirname(fileURLToPath(import.meta.url));

function parseArgs(argv) {
  const args = { root: path.resolve(pageDir, '..', '..'), out: null };
  for (let i = 2; i < argv.length; i++) {
    if (argv[i] === '--root') args.root = path.resolve(argv[++i]);
    else if (argv[i] === '--out') args.out = path.resolve(argv[++i]);
    else throw new Error(`unknown argument ${argv[i]}`);
  }
  if (!args.out) throw new Error('usage: node build.mjs --root <repository root> --out <folder>');
  return args;
}

// The page is built against exactly these package releases.
const PACKAGES = {
  'bootstrap-css': '5.3.0-alpha1',
  'bootstrap-js': '5.3.2',
  '@fontsource/oxanium': '5.3.0',
  '@fontsource/titillium-web': '5.3.0',
};

function packageFile(root, name, file) {
  const full = path.join(root, 'node_modules', name, file);
  if (!existsSync(full)) {
    throw new Error(`${full} is missing: run \`npm ci\` in ${root}`);
  }
  return full;
}

function checkPackages(root) {
  for (const [name, version] of Object.entries(PACKAGES)) {
    const manifest = JSON.parse(readFileSync(packageFile(root, name, 'package.json'), 'utf8'));
    if (manifest.version !== version) {
      throw new Error(`node_modules/${name} is ${manifest.version}, the page needs ${version}: run \`npm ci\` in ${root}`);
    }
  }
}

function dataUrl(mime, bytes) {
  return `data:${mime};base64,${Buffer.from(bytes).toString('base64')}`;
}

function withoutSourceMaps(text) {
  return text.replace(/\n?\/[*/]# sourceMappingURL=[^\n]*?(\*\/)?(?=\n|$)/g, '');
}

// The document is kept to plain ASCII: characters beyond it in a style sheet become CSS escapes.
function cssAscii(text) {
  return text.replace(/[^\x00-\x7f]/gu, (ch) => `\\${ch.codePointAt(0).toString(16)} `);
}

function jsAscii(text) {
  return text.replace(/[^\x00-\x7f]/g, (ch) => `\\u${ch.charCodeAt(0).toString(16).padStart(4, '0')}`);
}

function inlineable(text, tag, source) {
  if (new RegExp(`</${tag}`, 'i').test(text)) throw new Error(`${source} contains </${tag} and cannot be inlined`);
  return text;
}

const REVISIONS = {
  current: {
    flags: { aax: false },
    values: {
      rootFontSize: '1.8vw',
      containerHeight: 'vh-100',
      knobLarge: 'width:17vh;height:17vh;border-radius:50%!important;text-align:center;padding:1vw',
      indicatorLarge: 'margin:auto;width:1.4vh;height:4vh;border-radius:1.4vh',
      knobSmall: 'width:11vh;height:11vh;border-radius:50%!important;text-align:center;padding:1vh',
      indicatorSmall: 'margin:auto;width:1.4vh;height:1.4vh;border-radius:1vh',
      pillFilters: 'Compressor',
      pillControls: 'Extras',
      aboutMakerLogoAttributes: 'class="vorlak-logo w-100 mb-3"',
    },
  },
  aax: {
    flags: { aax: true },
    values: {
      rootFontSize: '2vw',
      containerHeight: 'min-vh-100',
      knobLarge: 'width:13vw;height:13vw;border-radius:50%!important;text-align:center;padding:1vw',
      indicatorLarge: 'margin:auto;width:1vw;height:3vw;border-radius:1vw',
      knobSmall: 'width:8vw;height:8vw;border-radius:50%!important;text-align:center;padding:1vw',
      indicatorSmall: 'margin:auto;width:1vw;height:1vw;border-radius:1vw',
      pillFilters: 'Spectrum',
      pillControls: 'Controls',
      aboutMakerLogoAttributes: 'class="vorlak-logo mb-3" style="height:42px"',
    },
  },
};

function buildDocument(root, revision) {
  const { flags, values } = REVISIONS[revision];
  const read = (file) => readFileSync(path.join(pageDir, file), 'utf8');

  const wordmark = dataUrl('image/png', makeWordmark());
  const makerLogo = dataUrl('image/png', makeMakerLogo());
  const pageCss = renderTemplate(read('page.css'), flags, {
    oxaniumWoff: dataUrl('font/woff', readFileSync(packageFile(root, '@fontsource/oxanium', 'files/oxanium-latin-400-normal.woff'))),
    titilliumWoff2: dataUrl('font/woff2', readFileSync(packageFile(root, '@fontsource/titillium-web', 'files/titillium-web-latin-400-normal.woff2'))),
  }, 'page.css');

  const bootstrapCss = withoutSourceMaps(readFileSync(packageFile(root, 'bootstrap-css', 'dist/css/bootstrap.min.css'), 'utf8'));
  const bootstrapJs = withoutSourceMaps(readFileSync(packageFile(root, 'bootstrap-js', 'dist/js/bootstrap.bundle.min.js'), 'utf8'));

  const html = renderTemplate(read('index.html'), flags, {
    ...values,
    aboutMakerLogo: `<img ${values.aboutMakerLogoAttributes} src="${makerLogo}" alt="Vorlak">`,
    wordmark,
    makerLogo,
    bootstrapCss: inlineable(cssAscii(bootstrapCss.trim()), 'style', 'bootstrap.min.css'),
    pageCss: inlineable(cssAscii(pageCss.trim()), 'style', 'page.css'),
    bootstrapJs: inlineable(jsAscii(bootstrapJs.trim()), 'script', 'bootstrap.bundle.min.js'),
    paramsJs: inlineable(jsAscii(read('params.js').trim()), 'script', 'params.js'),
    icontrolsJs: inlineable(jsAscii(read('icontrols.js').trim()), 'script', 'icontrols.js'),
    mainJs: inlineable(jsAscii(read('main.js').trim()), 'script', 'main.js'),
  }, 'index.html');

  const bytes = Buffer.from(html, 'utf8');
  for (let i = 0; i < bytes.length; i++) {
    if (bytes[i] === 0 || bytes[i] > 0x7f) throw new Error(`${revision} page: byte ${bytes[i]} at ${i} is not plain ASCII text`);
  }
  return bytes;
}

// Adjacent string literals of moderate length; the compiler joins them into one array.
function cppStringLiteral(text, indent) {
  const pieces = [];
  for (let i = 0; i < text.length; i += 4096) pieces.push(`${indent}"${text.slice(i, i + 4096)}"`);
  return pieces.length > 0 ? pieces.join('\n') : `${indent}""`;
}

function cppSource(documents) {
  const lines = [
    '// Generated by editor/page/build.mjs from the sources in editor/page/. Do not edit.',
    '#include <cstddef>',
    '',
    'namespace vorlak::page_data {',
    '',
  ];
  for (const [name, bytes] of documents) {
    const base64 = bytes.toString('base64');
    lines.push(`extern const char k${name}Text[] =`);
    lines.push(`${cppStringLiteral(base64, '    ')};`);
    lines.push(`extern const std::size_t k${name}TextLength = ${base64.length};`);
    lines.push(`extern const std::size_t k${name}DecodedLength = ${bytes.length};`);
    lines.push('');
  }
  lines.push('}  // namespace vorlak::page_data', '');
  return lines.join('\n');
}


function main() {
  const { root, out } = parseArgs(process.argv);
  checkPackages(root);
  mkdirSync(out, { recursive: true });
  const current = buildDocument(root, 'current');
  const aax = buildDocument(root, 'aax');
  writeFileSync(path.join(out, 'page-current.html'), current);
  writeFileSync(path.join(out, 'page-aax.html'), aax);
  writeFileSync(path.join(out, 'EditorPageDataCurrent.cpp'), cppSource([['Current', current]]));
  writeFileSync(path.join(out, 'EditorPageDataAax.cpp'), cppSource([['Aax', aax]]));
  console.log(`editor page: current ${current.length} bytes, AAX ${aax.length} bytes`);
}

try {
  main();
} catch (e) {
  console.error(`editor page build failed: ${e.message}`);
  process.exit(1);
}
