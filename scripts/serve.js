#!/usr/bin/env node
// Serves the browser build's site (build/web/) as a static host should: the brotli or gzip
// copy when the browser takes it (Content-Encoding, Vary), a year's immutable caching for
// the versioned files (name.HASH.ext), revalidation (no-cache, ETag) for the page, its
// service worker and anything else. Files only: no listings, nothing outside the folder.
//   node scripts/serve.js [--root DIR] [--host HOST] [--port PORT]   (HOST, PORT also from the environment)
// Also a module: createServer(root) for the browser tests.
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm', '.webmanifest': 'application/manifest+json', '.png': 'image/png',
  '.svg': 'image/svg+xml', '.txt': 'text/plain; charset=utf-8', '.json': 'application/json',
};
const kVersioned = /\.[0-9a-f]{10}\.[a-z]+$/;
const kForever = 'public, max-age=31536000, immutable';
const kRevalidate = 'no-cache';

// The regular file under root that name means, or null (outside root, a folder, a link out).
function fileFor(root, name) {
  const file = path.resolve(root, '.' + path.posix.normalize('/' + name));
  if (file !== root && !file.startsWith(root + path.sep)) return null;
  try {
    const real = fs.realpathSync(file);
    if (!real.startsWith(root + path.sep)) return null;
    return fs.statSync(real).isFile() ? real : null;
  } catch (err) {
    return null;
  }
}

function createServer(folder) {
  const root = fs.realpathSync(path.resolve(folder));
  return http.createServer((req, res) => {
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, { Allow: 'GET, HEAD' }).end();
      return;
    }
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
    } catch (err) {
      res.writeHead(400).end();
      return;
    }
    if (name.endsWith('/')) name += 'index.html';
    const file = fileFor(root, name);
    if (!file) {
      res.writeHead(404, { 'Content-Type': 'text/plain; charset=utf-8' }).end('not found\n');
      return;
    }
    const accepts = String(req.headers['accept-encoding'] || '');
    let sent = file, encoding = null;
    for (const [word, ext] of [['br', '.br'], ['gzip', '.gz']]) {
      if (new RegExp(`\\b${word}\\b`).test(accepts) && fileFor(root, name + ext)) {
        sent = file + ext;
        encoding = word;
        break;
      }
    }
    const stat = fs.statSync(sent);
    const etag = `"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}${encoding ? '-' + encoding : ''}"`;
    const headers = {
      'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': kVersioned.test(path.basename(file)) ? kForever : kRevalidate,
      'Vary': 'Accept-Encoding',
      'ETag': etag,
      'X-Content-Type-Options': 'nosniff',
    };
    if (encoding) headers['Content-Encoding'] = encoding;
    if (req.headers['if-none-match'] === etag) {
      res.writeHead(304, headers).end();
      return;
    }
    headers['Content-Length'] = stat.size;
    res.writeHead(200, headers);
    if (req.method === 'HEAD') {
      res.end();
      return;
    }
    fs.createReadStream(sent).pipe(res);
  });
}

function main() {
  const argv = process.argv.slice(2);
  const option = (name, fallback) => {
    const i = argv.indexOf(name);
    return i >= 0 && i + 1 < argv.length ? argv[i + 1] : fallback;
  };
  const root = option('--root', path.join(__dirname, '..', 'build', 'web'));
  const host = option('--host', process.env.HOST || '127.0.0.1');
  const port = Number(option('--port', process.env.PORT || '8000'));
  if (!fs.existsSync(path.join(root, 'index.html'))) {
    console.error(`serve: ${root} holds no index.html (make web builds it)`);
    process.exit(2);
  }
  const server = createServer(root);
  server.on('error', (err) => {
    console.error(`serve: ${err.message}`);
    process.exit(1);
  });
  server.listen(port, host, () => {
    const a = server.address();
    const shown = a.family === 'IPv6' ? `[${a.address}]` : a.address;
    console.log(`zarn3d: serving ${root} at http://${shown}:${a.port}/ (Ctrl+C stops)`);
  });
}

if (require.main === module) main();
module.exports = { createServer };
