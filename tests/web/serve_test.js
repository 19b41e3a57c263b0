// scripts/serve.js as `make serve` and `make serve-https` run it, over HTTP and HTTPS with the
// same rules: a small site of its own with compressed copies, dotfiles, the build's list, a
// link out of the folder, a link whose name has a compressed copy its target lacks, an
// unreadable file and a folder. Each server is a real process on a free port of 127.0.0.1
// (run as nobody when the test is root, so an unreadable file is unreadable); it must answer
// every request with a status and outlive them all: the table of requests, files removed
// and written again while clients ask for them, 1,100 silent connections under a limit of
// 1,024 open files, too many requests from one address, idle ones timed out. The Makefile binds where its command line says.
//
// node serve_test.js --scripts SCRIPTS_DIR
// Exit status 0 passed, 1 failed, 77 skipped (no openssl).
'use strict';

const assert = require('node:assert/strict');
const { spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const https = require('node:https');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { option, ok, skip, sleep, runTest } = require('./browser_support.js');

const kStartMs = 20000;      // a server's first line comes within this
const kAnswerMs = 15000;     // a request is answered within this
const kNobody = 65534;
const kIdleConnections = 1100;
const kFileLimit = 1024;

const asRoot = process.getuid && process.getuid() === 0;

// The site: each file's bytes (the compressed copies hold words of their own, so the test
// sees which copy came).
const kVersioned = 'app.0123456789.js';
const kSite = {
  'index.html': '<!doctype html><title>t</title>',
  'index.html.br': 'BROTLI PAGE',
  'index.html.gz': 'GZIP PAGE',
  [kVersioned]: 'plain script',
  [`${kVersioned}.br`]: 'BROTLI SCRIPT',
  [`${kVersioned}.gz`]: 'GZIP SCRIPT',
  'real.js': 'the link\'s target',
  'alias.js.br': 'BROTLI ALIAS',
  'style.css': 'body {}',
  '.secret': 'a dotfile',
  'sub/.hidden': 'a dotfile in a folder',
  '.git/config': 'a dot folder',
  'sub/page.txt': 'in a folder',
  'site-files.txt': 'index.html\n',
  'site-files.txt.br': 'BROTLI LIST',
  'unreadable.js': 'nobody reads this',
  'churn.js': 'churn',
  'churn.js.br': 'BROTLI CHURN',
};

function makeSite(work) {
  const site = path.join(work, 'site');
  for (const [name, text] of Object.entries(kSite)) {
    fs.mkdirSync(path.dirname(path.join(site, name)), { recursive: true });
    fs.writeFileSync(path.join(site, name), text);
  }
  fs.writeFileSync(path.join(work, 'outside.txt'), 'outside the folder');
  fs.symlinkSync(path.join(work, 'outside.txt'), path.join(site, 'out.txt'));
  fs.symlinkSync('real.js', path.join(site, 'alias.js'));
  fs.symlinkSync('.secret', path.join(site, 'visible.txt'));
  fs.mkdirSync(path.join(site, 'folder'));
  fs.chmodSync(path.join(site, 'unreadable.js'), 0o000);
  return site;
}

// [what, path, Accept-Encoding, status, body (null: any), Cache-Control (null: not asked)]
const kRequests = [
  ['the page, brotli preferred', '/', 'gzip, deflate, br', 200, 'BROTLI PAGE', 'no-cache'],
  ['the page, plain', '/index.html', '', 200, kSite['index.html'], 'no-cache'],
  ['a versioned file, gzip', `/${kVersioned}`, 'gzip', 200, 'GZIP SCRIPT', 'public, max-age=31536000, immutable'],
  ['br;q=0 is refused', `/${kVersioned}`, 'br;q=0, gzip', 200, 'GZIP SCRIPT', null],
  ['gzip;q=0 alone: plain', `/${kVersioned}`, 'gzip;q=0', 200, 'plain script', null],
  ['a wildcard takes the best', `/${kVersioned}`, '*', 200, 'BROTLI SCRIPT', null],
  ['codings match exactly: brotli is not br', `/${kVersioned}`, 'brotli, x-gzip, gzipped', 200, 'plain script', null],
  ['upper case is the same coding', `/${kVersioned}`, 'BR', 200, 'BROTLI SCRIPT', null],
  ['no copies: plain', '/style.css', 'br, gzip', 200, 'body {}', 'no-cache'],
  ['a link inside, its own name\'s copy', '/alias.js', 'br', 200, 'BROTLI ALIAS', null],
  ['a link inside, plain', '/alias.js', '', 200, kSite['real.js'], null],
  ['a file in a folder', '/sub/page.txt', '', 200, 'in a folder', null],
  ['a dotfile', '/.secret', '', 404, null, null],
  ['a dotfile, encoded', '/%2esecret', '', 404, null, null],
  ['a dotfile in a folder', '/sub/.hidden', '', 404, null, null],
  ['a dot folder', '/.git/config', '', 404, null, null],
  ['a link to a dotfile', '/visible.txt', '', 404, null, null],
  ['the build\'s list', '/site-files.txt', '', 404, null, null],
  ['the build\'s list, compressed', '/site-files.txt', 'br', 404, null, null],
  ['the build\'s list\'s copy by name', '/site-files.txt.br', '', 404, null, null],
  ['a link out of the folder', '/out.txt', '', 404, null, null],
  ['out by dots', '/..%2foutside.txt', '', 404, null, null],
  ['an unreadable file', '/unreadable.js', '', 403, null, null],
  ['a folder', '/folder', '', 404, null, null],
  ['a folder\'s listing', '/folder/', '', 404, null, null],
  ['a missing file', '/missing.js', 'br', 404, null, null],
  ['a bad escape', '/%zz', '', 400, null, null],
  ['a NUL', '/index.html%00.js', '', 404, null, null],
];

// One request over the scheme; resolves with {status, headers, body, version}.
function request(scheme, port, name, headers, ca, method = 'GET') {
  const lib = scheme === 'https' ? https : http;
  return new Promise((resolve, reject) => {
    const req = lib.request({ host: '127.0.0.1', port, path: name, method, headers, ca, servername: 'localhost',
                              agent: false, timeout: kAnswerMs }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks).toString(),
                                    version: res.httpVersion }));
      res.on('error', reject);
    });
    req.on('timeout', () => req.destroy(new Error(`${name}: no answer`)));
    req.on('error', reject);
    req.end();
  });
}

// serve.js started on a free port of 127.0.0.1 (under a limit of open files when given);
// resolves with {child, port} once it says where it serves.
function startServer(scripts, site, scheme, certDir, { limit, extra = ['--host', '127.0.0.1'], env = process.env } = {}) {
  const args = [path.join(scripts, 'serve.js'), '--root', site, '--port', '0', ...extra];
  if (scheme === 'https') args.push('--cert', path.join(certDir, 'cert.pem'), '--key', path.join(certDir, 'key.pem'));
  const command = limit ? ['sh', ['-c', `ulimit -n ${limit} && exec "$0" "$@"`, process.execPath, ...args]]
                        : [process.execPath, args];
  const child = spawn(command[0], command[1], { stdio: ['ignore', 'pipe', 'pipe'], env,
                                               uid: asRoot ? kNobody : undefined, gid: asRoot ? kNobody : undefined });
  let said = '';
  child.stdout.on('data', (d) => { said += d; });
  child.stderr.on('data', (d) => { said += d; });
  child.said = () => said;
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => { child.kill(); reject(new Error(`serve.js never said where it serves: ${said}`)); },
                             kStartMs);
    const look = () => {
      const m = said.match(new RegExp(`at ${scheme}://127\\.0\\.0\\.1:(\\d+)/`));
      if (!m) return;
      clearTimeout(timer);
      child.stdout.off('data', look);
      resolve({ child, port: Number(m[1]) });
    };
    child.stdout.on('data', look);
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error(`serve.js ended (${code}): ${said}`)); });
  });
}

function alive(server) {
  assert.equal(server.child.exitCode, null, `the server died: ${server.child.said()}`);
  assert.equal(server.child.signalCode, null, `the server died: ${server.child.said()}`);
}

async function checkTable(scheme, server, ca) {
  for (const [what, name, accepts, status, body, cache] of kRequests) {
    const got = await request(scheme, server.port, name, accepts ? { 'Accept-Encoding': accepts } : {}, ca);
    assert.equal(got.status, status, `${scheme} ${what}: ${name} answered ${got.status}`);
    assert.equal(got.version, '1.1', `${scheme} ${what}: HTTP/${got.version}`);
    if (body !== null) assert.equal(got.body, body, `${scheme} ${what}`);
    if (cache !== null) assert.equal(got.headers['cache-control'], cache, `${scheme} ${what}`);
    if (status === 200) assert.equal(got.headers.vary, 'Accept-Encoding', `${scheme} ${what}`);
  }
  const head = await request(scheme, server.port, '/', { 'Accept-Encoding': 'br' }, ca, 'HEAD');
  assert.equal(head.status, 200);
  assert.equal(head.body, '');
  assert.equal(Number(head.headers['content-length']), kSite['index.html.br'].length);
  const tag = head.headers.etag;
  assert.equal((await request(scheme, server.port, '/', { 'Accept-Encoding': 'br', 'If-None-Match': tag }, ca)).status, 304);
  assert.equal((await request(scheme, server.port, '/', {}, ca, 'DELETE')).status, 405);
  alive(server);
}

// A file written whole beside its place and renamed over it, as the build writes the site.
function writeWhole(file, text) {
  fs.writeFileSync(`${file}.part`, text);
  fs.renameSync(`${file}.part`, file);
}

// Files removed and written again, as a rebuild does, while clients ask for them: every
// request answered 200 with one of the file's texts or 404, and the server still there.
async function checkChurn(scheme, server, site, ca) {
  const names = ['churn.js', 'churn.js.br'];
  let churning = true;
  const churn = (async () => {
    for (let n = 0; churning; ++n) {
      for (const name of names) {
        if (n % 2 === 0) writeWhole(path.join(site, name), kSite[name]);
        else fs.rmSync(path.join(site, name), { force: true });
      }
      await new Promise((resolve) => setImmediate(resolve));
    }
  })();
  const answers = new Map();
  try {
    for (let round = 0; round < 40; ++round) {
      const batch = [];
      for (let i = 0; i < 25; ++i) {
        batch.push(request(scheme, server.port, '/churn.js', { 'Accept-Encoding': i % 2 ? 'br' : '' }, ca));
      }
      for (const got of await Promise.all(batch)) {
        assert.ok(got.status === 404 || (got.status === 200 && Object.values(kSite).includes(got.body)),
                  `${scheme}: ${got.status} "${got.body}" while the file came and went`);
        answers.set(got.status, (answers.get(got.status) || 0) + 1);
      }
    }
  } finally {
    churning = false;
    await churn;
    for (const name of names) writeWhole(path.join(site, name), kSite[name]);
  }
  alive(server);
  return [...answers].map(([status, n]) => `${n} × ${status}`).join(', ');
}

// Silent TCP connections (no request, no TLS handshake); resolves once all are open.
async function openSilent(port, count) {
  const sockets = [];
  for (let i = 0; i < count; ++i) {
    const socket = net.connect(port, '127.0.0.1');
    socket.on('error', () => {});
    socket.resume();  // sees the server's end
    sockets.push(socket);
    if (i % 100 === 99) await sleep(20);
  }
  await Promise.all(sockets.map((s) => new Promise((resolve) => {
    if (!s.connecting) resolve();
    s.once('connect', resolve);
    s.once('close', resolve);
  })));
  return sockets;
}

async function checkCrowd(scripts, site, scheme, certDir, ca) {
  const server = await startServer(scripts, site, scheme, certDir, { limit: kFileLimit });
  const sockets = await openSilent(server.port, kIdleConnections);
  try {
    await sleep(500);  // the server has taken them in
    for (let i = 0; i < 3; ++i) {
      const got = await request(scheme, server.port, '/', {}, ca);
      assert.equal(got.status, 200, `${scheme}: a new client beside ${kIdleConnections} silent ones`);
    }
    alive(server);
  } finally {
    sockets.forEach((s) => s.destroy());
    server.child.kill();
  }
}

// One address asking faster than --rate is answered 429 past its burst, then served again.
async function checkRate(scripts, site, scheme, certDir, ca) {
  const server = await startServer(scripts, site, scheme, certDir, { extra: ['--host', '127.0.0.1', '--rate', '10'] });
  try {
    const statuses = await Promise.all(Array.from({ length: 100 }, () => request(scheme, server.port, '/', {}, ca)
      .then((got) => got.status)));
    const refused = statuses.filter((s) => s === 429).length;
    assert.ok(refused > 0 && statuses.every((s) => s === 200 || s === 429), `${scheme}: ${statuses.join(' ')}`);
    await sleep(1500);
    assert.equal((await request(scheme, server.port, '/', {}, ca)).status, 200, `${scheme}: never served again`);
    alive(server);
    return refused;
  } finally {
    server.child.kill();
  }
}

// Resolves true when the socket is closed within kAnswerMs, else false.
function closedInTime(socket) {
  let timer;
  return new Promise((resolve) => {
    timer = setTimeout(() => resolve(false), kAnswerMs);
    socket.once('close', () => resolve(true));
  }).finally(() => clearTimeout(timer));
}

// A silent connection, and one trickling its headers a byte at a time (never idle), are
// closed by the server once their time is up (here a second).
async function checkIdleEnds(scripts, site, scheme, certDir) {
  const server = await startServer(scripts, site, scheme, certDir, { extra: ['--host', '127.0.0.1', '--idle-seconds', '1'] });
  let trickle = null;
  try {
    const [silent] = await openSilent(server.port, 1);
    assert.ok(await closedInTime(silent), `${scheme}: a silent connection was never closed`);
    silent.destroy();
    if (scheme === 'http') {
      const [slow] = await openSilent(server.port, 1);
      slow.write('GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n');
      trickle = setInterval(() => slow.write('X'), 200);
      assert.ok(await closedInTime(slow), 'headers trickled in kept the connection open');
      slow.destroy();
    }
  } finally {
    clearInterval(trickle);
    server.child.kill();
  }
}

// What `make -n TARGET` says it would run, with the environment given.
function makeSays(repo, target, variables, env) {
  const r = spawnSync('make', ['-n', '-C', repo, target, ...variables], { encoding: 'utf8', env: Object.assign({}, process.env, env) });
  assert.equal(r.status, 0, r.stderr);
  return r.stdout;
}

function checkMakeHost(repo) {
  for (const [target, variables, env, host] of [
    ['serve', [], { HOST: '0.0.0.0' }, '127.0.0.1'],
    ['serve', ['HOST=::1'], { HOST: '0.0.0.0' }, '::1'],
    ['serve', ['HOST=0.0.0.0'], {}, '0.0.0.0'],
    ['serve-https', [], { HOST: 'somewhere' }, '127.0.0.1'],
    ['serve-https', ['HOST=0.0.0.0'], {}, '0.0.0.0'],
  ]) {
    const said = makeSays(repo, target, variables, env).replace(/\\\n\s*/g, '');
    const line = said.split('\n').find((l) => l.includes('scripts/serve.js'));
    assert.ok(line, `make ${target} runs no serve.js:\n${said}`);
    assert.ok(line.includes(`--host ${host} `), `make ${target} ${variables.join(' ')} (HOST=${env.HOST}): ${line}`);
    if (target === 'serve-https') assert.ok(said.includes('--cert build/https/cert.pem'), said);
  }
}

async function main() {
  const scripts = path.resolve(option('--scripts'));
  if (spawnSync('sh', ['-c', 'command -v openssl']).status !== 0) skip('openssl is not installed');
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zarn3d-serve-'));
  fs.chmodSync(work, 0o755);  // the server's user reads the site
  const running = [];
  try {
    const site = makeSite(work);
    const certDir = path.join(work, 'https');
    const made = spawnSync(path.join(scripts, 'make-cert'), [certDir], { encoding: 'utf8' });
    assert.equal(made.status, 0, made.stdout + made.stderr);
    if (asRoot) {
      fs.chmodSync(certDir, 0o755);
      for (const f of ['cert.pem', 'key.pem']) fs.chownSync(path.join(certDir, f), kNobody, kNobody);
    }
    const ca = fs.readFileSync(path.join(certDir, 'cert.pem'));

    for (const scheme of ['http', 'https']) {
      const server = await startServer(scripts, site, scheme, certDir);
      running.push(server);
      await checkTable(scheme, server, ca);
      ok(`${scheme}: ${kRequests.length} requests each answered as the rules say, over HTTP/1.1; the server lives on`);
      const churned = await checkChurn(scheme, server, site, ca);
      ok(`${scheme}: files removed and written again while 1,000 requests asked for them (${churned}); the server lives on`);
      await checkCrowd(scripts, site, scheme, certDir, ca);
      ok(`${scheme}: ${kIdleConnections} silent connections under ulimit -n ${kFileLimit}, and new clients are served`);
      const refused = await checkRate(scripts, site, scheme, certDir, ca);
      ok(`${scheme}: 100 requests at once against --rate 10: ${refused} answered 429, and served again a moment later`);
      await checkIdleEnds(scripts, site, scheme, certDir);
      ok(`${scheme}: a silent connection ${scheme === 'https' ? '(a TLS handshake never begun) ' : 'or one trickling its headers '}` +
         'is closed once its time is up');
    }
    await assert.rejects(request('https', running[1].port, '/', {}, undefined), /self.signed|certificate/i);
    ok('over HTTPS a client that has not accepted the certificate is warned');

    // Without --host, this machine alone, whatever HOST the environment holds.
    const local = await startServer(scripts, site, 'http', certDir, { extra: [], env: Object.assign({}, process.env, { HOST: '0.0.0.0' }) });
    running.push(local);
    await sleep(200);
    assert.deepEqual(local.child.said().trim().split('\n').map((l) => l.replace(/:\d+\//, ':PORT/')),
                     [`zarn3d: serving ${site} at http://127.0.0.1:PORT/ (Ctrl+C stops)`]);
    const bare = spawnSync(process.execPath, [path.join(scripts, 'serve.js'), '--root', site, '--bogus'], { encoding: 'utf8' });
    assert.equal(bare.status, 2, bare.stderr);
    assert.match(bare.stderr, /usage/);
    checkMakeHost(path.join(scripts, '..'));
    ok('make serve and make serve-https bind where their command line says, 127.0.0.1 unless told, not where $HOST points');
  } finally {
    for (const s of running) s.child.kill();
    fs.rmSync(work, { recursive: true, force: true });
  }
}

runTest(main);
