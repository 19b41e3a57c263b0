// The page's quality as the tools judge it, against the site as `make serve` serves it:
// Lighthouse (mobile and desktop) with every category at 95 or more and a layout shift of
// at most 0.05, and axe-core finding no violation on the cover, in Help, in Settings and in
// play, on the desktop and on a phone. Both tools from the lock file; Debian's Chromium.
//
// node quality_test.js --page DIR --modules NODE_MODULES [--report FILE]
// Exit status 0 passed, 1 failed, 77 skipped (no Chromium, no tools, or no page built).
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { launch, play, serve, until, option, ok, runBrowserTest } = require('./browser_support.js');
const { kCategories, lighthouse, axe } = require('./audits.js');

const kLeast = 95;
const kMostShift = 0.05;
const kPhone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const kDesktop = { width: 1350, height: 940 };

async function main({ puppeteer, chromium, pageDir }) {
  const modules = path.resolve(option('--modules') || '.');
  if (!fs.existsSync(path.join(modules, 'lighthouse')) || !fs.existsSync(path.join(modules, 'axe-core'))) {
    console.log('skipped: lighthouse or axe-core is not installed');
    process.exit(77);
  }
  const axeSource = fs.readFileSync(path.join(modules, 'axe-core', 'axe.min.js'), 'utf8');
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zarn3d-quality-'));
  const server = await serve(pageDir);
  const address = `http://127.0.0.1:${server.address().port}/`;
  let browser = null;
  const report = [];
  try {
    // --- axe-core: the cover, Help, Settings and play, on a desktop and on a phone ---------
    browser = await launch(puppeteer, chromium, path.join(work, 'axe'));
    for (const [what, viewport] of [['desktop', kDesktop], ['phone', kPhone]]) {
      const page = await browser.newPage();
      await page.setViewport(viewport);
      await page.goto(address);
      await until(() => page.evaluate(() => window.zarn3dShell && zarn3dShell.loaded), 'never loaded');
      const found = {};
      found.cover = await axe(page, axeSource);
      for (const dialog of ['help', 'settings']) {
        await page.click(`#${dialog}-button`);
        found[dialog] = await axe(page, axeSource);
        await page.keyboard.press('Escape');
      }
      await play(page, address);
      found.play = await axe(page, axeSource);
      for (const [where, violations] of Object.entries(found)) {
        assert.deepEqual(violations, [], `axe, ${what}, ${where}: ${violations.join('; ')}`);
      }
      ok(`axe-core: no violations on the ${what} page (cover, Help, Settings, play)`);
      await page.close();
    }
    await browser.close();
    browser = null;

    // --- Lighthouse, mobile and desktop --------------------------------------------------------
    for (const formFactor of ['mobile', 'desktop']) {
      browser = await launch(puppeteer, chromium, path.join(work, `lh-${formFactor}`), 0);
      const port = Number(new URL(browser.wsEndpoint()).port);
      const r = await lighthouse(modules, port, address, formFactor);
      await browser.close();
      browser = null;
      const line = `${formFactor}: ${kCategories.map((c) => `${c} ${r.scores[c]}`).join(', ')}; layout shift ${r.shift.toFixed(3)}`;
      report.push(line);
      for (const c of kCategories) assert.ok(r.scores[c] >= kLeast, `${line}; below 0.9: ${r.failing.join(', ')}`);
      assert.ok(r.shift <= kMostShift, line);
      assert.equal(r.bfcache.score, 1, `${formFactor}: the back/forward cache refuses the page: ${r.bfcache.refused.join('; ')}`);
      ok(`Lighthouse ${line}`);
    }
    const file = option('--report');
    if (file) fs.writeFileSync(file, report.join('\n') + '\n');
  } finally {
    if (browser) await browser.close().catch(() => {});
    server.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
}

runBrowserTest(main);
