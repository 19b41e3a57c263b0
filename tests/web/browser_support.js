// Shared by the browser test and the browser measurement: Debian's Chromium found on the
// PATH and started headless with a profile of the caller's, a static server for the page
// on 127.0.0.1, and waiting helpers.
'use strict';

const fs = require('node:fs');
const path = require('node:path');

const { createServer } = require('../../scripts/serve.js');

// The page's folder over HTTP on a free port of 127.0.0.1, as `make serve` serves it.
function serve(folder) {
  const server = createServer(folder);
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function findChromium() {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const file = path.join(dir, name);
      try {
        fs.accessSync(file, fs.constants.X_OK);
        return file;
      } catch (err) {
        // not here
      }
    }
  }
  return null;
}

// Headless, quiet, with the given profile folder; the sandbox is left out only for root,
// where Chromium refuses to start with it. port: also reachable on a DevTools port (0: any
// free one), for tools that attach themselves (Lighthouse).
function launch(puppeteer, executablePath, profile, port) {
  // Without a folder Chromium would make one named "undefined" wherever the test stands.
  if (typeof profile !== 'string' || !path.isAbsolute(profile)) throw new Error('launch: profile must be an absolute path');
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  if (port !== undefined) args.push(`--remote-debugging-port=${port}`, '--remote-debugging-address=127.0.0.1');
  return puppeteer.launch({ executablePath, ignoreDefaultArgs: true, pipe: port === undefined, args });
}

// Opens the page at address and starts the game with the cover's Play, as a visitor does;
// resolves at its first picture.
async function play(page, address) {
  await page.goto(address);
  await page.waitForSelector('#play-button:not([disabled])');
  // A finger on a touch screen, the mouse elsewhere.
  if (await page.evaluate(() => matchMedia('(pointer: coarse)').matches)) await page.tap('#play-button');
  else await page.click('#play-button');
  await waitForFirstFrame(page);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls check() until it returns true; throws `failure` after ms.
async function until(check, failure, ms = 10000, every = 50) {
  const end = Date.now() + ms;
  for (;;) {
    if (await check()) return;
    if (Date.now() > end) throw new Error(failure);
    await sleep(every);
  }
}

// --- the page, as the tests read it -------------------------------------------------------
const text = (page) => page.evaluate(() => zarn3d.pageText());
const timeline = (page) => page.evaluate(() => zarn3d.timeline);
const stats = (page) => page.evaluate(() => Object.assign({}, zarn3d.stats));

async function waitForText(page, wanted, what, ms = 10000) {
  return until(async () => (await text(page)).includes(wanted), `${what}: "${wanted}" never shown`, ms);
}

async function waitForFirstFrame(page) {
  return until(async () => (await timeline(page)).some((e) => e.what === 'first-frame'), 'no first frame');
}

// The score on the play screen's "Player 1" line.
async function playScore(page) {
  const m = (await text(page)).match(/Player 1\s+(\d+)/);
  return m ? Number(m[1]) : null;
}

// Canvas pixels at the listed points, as [r, g, b].
function pixels(page, points) {
  return page.evaluate((pts) => {
    const c = document.getElementById('screen');
    const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    return pts.map(([x, y]) => {
      const i = 4 * (y * c.width + x);
      return [data[i], data[i + 1], data[i + 2]];
    });
  }, points);
}

// The dots of the player's triangle centred on a cell's projected place.
const triangle = (cx, cy) => [[cx, cy - 5], [cx + 4, cy + 4], [cx - 4, cy + 4], [cx, cy + 4]];

// The table in the page's storage: the data folder ($XDG_DATA_HOME/zarn3d) the page sets.
const kScoreFolder = '/zarn3d/data/zarn3d';
const kScoreFile = `${kScoreFolder}/ZARN3D.HI`;

// A table of five 10s in the page's storage, synced, so the first kill enters it (the
// default table needs 1000 points). Seen by the next page loaded with the same profile.
async function seedTable(page) {
  await page.evaluate((folder, file) => {
    const files = zarn3d.fileSystem();
    files.mkdirTree(folder);
    files.writeFile(file, ' 10\r\n 10\r\n 10\r\n 10\r\n 10\r\n');
    zarn3d.sync();
  }, kScoreFolder, kScoreFile);
  await until(async () => (await timeline(page)).some((e) => e.what === 'synced' && e.ok), 'the seeded table never synced');
}

// --- a browser test's frame ---------------------------------------------------------------
// The options of a test's command line (--page DIR --modules NODE_MODULES ...), the numbered
// "ok" lines, and the exit status: 0 passed, 1 failed, 77 skipped (no Chromium, no driver or
// no page built).
const kSkip = 77;

function option(name) {
  const argv = process.argv.slice(2);
  const i = argv.indexOf(name);
  return i >= 0 ? argv[i + 1] : undefined;
}

let checks = 0;
function ok(what) {
  ++checks;
  console.log(`ok ${checks} - ${what}`);
}

function skip(why) {
  console.log(`skipped: ${why}`);
  process.exit(kSkip);
}

// The site's versioned copy of a file (zarn3d.js, zarn3d.wasm): its name, or undefined.
function versionedName(pageDir, base, ext) {
  const re = new RegExp(`^${base}\\.[0-9a-f]{10}\\.${ext}$`);
  return fs.readdirSync(pageDir).find((n) => re.test(n));
}

// Runs body() and reports its checks: all passed, or the first that failed.
function runTest(body) {
  body().then(() => {
    console.log(`${checks} passed, 0 failed`);
  }, (err) => {
    console.error(err && err.stack ? err.stack : err);
    console.log(`${checks} passed, 1 failed`);
    process.exit(1);
  });
}

// Runs body({ puppeteer, chromium, pageDir }) once the page, Chromium and the driver are found.
function runBrowserTest(body) {
  const pageDir = option('--page');
  if (!pageDir || !fs.existsSync(path.join(pageDir, 'index.html'))) skip('the page is not built');
  const chromium = findChromium();
  if (!chromium) skip('no chromium on PATH');
  let puppeteer;
  try {
    puppeteer = require(path.resolve(option('--modules') || '.', 'puppeteer-core'));
  } catch (err) {
    skip('puppeteer-core is not installed');
  }
  runTest(() => body({ puppeteer, chromium, pageDir }));
}

module.exports = { serve, findChromium, launch, play, sleep, until, text, timeline, stats, waitForText,
                   waitForFirstFrame, playScore, pixels, triangle, kScoreFile, seedTable, option, ok, skip,
                   versionedName, runTest, runBrowserTest };
