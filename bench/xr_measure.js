// Measures the page in an emulated headset (a measurement, never a test), in one run and one
// tab: the page's own rate (animation frames and pictures shown per second) at the title, then
// the same inside an immersive session (XR frames, pictures shown, texture uploads per
// second), then the page's again after the session; and the sizes of the page's script and
// wasm.
//
// node bench/xr_measure.js --page build/web --modules build/web-cmake/tests/web/npm/node_modules [--seconds 5]
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { launch, serve, sleep, until, findChromium, option } = require('../tests/web/browser_support.js');
const xr = require('../tests/web/xr_support.js');

const seconds = Number(option('--seconds') || '5');

// Counts over `seconds`: the page's animation frames and, where given, the session's.
function rates(page) {
  return page.evaluate((s) => new Promise((resolve) => {
    let frames = 0;
    const tick = () => { ++frames; if (!done) requestAnimationFrame(tick); };
    let done = false;
    const start = { presents: zarn3d.stats.presents, xr: zarn3d.xr.stats.frames, uploads: zarn3d.xr.stats.uploads,
                    t: performance.now() };
    requestAnimationFrame(tick);
    setTimeout(() => {
      done = true;
      const t = (performance.now() - start.t) / 1000;
      resolve({
        pageFrames: frames / t,
        presents: (zarn3d.stats.presents - start.presents) / t,
        xrFrames: (zarn3d.xr.stats.frames - start.xr) / t,
        uploads: (zarn3d.xr.stats.uploads - start.uploads) / t,
      });
    }, s * 1000);
  }), seconds);
}

function size(file) {
  const data = fs.readFileSync(file);
  return `${data.length} bytes (${zlib.gzipSync(data, { level: 9 }).length} gzipped)`;
}

async function main() {
  const pageDir = option('--page');
  const modules = option('--modules');
  const puppeteer = require(path.resolve(modules, 'puppeteer-core'));
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zarn3d-xr-measure-'));
  const server = await serve(pageDir);
  const browser = await launch(puppeteer, findChromium(), path.join(work, 'profile'));
  try {
    const page = await browser.newPage();
    await page.setViewport(xr.kViewport);
    await page.evaluateOnNewDocument(xr.emulatorScript(modules));
    await page.goto(`http://127.0.0.1:${server.address().port}/?args=--seed%207`);
    await until(() => page.evaluate(() => zarn3d.xr.supported), 'no headset');
    for (const key of ['3', 'Space']) await page.keyboard.press(key);
    // The title: redrawn at every pass in new colours, a picture that changes as long as it
    // stands (play stops changing at a death's pause).
    await until(() => page.evaluate(() => zarn3d.pageText().includes('SPACEBAR TO BEGIN')), 'no title');
    await sleep(1000);
    const flat = await rates(page);
    await page.click('.xr-enter');
    await until(() => page.evaluate(() => zarn3d.xr.session !== null), 'no session');
    await sleep(1000);
    const immersive = await rates(page);
    await page.evaluate(() => zarn3d.xr.session.end());
    await until(() => page.evaluate(() => zarn3d.xr.session === null), 'the session did not end');
    await sleep(1000);
    const after = await rates(page);
    const f = (x) => x.toFixed(1).padStart(6);
    console.log(`at the title, ${seconds} s each, one tab (emulated headset: iwer, Chromium headless, software GL)`);
    console.log(`                      animation frames/s  pictures shown/s  XR frames/s  texture uploads/s`);
    console.log(`page                  ${f(flat.pageFrames)}              ${f(flat.presents)}            -            -`);
    console.log(`immersive session     ${f(immersive.pageFrames)}              ${f(immersive.presents)}       ${f(immersive.xrFrames)}       ${f(immersive.uploads)}`);
    console.log(`page after the session ${f(after.pageFrames)}              ${f(after.presents)}            -            -`);
    console.log(`zarn3d.js    ${size(path.join(pageDir, 'zarn3d.js'))}`);
    console.log(`zarn3d.wasm  ${size(path.join(pageDir, 'zarn3d.wasm'))}`);
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
}

main().catch((err) => {
  console.error(err && err.stack ? err.stack : err);
  process.exit(1);
});
