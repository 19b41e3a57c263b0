// Measures the browser build beside the desktop one, in one run (a measurement, never a
// test): the game loop's frame rate native headless, on node and in Chromium; the time
// from a page load (Play pressed at once) to its first frame from a local server, and on an
// emulated slow 4G link; the renderer's CPU in play at the page's default pace against the
// unthrottled loop (--fps-limit 0, the page's loop before it followed the display); the
// wasm's size, plain and as served.
//
// node bench/web_measure.js --native build/release/zarn3d --node build/web-cmake/zarn3d-node
//      --page build/web --modules build/web-cmake/tests/web/npm/node_modules [--seconds 8]
'use strict';

const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
// The goals live with the README's figures (bench/goals.json), so both say the same.
const kGoals = Object.fromEntries(
  JSON.parse(fs.readFileSync(path.join(__dirname, 'goals.json'), 'utf8')).figures.map((f) => [f.id, f.goal]));
// The figures this script gives, for make figures (its FIGURE lines) and --goals.
const kFigures = ['node_native', 'browser_unthrottled', 'page_main_thread', 'page_chromium', 'page_load', 'page_slow_4g',
                  'wasm_size'];

// Slow 4G as the figures are asked for: 1.6 Mbit/s down, 150 ms round trip.
const kSlow4g = { offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8 };

const argv = process.argv.slice(2);
if (argv[0] === '--goals') {
  for (const figure of kFigures) console.log(`${figure}\t${kGoals[figure]}`);
  process.exit(0);
}
const { launch, play, serve, sleep, until, findChromium } = require('../tests/web/browser_support.js');
const option = (name, fallback) => {
  const i = argv.indexOf(name);
  return i >= 0 ? argv[i + 1] : fallback;
};
const demo = path.join(__dirname, '..', 'tests', 'demos', 'combat.demo');
const seconds = Number(option('--seconds', '8'));

// Frames per second of a headless replay run as fast as it goes (the summary's fps=), for
// each command the best of five runs taken in turn with the others', so that a load that comes
// and goes on a shared machine falls on both alike.
function replayRates(commands, rounds = 5) {
  const best = commands.map(() => 0);
  for (let round = 0; round < rounds; ++round) {
    commands.forEach((command, i) => {
      const out = execFileSync(command, ['--headless', '--replay', demo, '--benchmark'], { encoding: 'utf8' });
      const m = out.match(/fps=(\d+)/);
      if (!m) throw new Error(`no fps in: ${out}`);
      best[i] = Math.max(best[i], Number(m[1]));
    });
  }
  return best;
}

// The CPU seconds (user + system) of a process and all its descendants, from /proc.
function chromiumSeconds(root) {
  const tick = 100;  // USER_HZ
  const children = new Map();
  const stat = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    let text;
    try {
      text = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
    } catch {
      continue;  // gone meanwhile
    }
    const f = text.slice(text.lastIndexOf(')') + 2).split(' ');
    const parent = Number(f[1]);
    stat.set(Number(name), (Number(f[11]) + Number(f[12])) / tick);
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(Number(name));
  }
  let total = 0;
  for (const todo = [root]; todo.length > 0;) {
    const pid = todo.pop();
    total += stat.get(pid) || 0;
    todo.push(...(children.get(pid) || []));
  }
  return total;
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
    // Page load to first frame: five loads, each in a new tab, Play pressed at once.
    const firstFrame = (page) => page.evaluate(() => zarn3d.timeline.find((e) => e.what === 'first-frame').t);
    const loads = [];
    for (let i = 0; i < 5; ++i) {
      const page = await browser.newPage();
      await play(page, address);
      loads.push(await firstFrame(page));
      await page.close();
    }
    // The same on slow 4G, each in a context of its own (no cache, no service worker).
    const slow = [];
    for (let i = 0; i < 3; ++i) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      const cdp = await page.createCDPSession();
      await cdp.send('Network.enable');
      await cdp.send('Network.emulateNetworkConditions', kSlow4g);
      await play(page, address);
      slow.push(await firstFrame(page));
      await context.close();
    }

    // The frame loop in play, and the renderer's main-thread CPU (busy task time per second).
    const inPlay = async (args) => {
      const page = await browser.newPage();
      await page.setViewport({ width: 1280, height: 960 });
      await play(page, address + args);
      await page.keyboard.press('3');
      await page.keyboard.press('Space');
      await until(async () => (await page.evaluate(() => zarn3d.pageText())).includes('SPACEBAR TO BEGIN'), 'no title');
      await page.keyboard.press('Space');
      await until(async () => (await page.evaluate(() => zarn3d.stats.busyReads)) > 0, 'play never started');
      await sleep(500);
      const cdp = await page.createCDPSession();
      await cdp.send('Performance.enable');
      const busy = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
      const a = await page.evaluate(() => Object.assign({}, zarn3d.stats));
      const ta = await busy(), wa = Date.now(), ca = chromiumSeconds(browser.process().pid);
      await sleep(seconds * 1000);
      const b = await page.evaluate(() => Object.assign({}, zarn3d.stats));
      const tb = await busy(), wb = Date.now(), cb = chromiumSeconds(browser.process().pid);
      await page.close();
      return {
        rate: (b.busyReads - a.busyReads) / (b.elapsed - a.elapsed),
        presents: (b.presents - a.presents) / (b.elapsed - a.elapsed),
        cpu: (tb - ta) / ((wb - wa) / 1000),
        chromium: (cb - ca) / ((wb - wa) / 1000),
      };
    };
    const paced = await inPlay('');
    const unthrottled = await inPlay('%20--fps-limit%200');
    return { loadMs: median(loads), loads, slowMs: median(slow), slow, paced, unthrottled };
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
}

async function main() {
  const pageDir = option('--page', 'build/web');
  const [native, onNode] =
    replayRates([option('--native', 'build/release/zarn3d'), option('--node', 'build/web-cmake/zarn3d-node')]);
  const b = await browserFigures(pageDir, option('--modules', 'build/web-cmake/tests/web/npm/node_modules'));
  const named = (re) => path.join(pageDir, fs.readdirSync(pageDir).find((n) => re.test(n)));
  const wasm = named(/^zarn3d\.[0-9a-f]+\.wasm$/), script = named(/^zarn3d\.[0-9a-f]+\.js$/);
  const kb = (file) => `${(fs.statSync(file).size / 1024).toFixed(0)} KB`;
  const line = (what, value, goal) => console.log(`${what.padEnd(44)} ${value.padStart(14)}   ${goal}`);
  line('native headless frame rate (replay)', `${native} fps`, '');
  line('node headless frame rate (same replay)', `${onNode} fps`,
       `${(onNode / native).toFixed(2)} x native (goal ${kGoals.node_native})`);
  line('browser game loop, unthrottled (play)', `${b.unthrottled.rate.toFixed(0)} fps`,
       `${(b.unthrottled.rate / native).toFixed(2)} x native (goal ${kGoals.browser_unthrottled})`);
  line('browser game loop, default pace (play)', `${b.paced.rate.toFixed(0)} fps`, 'the display\'s rate');
  line('pictures shown per second (default pace)', `${b.paced.presents.toFixed(1)}`, '');
  line('renderer CPU in play, unthrottled', `${(100 * b.unthrottled.cpu).toFixed(0)} %`, 'main thread, busy time per second');
  line('renderer CPU in play, default pace', `${(100 * b.paced.cpu).toFixed(0)} %`,
       `${(b.paced.cpu / b.unthrottled.cpu).toFixed(2)} x unthrottled`);
  line('all of Chromium in play, default pace', `${(100 * b.paced.chromium).toFixed(1)} %`, 'every process of the browser');
  line('page load to first frame (median of 5)', `${b.loadMs.toFixed(0)} ms`,
       `goal ${kGoals.page_load} (${b.loads.map((x) => x.toFixed(0)).join(', ')})`);
  line('first frame on slow 4G (median of 3)', `${b.slowMs.toFixed(0)} ms`,
       `goal ${kGoals.page_slow_4g} (${b.slow.map((x) => x.toFixed(0)).join(', ')})`);
  line('wasm size (brotli as served)', `${kb(wasm)} (${kb(wasm + '.br')})`, `goal ${kGoals.wasm_size}`);
  line('script size (brotli as served)', `${kb(script)} (${kb(script + '.br')})`, '');
  const figures = {
    node_native: `${(onNode / native).toFixed(2)} (${onNode} / ${native} frames/s)`,
    browser_unthrottled: `${(b.unthrottled.rate / native).toFixed(2)} (${b.unthrottled.rate.toFixed(0)} frames/s)`,
    page_main_thread: `${(100 * b.paced.cpu).toFixed(2)} % of a core`,
    page_chromium: `${(100 * b.paced.chromium).toFixed(1)} % of a core`,
    page_load: `${b.loadMs.toFixed(0)} ms`,
    page_slow_4g: `${b.slowMs.toFixed(0)} ms`,
    wasm_size: `${kb(wasm)}, ${kb(wasm + '.br')} as served`,
  };
  for (const figure of kFigures) console.log(`FIGURE ${figure} ${figures[figure]}`);
}

main().catch((err) => {
  console.error(err && err.stack ? err.stack : err);
  process.exit(1);
});
