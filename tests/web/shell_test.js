// The page's front door in Debian's Chromium, driven by puppeteer-core against the site as
// `make serve` serves it: the served headers; the cover, Help and Settings found by their
// names and worked by keyboard; a view mode chosen in Settings changing the picture at once
// and written to the settings file; a key binding; the loop's pace against the display's
// frames; an ?args= the page refuses (a file, a headless run, a bad or 12 KB value) and what
// the browser lacks said on the page; Play again after the
// program quit; the live region; the manifest; Escape asking first on a phone; a reload
// with the server gone that still plays; the settings kept over a browser restart; the
// cover's picture and how the player will watch.
//
// node shell_test.js --page DIR --modules NODE_MODULES
// Exit status 0 passed, 1 failed, 77 skipped (no Chromium, no driver, or no page built).
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { launch, play, serve, sleep, until, text, stats, waitForText, ok, versionedName, runBrowserTest } = require('./browser_support.js');

const kSettingsFile = '/zarn3d/config/zarn3d/zarn3d.conf';
const kPhone = { width: 844, height: 390, deviceScaleFactor: 2, isMobile: true, hasTouch: true, isLandscape: true };

// The element a screen reader finds by role and name, or null.
const byName = (page, name, role) => page.$(`aria/${name}[role="${role}"]`);
const visible = (handle) => handle.evaluate((e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden');

// A hash of the canvas's pixels.
const pictureHash = (page) => page.evaluate(() => {
  const c = document.getElementById('screen');
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let h = 2166136261;
  for (let i = 0; i < d.length; i += 4) h = Math.imul(h ^ (d[i] | d[i + 1] << 8 | d[i + 2] << 16), 16777619) >>> 0;
  return `${c.width}x${c.height}:${h}`;
});

// Hashes of the canvas's left half, right half and whole width (the whole one comparable to
// a half of a picture twice as wide).
const eyes = (page) => page.evaluate(() => {
  const c = document.getElementById('screen');
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  const hash = (x0, x1) => {
    let h = 2166136261;
    for (let y = 0; y < c.height; ++y) {
      for (let x = x0; x < x1; ++x) {
        const i = 4 * (y * c.width + x);
        h = Math.imul(h ^ (d[i] | d[i + 1] << 8 | d[i + 2] << 16), 16777619) >>> 0;
      }
    }
    return `${x1 - x0}x${c.height}:${h}`;
  };
  return { width: c.width, left: hash(0, c.width / 2), right: hash(c.width / 2, c.width), whole: hash(0, c.width) };
});

const settingsFile = (page) => page.evaluate((file) => {
  try { return zarn3d.fileSystem().readFile(file, { encoding: 'utf8' }); } catch (err) { return ''; }
}, kSettingsFile);

function get(address, headers) {
  return new Promise((resolve, reject) => {
    http.get(address, { headers }, (res) => {
      res.resume();
      res.on('end', () => resolve(res));
    }).on('error', reject);
  });
}

async function main({ puppeteer, chromium, pageDir }) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zarn3d-shell-'));
  const profile = path.join(work, 'profile');
  let server = await serve(pageDir);
  const address = `http://127.0.0.1:${server.address().port}/`;
  let browser = null;
  try {
    // --- served well ----------------------------------------------------------------------
    const pageHead = await get(address, { 'Accept-Encoding': 'gzip, deflate, br' });
    assert.equal(pageHead.headers['content-encoding'], 'br');
    assert.equal(pageHead.headers['cache-control'], 'no-cache');
    const wasmName = versionedName(pageDir, 'zarn3d', 'wasm');
    assert.ok(wasmName, 'no versioned wasm');
    const wasmHead = await get(address + wasmName, { 'Accept-Encoding': 'gzip' });
    assert.equal(wasmHead.headers['content-encoding'], 'gzip');
    assert.match(wasmHead.headers['cache-control'], /max-age=31536000/);
    assert.equal((await get(address + wasmName, {})).headers['content-encoding'], undefined);
    assert.equal((await get(address + '..%2f..%2fetc/passwd', {})).statusCode, 404);
    ok('the server sends compressed copies, a year\'s caching for versioned files, revalidation for the page');

    browser = await launch(puppeteer, chromium, profile);
    let page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 800 });
    await page.goto(address + '?args=--seed%207');

    // --- the cover ------------------------------------------------------------------------
    assert.equal(await page.$eval('h1', (e) => e.textContent), 'zarn3d');
    for (const name of ['Play', 'Help', 'Settings']) {
      const b = await byName(page, name, 'button');
      assert.ok(b && await visible(b), `no button named ${name}`);
    }
    assert.equal(await page.$eval('progress', (e) => e.labels[0].textContent), 'Loading the game');
    await until(() => page.evaluate(() => document.getElementById('progress').value === 100), 'the progress never reached its end');
    assert.equal(await page.$eval('#stage', (e) => e.hidden), true);
    ok('the cover: the name, a line, Play, Help, Settings and the loading progress');

    // --- Help -----------------------------------------------------------------------------
    await (await byName(page, 'Help', 'button')).click();
    const helpDialog = await byName(page, 'Help', 'dialog');
    assert.ok(helpDialog && await visible(helpDialog), 'no dialog named Help');
    const helpText = await helpDialog.evaluate((e) => e.textContent);
    for (const wanted of ['Ctrl+V', 'fire', 'Start', 'a tap anywhere else', 'cross your eyes', 'Red/cyan glasses']) {
      assert.ok(helpText.includes(wanted), `Help lacks "${wanted}"`);
    }
    await page.keyboard.press('Escape');
    await until(async () => !(await visible(helpDialog)), 'Escape does not close Help');
    ok('Help lists the keys, the pad, the taps and the view modes, and Escape closes it');

    // --- Settings, by keyboard --------------------------------------------------------------
    await page.focus('#settings-button');
    await page.keyboard.press('Enter');
    const settingsDialog = await byName(page, 'Settings', 'dialog');
    assert.ok(settingsDialog && await visible(settingsDialog), 'no dialog named Settings');
    for (const [name, role] of [['View', 'combobox'], ['Volume', 'slider'], ['Mute', 'checkbox'], ['Filter', 'combobox'],
                                ['Aspect', 'combobox'], ['Whole-pixel scaling', 'checkbox'], ['Frame-rate cap', 'combobox'],
                                ['Pause when hidden', 'checkbox'], ['Keep the stereo tuning', 'checkbox'], ['Fire', 'button']]) {
      assert.ok(await byName(settingsDialog, name, role), `Settings has no ${role} named ${name}`);
    }
    assert.equal(await page.evaluate(() => document.activeElement.id), 'setting-0', 'the View control does not take the focus');
    await page.keyboard.press('Tab');
    await page.keyboard.press('ArrowRight');  // the volume up a step
    // The slider speaks the value it has now, not the one it opened with.
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-valuetext')), '40 of 100');
    await page.keyboard.press('Escape');
    await until(async () => (await settingsFile(page)).includes('volume = 40'), 'the volume step was not saved');
    ok('Settings: every setting by its name, moved through and changed with the keyboard, saved at once');

    // --- the page's Help names only what works in a page --------------------------------------
    await page.click('#help-button');
    const pageHelp = await page.$eval('#help-body', (e) => e.textContent);
    assert.doesNotMatch(pageHelp, /F11/, 'the page\'s Help names F11');
    assert.match(pageHelp, /F12download the picture as a PNG/);
    assert.match(pageHelp, /Full screen button/);
    assert.equal(await page.$eval('#help-body h3', (e) => e.textContent), 'Keys', 'the desktop Help starts with the keys');
    await page.keyboard.press('Escape');
    ok('the page\'s Help names what works in a page: F12 downloads a PNG, full screen by the button');

    // --- a view mode chosen in Settings changes the picture -----------------------------------
    await page.click('#play-button');
    await waitForText(page, 'Select your VR headset', 'menu');
    await page.keyboard.press('3');
    await page.keyboard.press('Space');
    await waitForText(page, 'SPACEBAR TO BEGIN', 'title');
    await page.keyboard.press('Space');
    await until(async () => /Player 1\s+0/.test(await text(page)), 'play never started');
    await sleep(300);
    // F12: the shown picture as a PNG download.
    const downloads = path.join(work, 'downloads');
    fs.mkdirSync(downloads);
    await (await page.target().createCDPSession()).send('Browser.setDownloadBehavior',
                                                        { behavior: 'allow', downloadPath: downloads });
    await page.keyboard.press('F12');
    await until(() => fs.existsSync(path.join(downloads, 'zarn3d-0001.png')), 'F12 downloaded no zarn3d-0001.png');
    await until(() => fs.statSync(path.join(downloads, 'zarn3d-0001.png')).size > 8, 'the download is empty');
    const shot = fs.readFileSync(path.join(downloads, 'zarn3d-0001.png'));
    assert.equal(shot.subarray(1, 4).toString(), 'PNG');
    assert.deepEqual([shot.readUInt32BE(16), shot.readUInt32BE(20)],
                     await page.$eval('#screen', (c) => [c.width, c.height]), 'the download is not the shown picture');
    ok('F12 in play downloads the shown picture as zarn3d-0001.png');
    const sbs = await pictureHash(page);
    await page.click('#stage-settings');
    await (await byName(page, 'View', 'combobox')).select('mono');
    await until(async () => (await pictureHash(page)).startsWith('320x'), `no mono picture (${await pictureHash(page)})`);
    assert.ok((await settingsFile(page)).includes('view = mono'), await settingsFile(page));
    await page.keyboard.press('Escape');
    assert.notEqual(await pictureHash(page), sbs);
    ok('choosing the flat view in Settings shows the left eye\'s picture at once, and the file keeps it');

    // Every view mode from the View control while the game runs (paused by the dialog, so each
    // picture is of the same moment): side by side, its halves swapped, the left eye alone,
    // the glasses' colours.
    await page.click('#stage-settings');
    await until(() => page.evaluate(() => zarn3d.paused), 'the dialog did not pause the game');
    await sleep(300);
    const viewControl = await byName(page, 'View', 'combobox');
    const shown = {};
    let last = await eyes(page);
    for (const mode of ['sbs', 'swap', 'anaglyph', 'mono']) {
      await viewControl.select(mode);
      await until(async () => (await eyes(page)).whole !== last.whole, `${mode}: the picture did not change`);
      shown[mode] = last = await eyes(page);
    }
    await page.keyboard.press('Escape');
    assert.deepEqual([shown.sbs.width, shown.swap.width, shown.anaglyph.width, shown.mono.width], [640, 640, 320, 320]);
    assert.notEqual(shown.sbs.left, shown.sbs.right, 'both eyes see the same');
    assert.deepEqual([shown.swap.left, shown.swap.right], [shown.sbs.right, shown.sbs.left], 'swap: not the halves swapped');
    assert.equal(shown.mono.whole, shown.sbs.left, 'mono: not the left eye');
    assert.ok(![shown.sbs.left, shown.sbs.right].includes(shown.anaglyph.whole), 'anaglyph: one eye');
    ok('in play the View control shows each mode: side by side, its halves swapped, red/cyan, the left eye');

    // A key bound in Settings plays as the key it replaces: Q fires, Space no longer does.
    const syncs = () => page.evaluate(() => zarn3d.timeline.filter((e) => e.what === 'synced' && e.ok).length);
    const syncPending = () => page.evaluate(() => zarn3d.syncPending());
    const syncsBeforeBinding = await syncs();
    await page.click('#stage-settings');
    await (await byName(page, 'Fire', 'button')).click();
    await page.keyboard.press('q');
    await until(() => page.evaluate(() => document.getElementById('setting-15').textContent === 'Q'), 'the binding was not taken');
    await page.keyboard.press('Escape');
    assert.match(await settingsFile(page), /^keys\.fire = q$/m);
    // A sync that was already running when the binding was written does not hold it: wait
    // for the one after it too.
    await until(async () => (await syncs()) > syncsBeforeBinding && !(await syncPending()),
                'the binding never reached the storage');
    // A new run takes it from the settings file: on the screens that wait for a key Space keeps
    // its printed meaning and Q, bound to fire, goes on as well.
    await page.close();
    page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 800 });
    await play(page, address);
    await waitForText(page, 'Select your VR headset', 'menu with Fire bound to Q');
    await page.keyboard.press('3');
    await page.keyboard.press('Space');
    await waitForText(page, 'SPACEBAR TO BEGIN', 'title after Space, with Fire bound to Q');
    await page.keyboard.press('q');
    await until(async () => !(await text(page)).includes('SPACEBAR TO BEGIN'), 'Q, bound to fire, did not begin the title');
    ok('with Fire bound to Q, Space keeps its prompts and Q goes on from them too');
    // The default key again, for the rest of the visit and the next (kept once the storage
    // has it).
    const syncedBefore = await syncs();
    await page.click('#stage-settings');
    await (await byName(page, 'Fire', 'button')).click();
    await page.keyboard.press('Space');
    await until(() => page.evaluate(() => document.getElementById('setting-15').textContent === 'Space'), 'Space was not taken back');
    await page.keyboard.press('Escape');
    await until(async () => /^keys\.fire = space$/m.test(await settingsFile(page)), 'Space was not written back');
    await until(async () => (await syncs()) > syncedBefore && !(await syncPending()),
                'the binding never reached the storage');

    // --- the pace: a pass per animation frame, a picture only when it changed -------------------
    // Busy key reads and pictures against the display's frames over the same stretch.
    const perFrame = (p) => p.evaluate(() => new Promise((resolve) => {
      const a = Object.assign({}, zarn3d.stats);
      let frames = 0;
      const tick = () => {
        if (++frames < 60) { requestAnimationFrame(tick); return; }
        const b = zarn3d.stats;
        resolve({ frames, reads: b.busyReads - a.busyReads, presents: b.presents - a.presents });
      };
      requestAnimationFrame(tick);
    }));
    await page.close();
    // A fresh game each: play until a death would be another pace (a screen waiting for a key).
    const startPlay = async (args) => {
      page = await browser.newPage();
      await play(page, address + args);
      await waitForText(page, 'Select your VR headset', `menu (${args})`);
      const still = await perFrame(page);
      await page.keyboard.press('3');
      await page.keyboard.press('Space');
      await waitForText(page, 'SPACEBAR TO BEGIN', `title (${args})`);
      await page.keyboard.press('Space');
      await until(async () => /Player 1\s+0/.test(await text(page)), `play never started (${args})`);
      return still;
    };
    const still = await startPlay('');
    assert.ok(still.presents <= 1, `the unchanged menu was drawn ${still.presents} times`);
    const paced = await perFrame(page);
    assert.ok(paced.reads > 0 && paced.reads <= paced.frames + 2, `paced: ${JSON.stringify(paced)}`);
    await page.close();
    await startPlay('?args=--fps-limit%200');
    const free = await perFrame(page);
    assert.ok(free.reads > 10 * free.frames, `unthrottled: ${JSON.stringify(free)}`);
    ok(`in play a busy pass per display frame (${paced.reads} in ${paced.frames}), unthrottled with --fps-limit 0 ` +
       `(${free.reads}); an unchanged screen is not drawn again`);
    await page.close();

    // --- pause when hidden, switched off in Settings: shown again, the game goes on ------------
    page = await browser.newPage();
    await play(page, address);
    await page.click('#stage-settings');
    await page.click('#setting-7');  // Pause when hidden
    await page.keyboard.press('Escape');
    await until(async () => (await settingsFile(page)).includes('pause_on_focus_loss = false'), 'not saved');
    await until(() => page.evaluate(() => !zarn3d.paused), 'the dialog\'s pause never ended');
    const other = await browser.newPage();
    await other.bringToFront();
    await until(() => page.evaluate(() => document.hidden), 'the page never became hidden');
    await page.bringToFront();
    await other.close();
    await until(() => page.evaluate(() => !document.hidden), 'the page never came back');
    const hiddenEnd = (await stats(page)).elapsed;
    await until(async () => (await stats(page)).elapsed > hiddenEnd + 0.3, 'the game did not go on');
    assert.equal(await page.evaluate(() => zarn3d.paused), false);
    ok('with pause when hidden off, the game goes on when the page is shown again');
    await page.click('#stage-settings');
    await page.click('#setting-7');
    await page.keyboard.press('Escape');
    await page.close();

    // --- ?args=: what the page may not take, said on the page; nothing runs ------------------
    const kScores = '/zarn3d/data/zarn3d/ZARN3D.HI';
    const scoresNow = (p) => p.evaluate((file) => {
      try { return zarn3d.fileSystem().readFile(file, { encoding: 'utf8' }); } catch (err) { return null; }
    }, kScores);
    const kLong = 'x'.repeat(12 * 1024);
    // [address's args, what the message says]
    const kRefused = [
      ['--view bogus', [/bogus/, /address/]],
      [`--record ${kScores}`, [/--record cannot come from the page's address/, /--view/]],
      ['--seed 7 --config=/zarn3d/config/zarn3d/zarn3d.conf', [/--config cannot come from the page's address/]],
      ['--headless --max-time 1', [/--headless cannot come/]],
      [`--view ${kLong}`, [/bad value 'x+ … \(\d+ characters left out\) … x+' \(expected/]],
    ];
    for (const [args, wanted] of kRefused) {
      page = await browser.newPage();
      await page.goto(address + '?args=' + encodeURIComponent(args));
      await until(() => page.evaluate(() => zarn3dShell.loaded), 'never loaded');
      const before = await scoresNow(page);
      await page.click('#play-button');
      await until(() => page.evaluate(() => document.getElementById('message').textContent.length > 0), `${args.slice(0, 40)}: no message`);
      const said = await page.$eval('#message', (e) => e.textContent);
      for (const re of wanted) assert.match(said, re);
      assert.match(said, /^The game could not start\./);
      assert.ok(said.length < 1000, `${said.length} characters said`);
      assert.ok(await visible(await page.$('#message')));
      assert.equal(await page.$eval('#stage', (e) => e.hidden), true);
      assert.equal((await stats(page)).presents, 0, `${args.slice(0, 40)}: the game ran`);
      assert.equal(await scoresNow(page), before, `${args.slice(0, 40)}: the score table changed`);
      await page.close();
    }
    ok('a ?args= naming a file or a headless run is refused on the page in words and nothing runs; ' +
       'a bad value is said, a 12 KB one cut in its middle');

    // --- what the browser lacks, said where the picture would be --------------------------------
    const kLacking = [
      ['no WebAssembly', () => { delete window.WebAssembly; }, /cannot run WebAssembly/, false],
      ['no SIMD', () => { const v = WebAssembly.validate; WebAssembly.validate = (b) => (b.length < 64 ? false : v(b)); },
       /lacks SIMD/, false],
      ['no 2D canvas', () => { HTMLCanvasElement.prototype.getContext = () => null; }, /no 2D canvas/, false],
      ['no storage', () => { Object.defineProperty(window, 'indexedDB', { value: undefined }); }, /scores and settings will not be kept/, true],
      // Site data blocked: the database refuses to open.
      ['blocked storage', () => {
        indexedDB.open = () => { throw new DOMException('The user denied permission to access the database.', 'UnknownError'); };
      }, /scores and settings will not be kept/, true],
    ];
    for (const [what, breakIt, wanted, playable] of kLacking) {
      page = await browser.newPage();
      await page.evaluateOnNewDocument(breakIt);
      await page.goto(address);
      const where = playable ? '#note' : '#message';
      await until(() => page.$eval(where, (e) => e.textContent.length > 0), `${what}: nothing said`);
      assert.match(await page.$eval(where, (e) => e.textContent), wanted, what);
      assert.equal(await page.$eval('#play-button', (e) => e.disabled), !playable, `${what}: Play`);
      const said = await page.$eval(where, (e) => e.textContent);
      assert.doesNotMatch(said, /undefined|reading '|TypeError|Error:/, `${what}: said as a script's error`);
      if (playable) {
        await page.click('#play-button');
        await waitForText(page, 'Select your VR headset', `${what}: the menu`);
        // Kept in sight while playing.
        assert.ok(await visible(await page.$('#kept-note')), `${what}: the note went at Play`);
        assert.match(await page.$eval('#kept-note', (e) => e.textContent), wanted);
      } else {
        // A disabled Play looks disabled: not the enabled button's colours.
        const looks = await page.$eval('#play-button', (e) => [getComputedStyle(e).backgroundColor, getComputedStyle(e).color]);
        assert.notDeepEqual(looks, ['rgb(255, 255, 85)', 'rgb(0, 0, 0)'], `${what}: the disabled Play looks enabled`);
      }
      await page.close();
    }
    ok('no WebAssembly, no SIMD, no canvas: the page says what is missing and Play looks disabled; no storage or blocked storage: ' +
       'it says in words that the scores will not be kept, plays, and keeps saying it');

    // --- without JavaScript only the noscript text shows ----------------------------------------
    page = await browser.newPage();
    await page.setJavaScriptEnabled(false);
    await page.goto(address);
    const withoutScript = await page.evaluate(() => ['#choices', '#loading', '.noscript'].map((s) => {
      const e = document.querySelector(s);
      return !!e && e.getClientRects().length > 0;
    }));
    assert.deepEqual(withoutScript, [false, false, true], 'without JavaScript: buttons, loading bar, noscript text');
    ok('without JavaScript the page shows its noscript text and no dead buttons');
    await page.close();

    // --- Play again after a quit ----------------------------------------------------------------
    page = await browser.newPage();
    await play(page, address);
    await waitForText(page, 'Select your VR headset', 'menu');
    await page.keyboard.press('Escape');  // the menu's Esc quits
    const again = await page.waitForSelector('aria/Play again[role="button"]', { timeout: 10000 });
    assert.ok(await visible(again));
    assert.match(await page.$eval('#note', (e) => e.textContent), /ended/);
    await again.click();
    await until(async () => (await stats(page)).presents > 0, 'no picture after Play again');
    await waitForText(page, 'Select your VR headset', 'menu after Play again');
    assert.equal(await page.evaluate(() => zarn3dShell.runs), 2);
    ok('after the program quits, Play again starts it afresh without a reload');
    await until(() => page.$eval('#reader', (e) => e.textContent.includes('Select your VR headset')), 'the reader is silent');
    assert.equal(await page.$eval('#reader', (e) => e.getAttribute('aria-live')), 'polite');
    ok('the live region reads the headset menu\'s text');
    const manifest = await (await page.target().createCDPSession()).send('Page.getAppManifest');
    assert.deepEqual(manifest.errors, []);
    const parsed = JSON.parse(manifest.data);
    assert.deepEqual(parsed.icons.filter((i) => i.type === 'image/png').map((i) => i.sizes), ['192x192', '512x512']);
    assert.equal(parsed.orientation, 'landscape');
    assert.equal(parsed.id, './');
    assert.equal(parsed.icons.filter((i) => i.purpose === 'maskable').length, 1, 'no maskable icon');
    assert.deepEqual(parsed.screenshots.map((s) => s.form_factor), ['wide', 'narrow']);
    for (const icon of [...parsed.icons, ...parsed.screenshots]) {
      const got = await get(new URL(icon.src, page.url()).href, {});
      assert.equal(got.statusCode, 200, `${icon.src}: ${got.statusCode}`);
    }
    ok('the manifest is read without errors: its id, icons 192 and 512 and a maskable one, screenshots, landscape');

    // The headset chosen in the menu is kept for the visit: Play again starts at the title.
    await page.keyboard.press('3');
    await page.keyboard.press('Space');
    await waitForText(page, 'SPACEBAR TO BEGIN', 'title before quitting');
    await page.keyboard.press('Space');
    await until(async () => /Player 1\s+0/.test(await text(page)), 'play never started (headset kept)');
    await page.keyboard.press('Escape');
    await waitForText(page, 'YOU QUIT', 'the game-over page');
    await page.keyboard.press('q');
    await page.waitForSelector('aria/Play again[role="button"]', { timeout: 10000 });
    await page.click('#play-button');
    await waitForText(page, 'SPACEBAR TO BEGIN', 'title after Play again');
    assert.ok(!(await text(page)).includes('Select your VR headset'));
    assert.equal(await page.evaluate(() => zarn3dShell.runs), 3);
    ok('Play again goes straight to the title with the headset chosen before');
    await page.close();

    // --- Escape asks first on a phone -------------------------------------------------------------
    page = await browser.newPage();
    await page.setViewport(kPhone);
    await play(page, address);
    await waitForText(page, 'Select your VR headset', 'menu on the phone');
    const escape = await byName(page, 'Escape', 'button');
    const pause = await byName(page, 'Pause', 'button');
    const [eBox, pBox] = [await escape.boundingBox(), await pause.boundingBox()];
    const gap = Math.max(pBox.y - (eBox.y + eBox.height), eBox.y - (pBox.y + pBox.height));
    assert.ok(gap >= 40, `Escape is ${gap} px from Pause`);
    await page.touchscreen.tap(eBox.x + eBox.width / 2, eBox.y + eBox.height / 2);
    await until(() => page.evaluate(() => document.querySelector('#keys .escape').textContent === 'Tap again to end'), 'Escape does not ask');
    await sleep(400);
    assert.ok((await text(page)).includes('Select your VR headset'), 'one tap ended the program');
    await page.touchscreen.tap(eBox.x + eBox.width / 2, eBox.y + eBox.height / 2);
    await page.waitForSelector('aria/Play again[role="button"]', { timeout: 10000 });
    ok(`on a phone Escape stands ${Math.round(gap)} px from Pause, asks at the first tap and ends at the second`);
    await page.close();

    // --- offline: the server gone, a reload still plays ---------------------------------------
    page = await browser.newPage();
    await page.goto(address);
    await until(() => page.evaluate(async () => {
      const r = await navigator.serviceWorker.getRegistration();
      return !!(r && r.active && r.active.state === 'activated');
    }), 'no active service worker');
    await page.reload();  // now under the worker's control
    await until(() => page.evaluate(() => navigator.serviceWorker.controller !== null), 'the page is not controlled');
    await new Promise((resolve) => { server.closeAllConnections(); server.close(resolve); });
    server = null;
    await play(page, address);
    await waitForText(page, 'Select your VR headset', 'menu offline');
    ok('with the server gone, a reload shows the cover and Play plays, from the service worker\'s cache');
    await page.close();
    await browser.close();
    browser = null;

    // --- a browser restart keeps the settings ------------------------------------------------------
    server = await serve(pageDir);
    const address2 = `http://127.0.0.1:${server.address().port}/`;  // another origin: set again
    browser = await launch(puppeteer, chromium, profile);
    page = await browser.newPage();
    await page.goto(address2);
    await until(() => page.evaluate(() => zarn3dShell.loaded), 'never loaded');
    await page.click('#settings-button');
    await (await byName(page, 'View', 'combobox')).select('anaglyph');
    await page.click('#setting-5');  // whole-pixel scaling
    await page.keyboard.press('Escape');
    await until(() => page.evaluate(() => zarn3d.timeline.some((e) => e.what === 'synced' && e.ok)), 'the settings never reached the storage');
    await browser.close();
    browser = await launch(puppeteer, chromium, profile);
    page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 800 });
    await page.goto(address2);
    await until(() => page.evaluate(() => zarn3dShell.loaded), 'never loaded after the restart');
    await page.click('#settings-button');
    assert.equal(await page.$eval('#setting-0', (e) => e.value), 'anaglyph');
    assert.equal(await page.$eval('#setting-5', (e) => e.checked), true);
    await page.keyboard.press('Escape');
    await play(page, address2);
    // The headset menu is a text screen, shown flat; the title is the view mode's.
    await page.keyboard.press('3');
    await page.keyboard.press('Space');
    await waitForText(page, 'SPACEBAR TO BEGIN', 'title after the restart');
    await until(async () => (await pictureHash(page)).startsWith('320x'), 'the kept view mode is not shown');
    // Whole-pixel scaling: the canvas a whole multiple of its pixels on the display.
    const scale = await page.evaluate(() => {
      const c = document.getElementById('screen'), r = c.getBoundingClientRect(), dpr = devicePixelRatio;
      return [r.width * dpr / c.width, r.height * dpr / c.height];
    });
    assert.ok(scale.every((s) => s >= 1 && Math.abs(s - Math.round(s)) < 1e-6), `uneven pixels: ${scale}`);
    ok(`after a browser restart the view mode and whole-pixel scaling are kept (pixels ${scale.join(' x ')})`);
    await browser.close();
    browser = null;

    // --- how the player will watch: four choices on the cover, side by side until one is picked
    browser = await launch(puppeteer, chromium, path.join(work, 'profile-watch'));
    page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 800 });
    await page.goto(address2);
    await until(() => page.evaluate(() => zarn3dShell.loaded), 'never loaded (watching)');
    const cover = await page.evaluate(() => ({
      picture: document.getElementById('cover-picture').naturalWidth,
      pictures: [...document.querySelectorAll('#watch img')].map((i) => i.naturalWidth),
      checked: document.querySelector('#watch input:checked').value,
    }));
    assert.deepEqual(cover, { picture: 640, pictures: [640, 640, 320, 320], checked: 'sbs' });
    for (const name of ['Headset or 3D screen', 'Cross-eyed', 'Red/cyan glasses', 'Flat screen']) {
      assert.ok(await byName(page, name, 'radio'), `no choice named ${name}`);
    }
    assert.ok(await byName(page, 'How will you watch?', 'group'), 'the choices are not one group named by its question');
    await (await byName(page, 'Flat screen', 'radio')).click();
    await until(async () => (await settingsFile(page)).includes('view = mono'), 'the choice was not kept in the settings file');
    // Play on the same cover, as the player does.
    await page.click('#play-button');
    await until(async () => (await stats(page)).presents > 0, 'no picture after Play (watching)');
    await page.keyboard.press('3');
    await page.keyboard.press('Space');
    await waitForText(page, 'SPACEBAR TO BEGIN', 'title after choosing Flat screen');
    await until(async () => (await pictureHash(page)).startsWith('320x'), 'Play did not start with the choice shown');
    await until(() => page.evaluate(() => !zarn3d.syncPending() && zarn3d.timeline.some((e) => e.what === 'synced' && e.ok)),
                'the choice never reached the storage');
    await page.reload();
    await until(() => page.evaluate(() => zarn3dShell.loaded), 'never loaded after the reload (watching)');
    assert.equal(await page.$eval('#watch input:checked', (e) => e.value), 'mono', 'the choice was not kept');
    ok('the cover shows a picture of the game and asks how the player will watch: side by side until another is picked, Play starts with it, it is kept');
    await browser.close();
    browser = null;
  } finally {
    if (browser) await browser.close().catch(() => {});
    if (server) server.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
}

runBrowserTest(main);
