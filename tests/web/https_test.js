// The page over HTTPS as `make serve-https` serves it, for a headset on the local network:
// scripts/make-cert makes a certificate for this machine's names (its key readable by the
// owner only), keeps it on the next run and refuses a folder that is a link; scripts/serve.js
// given it serves the built page, its script and its wasm with their types, compressed, and
// no folder listings (serve_test.js holds the server's rules over both schemes). Only
// 127.0.0.1 is spoken to.
//
// node https_test.js --page DIR --scripts SCRIPTS_DIR
// Exit status 0 passed, 1 failed, 77 skipped (no openssl, or no page built).
'use strict';

const assert = require('node:assert/strict');
const { spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const https = require('node:https');
const os = require('node:os');
const path = require('node:path');
const { option, ok, skip, versionedName, runTest } = require('./browser_support.js');

const kStartMs = 20000;  // the server's first line comes within this

const have = (tool) => spawnSync('sh', ['-c', `command -v ${tool}`]).status === 0;

function makeCert(scripts, dir) {
  const r = spawnSync(path.join(scripts, 'make-cert'), [dir], { encoding: 'utf8' });
  return { status: r.status, out: r.stdout + r.stderr };
}

// GET over HTTPS from 127.0.0.1, trusting only the made certificate.
function get(port, name, ca, headers = {}) {
  return new Promise((resolve, reject) => {
    const req = https.get({ host: '127.0.0.1', port, path: name, ca, headers, servername: 'localhost', timeout: 5000 }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, type: res.headers['content-type'], body: Buffer.concat(chunks),
                                    headers: res.headers }));
    });
    req.on('timeout', () => req.destroy(new Error(`${name}: no answer`)));
    req.on('error', reject);
  });
}

// The server on a free port of 127.0.0.1; resolves with it and its port once it listens.
function startServer(scripts, pageDir, dir) {
  const server = spawn(process.execPath,
                       [path.join(scripts, 'serve.js'), '--root', pageDir, '--cert', path.join(dir, 'cert.pem'),
                        '--key', path.join(dir, 'key.pem'), '--host', '127.0.0.1', '--port', '0'],
                       { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => { server.kill(); reject(new Error('serve.js never said where it serves')); }, kStartMs);
    let said = '';
    server.stdout.on('data', (d) => {
      said += d;
      const m = said.match(/ at https:\/\/127\.0\.0\.1:(\d+)\//);
      if (m) {
        clearTimeout(timer);
        resolve({ server, port: Number(m[1]) });
      }
    });
    server.on('exit', (code) => { clearTimeout(timer); reject(new Error(`serve.js ended (${code}): ${said}`)); });
  });
}

async function main() {
  const pageDir = option('--page');
  const scripts = option('--scripts');
  // The site holds versioned copies of its script and wasm, as the page loads them.
  const script = pageDir && fs.existsSync(pageDir) ? versionedName(pageDir, 'zarn3d', 'js') : undefined;
  const wasm = pageDir && fs.existsSync(pageDir) ? versionedName(pageDir, 'zarn3d', 'wasm') : undefined;
  if (!script || !wasm) skip('the page is not built');
  if (!have('openssl')) skip('openssl is not installed');

  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zarn3d-https-'));
  let running = null;
  try {
    const dir = path.join(work, 'https');
    const made = makeCert(scripts, dir);
    assert.equal(made.status, 0, made.out);
    const cert = fs.readFileSync(path.join(dir, 'cert.pem'));
    const x509 = new (require('node:crypto').X509Certificate)(cert);
    for (const name of ['DNS:localhost', 'IP Address:127.0.0.1', `DNS:${os.hostname()}`]) {
      assert.ok(x509.subjectAltName.includes(name), `${name} not in ${x509.subjectAltName}`);
    }
    assert.equal(fs.statSync(path.join(dir, 'key.pem')).mode & 0o077, 0, 'the key is readable by others');
    assert.deepEqual(fs.readdirSync(dir).sort(), ['cert.pem', 'key.pem', 'names']);
    ok('make-cert makes a certificate for this machine; its key is the owner\'s alone');

    const again = makeCert(scripts, dir);
    assert.equal(again.status, 0, again.out);
    assert.ok(fs.readFileSync(path.join(dir, 'cert.pem')).equals(cert), 'the certificate was made anew');
    ok('a second run keeps the certificate');

    const elsewhere = path.join(work, 'elsewhere');
    fs.mkdirSync(elsewhere);
    fs.symlinkSync(elsewhere, path.join(work, 'link'));
    const refused = makeCert(scripts, path.join(work, 'link'));
    assert.notEqual(refused.status, 0, refused.out);
    assert.deepEqual(fs.readdirSync(elsewhere), [], 'written through the link');
    ok('make-cert refuses a folder that is a link');

    // A copy of the page with a folder in it, for the listing.
    const served = path.join(work, 'page');
    fs.mkdirSync(path.join(served, 'folder'), { recursive: true });
    for (const f of ['index.html', script, wasm, `${wasm}.br`]) fs.copyFileSync(path.join(pageDir, f), path.join(served, f));
    running = await startServer(scripts, served, dir);
    for (const [name, type, file] of [['/', 'text/html', 'index.html'], [`/${script}`, 'text/javascript', script],
                                      [`/${wasm}`, 'application/wasm', wasm]]) {
      const got = await get(running.port, name, cert);
      assert.equal(got.status, 200, name);
      assert.ok(got.type.startsWith(type), `${name}: ${got.type}`);
      assert.ok(got.body.equals(fs.readFileSync(path.join(served, file))), `${name}: not the built file`);
    }
    const packed = await get(running.port, `/${wasm}`, cert, { 'Accept-Encoding': 'gzip, br' });
    assert.equal(packed.headers['content-encoding'], 'br');
    assert.match(packed.headers['cache-control'], /max-age=31536000/);
    assert.ok(packed.body.equals(fs.readFileSync(path.join(served, `${wasm}.br`))), 'not the brotli copy');
    ok('serve.js over HTTPS serves the page, its script and its wasm with the certificate; the wasm compressed, ' +
       'cached for a year');

    assert.equal((await get(running.port, '/folder/', cert)).status, 404);
    await assert.rejects(get(running.port, '/', undefined), /self.signed|certificate/i);
    ok('no folder listings; a browser that has not accepted the certificate is warned');
  } finally {
    if (running) running.server.kill();
    fs.rmSync(work, { recursive: true, force: true });
  }
}

runTest(main);
