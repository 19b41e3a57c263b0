#!/usr/bin/env node
// Serves the browser build's site (build/web/) over HTTP, or HTTPS when given a certificate,
// as a static host should: the brotli or gzip copy when the browser takes it
// (Content-Encoding, Vary), a year's immutable caching for the versioned files
// (name.HASH.ext), revalidation (no-cache, ETag) for the page, its service worker and anything
// else. Regular files only: no listings, no dotfiles, not the build's list of its files,
// nothing outside the folder (links included).
//
// One request's fault ends that request with a status, never the server. Connections are
// bounded below the process's file limit (a new client pushes out the longest idle one),
// and idle ones, slow headers and slow TLS handshakes are timed out, so silent clients
// never keep others waiting; one address gets at most --rate requests a second (429 past it).
//
//   node scripts/serve.js [--root DIR] [--host HOST] [--port PORT] [--cert PEM --key PEM]
//                         [--idle-seconds S] [--max-connections N] [--rate N]
// HOST defaults to 127.0.0.1 (this machine only); 0.0.0.0 lets a phone or a headset in.
// Also a module: createServer(root, options) for the tests.
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const https = require('node:https');
const os = require('node:os');
const path = require('node:path');
const { pipeline } = require('node:stream');
const { parseArgs } = require('node:util');

// A Debian package's node module: found through NODE_PATH (the Makefile sets it), else in
// Debian's folder for them, which its node does not search by itself.
function debianModule(name) {
  try {
    return require(name);
  } catch (err) {
    if (err.code !== 'MODULE_NOT_FOUND') throw err;
  }
  return require(path.join('/usr/share/nodejs', name));
}
const Negotiator = debianModule('negotiator');  // the Accept-Encoding header's q-values

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm', '.webmanifest': 'application/manifest+json', '.png': 'image/png',
  '.svg': 'image/svg+xml', '.txt': 'text/plain; charset=utf-8', '.json': 'application/json',
};
const kVersioned = /\.[0-9a-f]{10}\.[a-z]+$/;
const kForever = 'public, max-age=31536000, immutable';
const kRevalidate = 'no-cache';
// The compressed copies, best first; a copy is sent only when the browser takes its coding.
const kEncodings = [['br', '.br'], ['gzip', '.gz']];
// The build's own list of the files it wrote (scripts/web_site.js): not part of the site.
const kHidden = /^site-files\.txt(\.br|\.gz)?$/;

const kIdleSeconds = 10;        // a connection with nothing to do, or a TLS handshake, ends after this
const kRequestSeconds = 30;     // a whole request, headers and all
const kRequestsPerConnection = 1000;
const kRequestsPerSecond = 1000; // from one address, with a burst of twice that
const kRateAddresses = 10000;    // addresses whose rate is kept; the longest unseen goes first
const kMaxConnections = 1000;
const kSpareFiles = 100;        // files kept free below the limit for the site's files and node itself

// The process's limit of open files (Linux's /proc/self/limits), or null when unknown.
function fileLimit() {
  try {
    const m = fs.readFileSync('/proc/self/limits', 'utf8').match(/^Max open files\s+(\d+)/m);
    return m ? Number(m[1]) : null;
  } catch (err) {
    return null;
  }
}

function defaultMaxConnections() {
  const limit = fileLimit();
  return limit === null ? kMaxConnections : Math.max(8, Math.min(kMaxConnections, limit - kSpareFiles));
}

// The decoded path's segments, or null when one of them may not be served (a dotfile or
// folder, the build's list, a NUL).
function servableSegments(name) {
  const segments = name.split('/').filter((s) => s.length > 0);
  if (segments.some((s) => s.startsWith('.') || s.includes('\0'))) return null;
  if (segments.length > 0 && kHidden.test(segments[segments.length - 1])) return null;
  return segments;
}

// The real path of the regular file under root that a site name means, or null (outside
// root, a folder, hidden, missing). Links are followed only while they stay inside root.
async function fileFor(root, name) {
  const segments = servableSegments(name);
  if (!segments || segments.length === 0) return null;
  let real;
  try {
    real = await fs.promises.realpath(path.join(root, ...segments));
  } catch (err) {
    if (err.code === 'ENOENT' || err.code === 'ENOTDIR' || err.code === 'ELOOP' || err.code === 'ENAMETOOLONG') return null;
    throw err;
  }
  if (!real.startsWith(root + path.sep)) return null;
  if (!servableSegments(path.relative(root, real).split(path.sep).join('/'))) return null;
  return real;
}

// The file opened for reading (no link at its last step: realpath resolved it), with its
// status; null when it is gone or not a regular file.
async function openFile(file) {
  let handle;
  try {
    handle = await fs.promises.open(file, fs.constants.O_RDONLY | fs.constants.O_NOFOLLOW);
  } catch (err) {
    if (err.code === 'ENOENT' || err.code === 'ELOOP' || err.code === 'ENOTDIR') return null;
    throw err;
  }
  try {
    const stat = await handle.stat();
    if (stat.isFile()) return { handle, stat };
  } catch (err) {
    await handle.close();
    throw err;
  }
  await handle.close();
  return null;
}

// The copy to send: the first compressed one the browser takes (q above 0) and the site
// has, else the file itself; null when none can be opened.
async function chooseCopy(root, name, file, acceptEncoding) {
  const accepted = new Negotiator({ headers: { 'accept-encoding': acceptEncoding } });
  for (const [encoding, ext] of kEncodings) {
    if (accepted.encodings([encoding]).length === 0) continue;
    const copy = await fileFor(root, name + ext);
    const opened = copy && await openFile(copy);
    if (opened) return Object.assign(opened, { encoding });
  }
  const opened = await openFile(file);
  return opened && Object.assign(opened, { encoding: null });
}

function plain(res, status, text, extra) {
  res.writeHead(status, Object.assign({ 'Content-Type': 'text/plain; charset=utf-8', 'X-Content-Type-Options': 'nosniff' },
                                      extra || {}));
  res.end(text + '\n');
}

// A request's own fault: a status and a reason, or the connection cut when the answer had
// begun.
function failed(res, err) {
  if (res.headersSent) {
    res.destroy();
    return;
  }
  if (err && (err.code === 'EACCES' || err.code === 'EPERM')) plain(res, 403, 'not readable');
  else if (err && err.code === 'EISDIR') plain(res, 404, 'not found');
  else plain(res, 500, 'the file could not be read');
}

async function answer(root, req, res) {
  if (req.method !== 'GET' && req.method !== 'HEAD') {
    plain(res, 405, 'only GET and HEAD', { Allow: 'GET, HEAD' });
    return;
  }
  let name;
  try {
    name = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
  } catch (err) {
    plain(res, 400, 'a bad address');
    return;
  }
  if (name.endsWith('/')) name += 'index.html';
  const file = await fileFor(root, name);
  const sent = file && await chooseCopy(root, name, file, String(req.headers['accept-encoding'] || ''));
  if (!sent) {
    plain(res, 404, 'not found');
    return;
  }
  const { handle, stat, encoding } = sent;
  let streamed = false;
  try {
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
    if (req.method === 'HEAD' || stat.size === 0) {
      res.end();
      return;
    }
    streamed = true;
    // The stream closes the file; a read that fails cuts the answer short (its length told).
    pipeline(handle.createReadStream({ start: 0, end: stat.size - 1, autoClose: true }), res, () => {});
  } finally {
    if (!streamed) await handle.close();
  }
}

// The connections open on server, each {socket, busy}; at the limit a new one pushes out
// the one idle longest, or is refused when every one is busy.
function boundConnections(server, maxConnections) {
  const open = new Map();  // socket -> requests in progress; in the order they last went idle
  server.on('connection', (socket) => {
    if (open.size >= maxConnections) {
      const idle = [...open].find(([, busy]) => busy === 0);
      if (!idle) {
        socket.destroy();
        return;
      }
      idle[0].destroy();
      open.delete(idle[0]);
    }
    open.set(socket, 0);
    socket.on('close', () => open.delete(socket));
  });
  server.on('request', (req, res) => {
    // Over TLS the request's socket stands on the TCP one the server counted.
    const socket = req.socket._parent || req.socket;
    if (!open.has(socket)) return;
    open.set(socket, open.get(socket) + 1);
    res.on('close', () => {
      if (!open.has(socket)) return;
      const busy = open.get(socket) - 1;
      open.delete(socket);
      open.set(socket, busy);
    });
  });
  return open;
}

// A request rate for each client address: a bucket of 2 x perSecond requests, filled at
// perSecond; true when the request may go on.
function rateKeeper(perSecond) {
  const buckets = new Map();  // address -> {tokens, at}; in the order last seen
  return (address) => {
    const now = Date.now();
    const b = buckets.get(address) || { tokens: 2 * perSecond, at: now };
    buckets.delete(address);
    b.tokens = Math.min(2 * perSecond, b.tokens + ((now - b.at) / 1000) * perSecond);
    b.at = now;
    const allowed = b.tokens >= 1;
    if (allowed) b.tokens -= 1;
    buckets.set(address, b);
    if (buckets.size > kRateAddresses) buckets.delete(buckets.keys().next().value);
    return allowed;
  };
}

// options: {cert, key} (PEM text) for HTTPS; idleSeconds; maxConnections; requestsPerSecond.
function createServer(folder, options = {}) {
  const root = fs.realpathSync(path.resolve(folder));
  const idleMs = 1000 * (options.idleSeconds || kIdleSeconds);
  const mayGoOn = rateKeeper(options.requestsPerSecond || kRequestsPerSecond);
  const handler = (req, res) => {
    if (!mayGoOn(req.socket.remoteAddress)) {
      plain(res, 429, 'too many requests', { 'Retry-After': '1' });
      return;
    }
    answer(root, req, res).catch((err) => failed(res, err));
  };
  // Headers trickled in to keep a connection alive are timed out too, checked every second.
  const settings = { headersTimeout: idleMs, requestTimeout: 1000 * kRequestSeconds, keepAliveTimeout: idleMs,
                     connectionsCheckingInterval: 1000, maxHeaderSize: 16384 };
  const server = options.cert
    ? https.createServer(Object.assign({ cert: options.cert, key: options.key, handshakeTimeout: idleMs,
                                         minVersion: 'TLSv1.2' }, settings), handler)
    : http.createServer(settings, handler);
  server.timeout = idleMs;
  server.maxRequestsPerSocket = kRequestsPerConnection;
  server.on('clientError', (err, socket) => {
    if (socket.writable && !socket.destroyed) socket.end('HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n');
    else socket.destroy();
  });
  // A failed TLS handshake is the client's affair.
  server.on('tlsClientError', (err, socket) => socket.destroy());
  boundConnections(server, options.maxConnections || defaultMaxConnections());
  return server;
}

// What to type into a browser for a server bound to host.
function addresses(host) {
  if (host !== '0.0.0.0' && host !== '::') return [host];
  const found = ['127.0.0.1'];
  for (const list of Object.values(os.networkInterfaces())) {
    for (const a of list || []) {
      if (!a.internal && (a.family === 'IPv4' || host === '::')) found.push(a.address);
    }
  }
  return found;
}

const kUsage = 'usage: serve.js [--root DIR] [--host HOST] [--port PORT] [--cert PEM --key PEM] ' +
               '[--idle-seconds S] [--max-connections N] [--rate N]';

function main() {
  let values;
  try {
    ({ values } = parseArgs({ options: {
      'root': { type: 'string', default: path.join(__dirname, '..', 'build', 'web') },
      'host': { type: 'string', default: '127.0.0.1' },
      'port': { type: 'string', default: '8000' },
      'cert': { type: 'string' }, 'key': { type: 'string' },
      'idle-seconds': { type: 'string' }, 'max-connections': { type: 'string' }, 'rate': { type: 'string' },
    } }));
  } catch (err) {
    console.error(`serve: ${err.message}\n${kUsage}`);
    process.exit(2);
  }
  const whole = (text, min, max) => (/^\d+$/.test(text) && Number(text) >= min && Number(text) <= max ? Number(text) : null);
  const port = whole(values.port, 0, 65535);
  const idleSeconds = values['idle-seconds'] === undefined ? kIdleSeconds : whole(values['idle-seconds'], 1, 3600);
  const maxConnections = values['max-connections'] === undefined ? undefined : whole(values['max-connections'], 1, 100000);
  const requestsPerSecond = values.rate === undefined ? undefined : whole(values.rate, 1, 1000000);
  if (port === null || idleSeconds === null || maxConnections === null || requestsPerSecond === null ||
      !values.cert !== !values.key) {
    console.error(`serve: a bad option value\n${kUsage}`);
    process.exit(2);
  }
  const root = values.root;
  if (!fs.existsSync(path.join(root, 'index.html'))) {
    console.error(`serve: ${root} holds no index.html (make web builds it)`);
    process.exit(2);
  }
  const options = { idleSeconds, maxConnections, requestsPerSecond };
  if (values.cert) {
    try {
      options.cert = fs.readFileSync(values.cert);
      options.key = fs.readFileSync(values.key);
    } catch (err) {
      console.error(`serve: the certificate cannot be read: ${err.message}`);
      process.exit(2);
    }
  }
  let server;
  try {
    server = createServer(root, options);
  } catch (err) {
    console.error(`serve: the certificate cannot be used: ${err.message}`);
    process.exit(2);
  }
  const scheme = values.cert ? 'https' : 'http';
  server.on('error', (err) => {
    console.error(`serve: cannot listen on ${values.host}:${port}: ${err.message}`);
    process.exit(1);
  });
  server.listen(port, values.host, () => {
    const bound = server.address().port;
    for (const host of addresses(values.host)) {
      const shown = host.includes(':') ? `[${host}]` : host;
      console.log(`zarn3d: serving ${root} at ${scheme}://${shown}:${bound}/ (Ctrl+C stops)`);
    }
  });
}

if (require.main === module) main();
module.exports = { createServer };
