// The leaderboard's page as visitors meet it, against a real zarn3d-leaderboard on a free port
// of 127.0.0.1 with runs the game itself recorded: the board without JavaScript (ranks, names
// escaped, Watch and Download demo, the week's view), axe-core finding no violation and
// Lighthouse at 95 or more in every category on a phone and a desktop, its validator (ETag,
// 304), and the link to it from the page's cover.
//
// node board_test.js --page DIR --modules NODE_MODULES --server ZARN3D_LEADERBOARD --game ZARN3D
// Exit status 0 passed, 1 failed, 77 skipped (no Chromium, no tools, no page or no server built).
'use strict';

const assert = require('node:assert/strict');
const { spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { launch, option, ok, skip, sleep, runBrowserTest } = require('./browser_support.js');
const { kCategories, lighthouse, axe } = require('./audits.js');

const kLeast = 95;
const kPhone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const kDesktop = { width: 1350, height: 940 };
const kNames = ['<b>Zoë & co</b>', 'Ann', 'Bo "the" Best'];

// One request to the server: { status, headers, body }.
function request(port, method, target, body = null, headers = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, method, path: target,
                               headers: { 'Content-Type': 'application/octet-stream', ...headers } }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    });
    req.on('error', reject);
    req.end(body || '');
  });
}

// The server on a free port; resolves with its process and port once it listens.
function startServer(server, work, site) {
  const child = spawn(server, ['--port', '0', '--database', path.join(work, 'board.sqlite'), '--site', site,
                               '--session-rate', '1000', '--run-rate', '1000'], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let line = '';
    child.stdout.on('data', (d) => {
      line += d;
      const m = line.match(/^listening on http:\/\/127\.0\.0\.1:(\d+)\/\n/);
      if (m) resolve({ child, port: Number(m[1]) });
    });
    child.on('exit', (code) => reject(new Error(`the server ended (${code}) before it listened: ${line}`)));
  });
}

// A short game recorded by the game with the session's seed, as in the server's own tests.
function record(game, work, seed, n) {
  const folder = path.join(work, `rec-${n}`);
  fs.mkdirSync(folder);
  const lines = ['0.100 3', '0.200 space', '0.500 space'];
  for (let ms = 600; ms < 2500; ms += 20) lines.push(`${Math.floor(ms / 1000)}.${String(ms % 1000).padStart(3, '0')} space`);
  lines.push('2.600 esc', '3.000 quit');
  fs.writeFileSync(path.join(folder, 'run.keys'), lines.join('\n') + '\n');
  const r = spawnSync(game, ['--headless', '--keys', 'run.keys', '--seed', String(seed), '--record', 'run.demo'],
                      { cwd: folder, env: { ...process.env, HOME: folder, XDG_CONFIG_HOME: folder, XDG_DATA_HOME: folder } });
  assert.equal(r.status, 0, String(r.stderr));
  return fs.readFileSync(path.join(folder, 'run.demo'));
}

async function main({ puppeteer, chromium, pageDir }) {
  const server = option('--server');
  const game = option('--game');
  if (!server || !fs.existsSync(server) || !game || !fs.existsSync(game)) skip('zarn3d-leaderboard or zarn3d is not built');
  const modules = path.resolve(option('--modules') || '.');
  if (!fs.existsSync(path.join(modules, 'lighthouse')) || !fs.existsSync(path.join(modules, 'axe-core'))) {
    skip('lighthouse or axe-core is not installed');
  }
  const axeSource = fs.readFileSync(path.join(modules, 'axe-core', 'axe.min.js'), 'utf8');
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zarn3d-board-'));
  const { child, port } = await startServer(server, work, path.resolve(pageDir));
  const address = `http://127.0.0.1:${port}/board`;
  let browser = null;
  try {
    // --- three runs, recorded with their sessions' seeds and verified ---------------------
    const sessions = [];
    for (let i = 0; i < kNames.length; ++i) {
      const s = JSON.parse((await request(port, 'POST', '/api/sessions')).body);
      sessions.push({ ...s, demo: record(game, work, s.seed, i) });
    }
    await sleep(2600);  // the games' length since the sessions were issued
    for (let i = 0; i < kNames.length; ++i) {
      const q = new URLSearchParams({ session: sessions[i].session, game: '1', name: kNames[i] });
      const r = await request(port, 'POST', `/api/runs?${q}`, sessions[i].demo);
      assert.equal(r.status, 201, String(r.body));
    }
    ok('three runs recorded by the game are verified');

    // --- the board without JavaScript --------------------------------------------------
    browser = await launch(puppeteer, chromium, path.join(work, 'plain'));
    const plain = await browser.newPage();
    await plain.setJavaScriptEnabled(false);
    await plain.goto(address);
    const rows = await plain.$$eval('tbody tr', (trs) => trs.map((tr) => [...tr.cells].map((c) => c.textContent)));
    assert.equal(rows.length, kNames.length);
    assert.deepEqual(rows.map((r) => r[0]), ['1', '2', '3']);
    assert.deepEqual([...rows.map((r) => r[1])].sort(), [...kNames].sort(), 'names shown as given, as text');
    assert.equal(await plain.$$eval('tbody b', (b) => b.length), 0, 'a name is never markup');
    const links = await plain.$$eval('tbody a', (as) => as.map((a) => [a.textContent, a.getAttribute('href')]));
    assert.equal(links.filter(([t, h]) => t === 'Watch' && /^\/\?watch=[0-9a-f]{24}$/.test(h)).length, kNames.length);
    const downloads = links.filter(([t, h]) => t === 'Download demo' && /^\/api\/runs\/[0-9a-f]{24}\/demo$/.test(h));
    assert.equal(downloads.length, kNames.length);
    const demo = await request(port, 'GET', downloads[0][1]);
    assert.ok(sessions.some((s) => s.demo.equals(demo.body)), 'the download is a verified demo, byte for byte');
    await plain.click('nav a[href="/board?view=week"]');
    assert.equal(await plain.$$eval('tbody tr', (trs) => trs.length), kNames.length);
    assert.equal(await plain.$eval('nav a[aria-current="page"]', (a) => a.textContent), 'This week');
    ok('the board and the week\'s board work without JavaScript, names escaped, with Watch and Download demo');

    // --- its validator ------------------------------------------------------------------------
    const first = await request(port, 'GET', '/board');
    assert.ok(first.headers.etag);
    const again = await request(port, 'GET', '/board', null, { 'If-None-Match': first.headers.etag });
    assert.equal(again.status, 304);
    ok('the page carries an ETag and is answered 304 with it');

    // --- the cover links to it -----------------------------------------------------------------
    await plain.goto(`http://127.0.0.1:${port}/`);
    await plain.click('#board-link a');
    assert.equal(new URL(plain.url()).pathname, '/board');
    ok('the page\'s cover links to the board');
    await browser.close();
    browser = null;

    // --- axe-core, on a desktop and on a phone ---------------------------------------------------
    browser = await launch(puppeteer, chromium, path.join(work, 'axe'));
    for (const [what, viewport] of [['desktop', kDesktop], ['phone', kPhone]]) {
      const page = await browser.newPage();
      await page.setViewport(viewport);
      // The page's policy allows no script at all: axe-core is let in past it.
      await page.setBypassCSP(true);
      for (const view of [address, `${address}?view=week`]) {
        await page.goto(view);
        const violations = await axe(page, axeSource);
        assert.deepEqual(violations, [], `axe, ${what}, ${view}: ${violations.join('; ')}`);
      }
      await page.close();
      ok(`axe-core: no violations on the ${what} board`);
    }
    await browser.close();
    browser = null;

    // --- Lighthouse, mobile and desktop ------------------------------------------------------------
    for (const formFactor of ['mobile', 'desktop']) {
      browser = await launch(puppeteer, chromium, path.join(work, `lh-${formFactor}`), 0);
      const r = await lighthouse(modules, Number(new URL(browser.wsEndpoint()).port), address, formFactor);
      await browser.close();
      browser = null;
      const line = `${formFactor}: ${kCategories.map((c) => `${c} ${r.scores[c]}`).join(', ')}`;
      for (const c of kCategories) assert.ok(r.scores[c] >= kLeast, `${line}; below 0.9: ${r.failing.join(', ')}`);
      ok(`Lighthouse on the board, ${line}`);
    }
  } finally {
    if (browser) await browser.close().catch(() => {});
    child.kill('SIGTERM');
    fs.rmSync(work, { recursive: true, force: true });
  }
}

runBrowserTest(main);
