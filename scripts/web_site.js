#!/usr/bin/env node
// Writes the browser build's site: every file but the page and its service worker under a
// name carrying its content's hash (so a cache never pairs an old script with a new wasm),
// the page and the service worker pointing at those names, and a brotli and a gzip copy of
// every file that compresses. Run by the build:
//   web_site.js --shell WEB_DIR --program PROGRAM_DIR --icons ICON_DIR --generated GENERATED_DIR --out SITE_DIR
// Each file is written beside its place and renamed over it; files an earlier run wrote and
// this one did not are removed (listed in SITE_DIR/site-files.txt), nothing else.
'use strict';

const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');

const kHashLength = 10;
const kListName = 'site-files.txt';
const kCompressed = /\.(html|js|css|wasm|svg|webmanifest|txt)$/;

function option(name) {
  const i = process.argv.indexOf(name);
  if (i < 0 || i + 1 >= process.argv.length) throw new Error(`missing ${name} DIR`);
  return path.resolve(process.argv[i + 1]);
}

const hashOf = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex').slice(0, kHashLength);

// name.ext -> name.HASH.ext
function versioned(name, bytes) {
  const ext = path.extname(name);
  return `${name.slice(0, name.length - ext.length)}.${hashOf(bytes)}${ext}`;
}

// Each occurrence of a quoted file name (or one inside url()) replaced by its versioned name.
function pointAt(text, names) {
  let out = text;
  for (const [plain, named] of Object.entries(names)) {
    const escaped = plain.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
    out = out.replace(new RegExp(`(["'(])${escaped}(["')])`, 'g'), `$1${named}$2`);
  }
  return out;
}

// The icon for a launcher that cuts its own shape: the drawing within the middle 80 % (the
// part every mask keeps), on the icon's black to the edges.
const kMaskableSafe = 0.8;
function maskable(svg) {
  const box = /viewBox="0 0 ([\d.]+) ([\d.]+)"/.exec(svg);
  if (!box) throw new Error('the icon has no viewBox "0 0 W H"');
  const [w, h] = [Number(box[1]), Number(box[2])];
  const [mw, mh] = [w / kMaskableSafe, h / kMaskableSafe];
  const inner = svg.replace(/^<\?xml[^>]*>\s*/, '');
  return `<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="${mw}" height="${mh}" viewBox="0 0 ${mw} ${mh}">
  <rect width="${mw}" height="${mh}" fill="#000000"/>
  <svg x="${(mw - w) / 2}" y="${(mh - h) / 2}" width="${w}" height="${h}" viewBox="0 0 ${w} ${h}">${inner.replace(/^<svg[^>]*>/, '').replace(/<\/svg>\s*$/, '')}</svg>
</svg>
`;
}

// Each placeholder replaced once; one that is missing stops the build.
function fillIn(text, values) {
  let out = text;
  for (const [placeholder, value] of Object.entries(values)) {
    if (!out.includes(placeholder)) throw new Error(`sw.js has no "${placeholder}"`);
    out = out.replace(placeholder, value);
  }
  return out;
}

function writeSafely(file, bytes) {
  const temporary = `${file}.${process.pid}.part`;
  fs.writeFileSync(temporary, bytes, { flag: 'wx' });
  fs.renameSync(temporary, file);
}

function main() {
  const shell = option('--shell'), program = option('--program'), icons = option('--icons'), out = option('--out');
  const generated = option('--generated');
  fs.mkdirSync(out, { recursive: true });
  const files = new Map();  // site name -> bytes
  const names = {};         // plain name -> versioned name
  const add = (plain, bytes) => {
    const named = versioned(plain, bytes);
    names[plain] = named;
    files.set(named, bytes);
  };

  add('zarn3d.wasm', fs.readFileSync(path.join(program, 'zarn3d.wasm')));
  add('zarn3d.js', fs.readFileSync(path.join(program, 'zarn3d.js')));
  const icon = fs.readFileSync(path.join(icons, 'zarn3d.svg'), 'utf8');
  add('icon.svg', Buffer.from(icon));
  add('icon-maskable.svg', Buffer.from(maskable(icon)));
  for (const size of [32, 192, 512]) add(`icon-${size}.png`, fs.readFileSync(path.join(icons, `${size}x${size}`, 'zarn3d.png')));
  // The game's own pictures (scripts/game-pictures): the cover's, the manifest's screenshots.
  for (const name of fs.readdirSync(path.join(shell, 'pictures')).filter((n) => n.endsWith('.png')).sort()) {
    add(name, fs.readFileSync(path.join(shell, 'pictures', name)));
  }
  // The program's own table of settings, written from its descriptors at build time.
  add('program_settings.js', fs.readFileSync(path.join(generated, 'settings_table.js')));
  add('program_help.js', fs.readFileSync(path.join(generated, 'help_table.js')));
  for (const name of ['settings_table.js', 'help_table.js', 'shell.js', 'board.js', 'shell.css']) {
    add(name, fs.readFileSync(path.join(shell, name)));
  }
  add('manifest.webmanifest', Buffer.from(pointAt(fs.readFileSync(path.join(shell, 'manifest.webmanifest'), 'utf8'), names)));

  // The page knows the wasm's size for its progress bar.
  let page = pointAt(fs.readFileSync(path.join(shell, 'index.html'), 'utf8'), names);
  page = page.replace('data-wasm-bytes="0"', `data-wasm-bytes="${files.get(names['zarn3d.wasm']).length}"`);
  files.set('index.html', Buffer.from(page));

  // The service worker: the versioned files and the page (checked by its whole hash), cached
  // under the site's version.
  const cached = Object.values(names).sort();
  const version = hashOf(Buffer.from(cached.join('\n') + page));
  const worker = fillIn(fs.readFileSync(path.join(shell, 'sw.js'), 'utf8'), {
    "const kVersion = 'dev';": `const kVersion = '${version}';`,
    "const kPageHash = '';": `const kPageHash = '${crypto.createHash('sha256').update(page).digest('hex')}';`,
    'const kFiles = [];': `const kFiles = ${JSON.stringify(cached)};`,
  });
  files.set('sw.js', Buffer.from(worker));

  const written = [];
  for (const [name, bytes] of files) {
    writeSafely(path.join(out, name), bytes);
    written.push(name);
    if (!kCompressed.test(name)) continue;
    writeSafely(path.join(out, `${name}.br`), zlib.brotliCompressSync(bytes, {
      params: { [zlib.constants.BROTLI_PARAM_QUALITY]: zlib.constants.BROTLI_MAX_QUALITY,
                [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length },
    }));
    writeSafely(path.join(out, `${name}.gz`), zlib.gzipSync(bytes, { level: zlib.constants.Z_BEST_COMPRESSION }));
    written.push(`${name}.br`, `${name}.gz`);
  }

  // What an earlier run wrote and this one did not: gone.
  const list = path.join(out, kListName);
  let before = [];
  try {
    before = fs.readFileSync(list, 'utf8').split('\n').filter((n) => n && !n.includes('/') && !n.startsWith('.'));
  } catch (err) {
    // the first run
  }
  for (const name of before) {
    if (!written.includes(name)) fs.rmSync(path.join(out, name), { force: true });
  }
  writeSafely(list, written.join('\n') + '\n');
}

main();
