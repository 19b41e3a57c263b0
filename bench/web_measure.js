// Measures the browser build beside the desktop one, in one run (a measurement, never a
// test): the game loop's frame rate native headless, on node and in Chromium; the time
// from a page load to its first frame from a local server; the wasm's size.
//
// node bench/web_measure.js --native build/release/zarn3d --node build/web-cmake/zarn3d-node
//      --page build/web --modules build/web-cmake/tests/web/npm/node_modules [--seconds 8]
'use strict';

const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { launch, serve, sleep, until, findChromium } = require('../tests/web/browser_support.js');

const argv = process.argv.slice(2);
const option = (name, fallback) => {
  const i = argv.indexOf(name);
  return i >= 0 ? argv[i + 1] : fallback;
};
const demo = path.join(__dirname, '..', 'tests', 'demos', 'combat.demo');
const seconds = Number(option('--seconds', '8'));

// Frames per second of a headless replay run as fast as it goes (the summary's fps=), the
// best of three: the machine may be shared.
function replayRate(command) {
  let best = 0;
  for (let i = 0; i < 3; ++i) {
    const out = execFileSync(command, ['--headless', '--replay', demo, '--benchmark'], { encoding: 'utf8' });
    const m = out.match(/fps=(\d+)/);
    if (!m) throw new Error(`no fps in: ${out}`);
    best = Math.max(best, Number(m[1]));
  }
  return best;
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
};

async function browserFigures(pageDir, modules) {
  const puppeteer = require(path.resolve(modules, 'puppeteer-core'));
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zarn3d-measure-'));
  const server = await serve(pageDir);
  const address = `http://127.0.0.1:${server.address().port}/?args=--seed%207`;
  const browser = await launch(puppeteer, findChromium(), path.join(work, 'profile'));
  try {
    // Page load to first frame: five loads, each in a new tab.
    const loads = [];
    for (let i = 0; i < 5; ++i) {
      const page = await browser.newPage();
      await page.goto(address);
      await until(() => page.evaluate(() => zarn3d.timeline.some((e) => e.what === 'first-frame')), 'no first frame');
      loads.push(await page.evaluate(() => zarn3d.timeline.find((e) => e.what === 'first-frame').t));
      await page.close();
    }

    // The frame loop in play: one busy key read per frame.
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 960 });
    await page.goto(address);
    await until(() => page.evaluate(() => zarn3d.timeline.some((e) => e.what === 'first-frame')), 'no first frame');
    await page.keyboard.press('3');
    await page.keyboard.press('Space');
    await until(async () => (await page.evaluate(() => zarn3d.pageText())).includes('SPACEBAR TO BEGIN'), 'no title');
    await page.keyboard.press('Space');
    await until(async () => (await page.evaluate(() => zarn3d.stats.busyReads)) > 0, 'play never started');
    await sleep(500);
    const a = await page.evaluate(() => Object.assign({}, zarn3d.stats));
    await sleep(seconds * 1000);
    const b = await page.evaluate(() => Object.assign({}, zarn3d.stats));
    return {
      loadMs: median(loads),
      loads,
      rate: (b.busyReads - a.busyReads) / (b.elapsed - a.elapsed),
      presents: (b.presents - a.presents) / (b.elapsed - a.elapsed),
    };
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
}

async function main() {
  const pageDir = option('--page', 'build/web');
  const native = replayRate(option('--native', 'build/release/zarn3d'));
  const onNode = replayRate(option('--node', 'build/web-cmake/zarn3d-node'));
  const b = await browserFigures(pageDir, option('--modules', 'build/web-cmake/tests/web/npm/node_modules'));
  const wasm = fs.statSync(path.join(pageDir, 'zarn3d.wasm')).size;
  const script = fs.statSync(path.join(pageDir, 'zarn3d.js')).size;
  const line = (what, value, goal) => console.log(`${what.padEnd(44)} ${value.padStart(14)}   ${goal}`);
  line('native headless frame rate (replay)', `${native} fps`, '');
  line('node headless frame rate (same replay)', `${onNode} fps`, `${(onNode / native).toFixed(2)} x native`);
  line('browser game loop frame rate (play)', `${b.rate.toFixed(0)} fps`,
       `${(b.rate / native).toFixed(2)} x native (goal >= 0.5)`);
  line('browser pictures shown per second', `${b.presents.toFixed(1)}`, '');
  line('page load to first frame (median of 5)', `${b.loadMs.toFixed(0)} ms`, `goal < 1000 ms (${b.loads.map((x) => x.toFixed(0)).join(', ')})`);
  line('wasm size', `${(wasm / 1024).toFixed(0)} KB`, 'goal <= 700 KB');
  line('script size', `${(script / 1024).toFixed(0)} KB`, '');
}

main().catch((err) => {
  console.error(err && err.stack ? err.stack : err);
  process.exit(1);
});
