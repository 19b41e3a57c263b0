// The service worker in Debian's Chromium, driven by puppeteer-core against a copy of the
// built site served as `make serve` serves it, with the HTTP cache disabled and emptied, so
// whatever plays offline comes from the worker's cache: it keeps exactly the build's page and
// versioned files (other in-scope pages opened, the worker script, the icon and the manifest
// never stored as the page); offline the page plays; a new build whose worker cannot install
// (a file missing) leaves the previous worker and its cache whole, no cache of its own, and
// the old worker does not keep the new build's page.
//
// node offline_test.js --page DIR --modules NODE_MODULES
// Exit status 0 passed, 1 failed, 77 skipped (no Chromium, no driver, or no page built).
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { createServer } = require('../../scripts/serve.js');
const { launch, play, until, waitForText, ok, runBrowserTest } = require('./browser_support.js');

// The worker's version and files, as the build wrote them into sw.js.
function workerBuild(site) {
  const text = fs.readFileSync(path.join(site, 'sw.js'), 'utf8');
  const version = /const kVersion = '([0-9a-f]+)';/.exec(text);
  const files = /const kFiles = (\[.*\]);/.exec(text);
  assert.ok(version && files, 'sw.js holds no version or file list');
  return { text, version: version[1], files: JSON.parse(files[1]) };
}

// Every cache of the origin: {name: {entry path: body's length and first bytes}}.
const cachesSeen = (page) => page.evaluate(async () => {
  const out = {};
  for (const name of await caches.keys()) {
    const cache = await caches.open(name);
    out[name] = {};
    for (const request of await cache.keys()) {
      const body = await (await cache.match(request)).text();
      out[name][new URL(request.url).pathname] = { length: body.length, head: body.slice(0, 200) };
    }
  }
  return out;
});

// One address (one origin, one worker's registration) for both builds: requests go to the
// site the test names, or, while it names none, every connection is cut as a network that is
// gone would.
async function frontDoor(sites) {
  const servers = {};  // made when first named: a site's folder may come later
  const door = { now: null };
  door.server = http.createServer((req, res) => {
    if (door.now) servers[door.now].emit('request', req, res);
    else req.socket.destroy();
  });
  door.server.on('connection', (socket) => { if (!door.now) socket.destroy(); });
  await new Promise((resolve) => door.server.listen(0, '127.0.0.1', resolve));
  door.address = `http://127.0.0.1:${door.server.address().port}/`;
  // Gone: the connections the browser keeps open are cut too.
  door.go = (name) => {
    if (name && !servers[name]) servers[name] = createServer(sites[name]);
    door.now = name;
    if (!name) door.server.closeAllConnections();
  };
  return door;
}

async function controlled(page, address) {
  await page.goto(address);
  await until(() => page.evaluate(async () => {
    const r = await navigator.serviceWorker.getRegistration();
    return !!(r && r.active && r.active.state === 'activated');
  }), 'no active service worker');
  await page.reload();
  await until(() => page.evaluate(() => navigator.serviceWorker.controller !== null), 'the page is not controlled');
}

// The HTTP cache emptied and kept off for the page: only the worker can answer offline.
async function withoutHttpCache(page) {
  await page.setCacheEnabled(false);
  const session = await page.target().createCDPSession();
  await session.send('Network.clearBrowserCache');
}

async function main({ puppeteer, chromium, pageDir }) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zarn3d-offline-'));
  const site = path.join(work, 'site');
  fs.cpSync(pageDir, site, { recursive: true });
  // Another page of the site's folder that answers 200.
  fs.writeFileSync(path.join(site, 'other.html'), '<!doctype html><title>other</title><p>not the game</p>');
  const build = workerBuild(site);
  const pageBytes = fs.readFileSync(path.join(site, 'index.html'), 'utf8');
  const kept = `zarn3d-${build.version}`;
  const next = path.join(work, 'next');
  let browser = null, door = null;
  try {
    door = await frontDoor({ site, next });
    door.go('site');
    const { address } = door;
    browser = await launch(puppeteer, chromium, path.join(work, 'profile'));
    let page = await browser.newPage();
    await controlled(page, address);
    // Addresses in scope that answer 200 and are not the page, opened as pages.
    const icon = build.files.find((n) => /^icon-192\./.test(n));
    const manifest = build.files.find((n) => /^manifest\./.test(n));
    for (const name of ['?args=--seed%207', 'other.html', 'sw.js', icon, manifest]) await page.goto(address + name);

    const seen = await cachesSeen(page);
    assert.deepEqual(Object.keys(seen), [kept]);
    assert.deepEqual(Object.keys(seen[kept]).sort(), ['/', ...build.files.map((n) => `/${n}`)].sort());
    assert.equal(seen[kept]['/'].length, pageBytes.length, 'the kept page is not the build\'s');
    assert.equal(seen[kept]['/'].head, pageBytes.slice(0, 200));
    ok(`the worker keeps the build's page and its ${build.files.length} versioned files, nothing else, ` +
       'after other pages, sw.js, the icon and the manifest were opened');

    await withoutHttpCache(page);
    door.go(null);
    await play(page, address);
    await waitForText(page, 'Select your VR headset', 'menu offline');
    ok('with the HTTP cache disabled and emptied and the server gone, a reload plays from the worker\'s cache');
    await page.close();

    // A new build: another page, and a worker whose list names a file the site lacks.
    fs.cpSync(site, next, { recursive: true });
    const newPage = pageBytes.replace('</body>', '<!-- the next build --></body>');
    assert.notEqual(newPage, pageBytes);
    fs.writeFileSync(path.join(next, 'index.html'), newPage);
    for (const ext of ['.br', '.gz']) fs.rmSync(path.join(next, `index.html${ext}`), { force: true });
    fs.writeFileSync(path.join(next, 'sw.js'), build.text
      .replace(`const kVersion = '${build.version}';`, "const kVersion = '0123456789';")
      .replace('const kFiles = [', 'const kFiles = ["missing.0123456789.js", '));
    fs.rmSync(path.join(next, 'sw.js.br'), { force: true });
    fs.rmSync(path.join(next, 'sw.js.gz'), { force: true });
    door.go('next');
    page = await browser.newPage();
    await page.goto(address);
    assert.ok((await page.content()).includes('the next build'), 'the network\'s new page was not shown');
    const failed = await page.evaluate(async () => {
      const r = await navigator.serviceWorker.getRegistration();
      await r.update().catch(() => {});
      const w = r.installing;
      if (!w) return 'no new worker';
      if (w.state !== 'redundant') await new Promise((resolve) => w.addEventListener('statechange', () => w.state === 'redundant' && resolve()));
      return w.state;
    });
    assert.equal(failed, 'redundant', 'the broken worker installed');
    const after = await cachesSeen(page);
    assert.deepEqual(Object.keys(after), [kept], 'caches after the failed install');
    assert.deepEqual(after[kept], seen[kept], 'the previous cache changed');
    ok('a new build\'s worker that cannot install leaves the previous cache whole and none of its own; ' +
       'the old worker shows the new page and does not keep it');

    await withoutHttpCache(page);
    door.go(null);
    await play(page, address);
    await waitForText(page, 'Select your VR headset', 'menu offline after the failed update');
    assert.ok(!(await page.content()).includes('the next build'), 'offline came the new build\'s page');
    ok('offline after the failed update, the previous build plays');
    await browser.close();
    browser = null;
  } finally {
    if (browser) await browser.close().catch(() => {});
    if (door) {
      door.server.closeAllConnections();
      door.server.close();
    }
    fs.rmSync(work, { recursive: true, force: true });
  }
}

runBrowserTest(main);
