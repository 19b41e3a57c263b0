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
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { launch, option, ok, skip, runBrowserTest } = require('./browser_support.js');
const { kCategories, lighthouse, axe } = require('./audits.js');
const { request, startServer, enterRuns } = require('./board_support.js');

const kLeast = 95;
const kPhone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const kDesktop = { width: 1350, height: 940 };
const kNames = ['<b>Zoë & co</b>', 'Ann', 'Bo "the" Best'];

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
    const sessions = await enterRuns(port, game, work, kNames);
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
