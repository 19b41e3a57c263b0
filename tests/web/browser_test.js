// The browser build in Debian's Chromium, headless, driven by puppeteer-core against a
// local server: a whole session as a player has it (menu, choice, title, play with a move
// and shots, game over, initials, table), the canvas's pixels, the sound starting with
// the cover's Play and Ctrl+M muting it, a held key's repeats dropped at the initials, Ctrl+V's
// view mode and Ctrl+M's mute written to the settings file at once, the clock stopping while
// the page is hidden (and the game paused when it is shown again), the table and the view mode read back after the browser is closed and
// started again with the same profile, full
// screen on Alt+Enter and the button, and --version/--help in the console.
//
// node browser_test.js --page DIR --modules NODE_MODULES --geometry GEOMETRY.js
// Exit status 0 passed, 1 failed, 77 skipped (no Chromium, no driver, or no page built).
'use strict';

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { launch, play, serve, sleep, until, text, timeline, stats, waitForText, waitForFirstFrame, playScore, pixels,
        triangle, kScoreFile, seedTable, option, ok, runBrowserTest } = require('./browser_support.js');

const geometryTool = option('--geometry');

// Colours as the canvas holds them (the page's 16 colours).
const kYellow = [0xff, 0xff, 0x55];
const kBlack = [0, 0, 0];

// The settings file in the page's storage ($XDG_CONFIG_HOME/zarn3d).
const kSettingsFile = '/zarn3d/config/zarn3d/zarn3d.conf';
const readSettings = (page) => page.evaluate((file) => {
  const fs = zarn3d.fileSystem();
  return fs.analyzePath(file).exists ? fs.readFile(file, { encoding: 'utf8' }) : '';
}, kSettingsFile);
const canvasWidth = (page) => page.$eval('#screen', (c) => c.width);

// For every text cell of the given rows: how many of its 8 x 14 canvas pixels are lit.
function litCells(page, rows) {
  return page.evaluate((rs) => {
    const c = document.getElementById('screen');
    const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    return rs.map((r) => {
      const counts = [];
      for (let col = 0; col < 80; ++col) {
        let lit = 0;
        for (let y = (r - 1) * 14; y < r * 14; ++y)
          for (let x = col * 8; x < col * 8 + 8; ++x) {
            const i = 4 * (y * c.width + x);
            if (data[i] || data[i + 1] || data[i + 2]) ++lit;
          }
        counts.push(lit);
      }
      return counts;
    });
  }, rows);
}

async function main({ puppeteer, chromium, pageDir }) {
  const where = JSON.parse(execFileSync(process.execPath, ['--no-experimental-fetch', geometryTool, '3,2,1', '3,2,8'],
                                        { encoding: 'utf8' }));

  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zarn3d-browser-'));
  const profile = path.join(work, 'profile');
  const server = await serve(pageDir);
  const address = `http://127.0.0.1:${server.address().port}/`;
  let browser = null;
  try {
    // --- first visit: a table the first kill enters ------------------------------------
    browser = await launch(puppeteer, chromium, profile);
    let page = await browser.newPage();
    await page.setViewport({ width: 800, height: 600 });
    await play(page, address + '?args=--seed%207');
    await seedTable(page);
    await page.close();

    // --- the session ----------------------------------------------------------------------
    page = await browser.newPage();
    await page.setViewport({ width: 800, height: 600 });
    await play(page, address + '?args=--seed%207');
    const menu = await text(page);
    assert.ok(menu.includes('   Select your VR headset'), menu);
    assert.ok(menu.includes('    3. Other '), menu);
    ok('the menu is shown');

    // The menu's text where the page's text says it is: every letter of its rows lit,
    // every blank cell dark.
    const rows = menu.split('\n');
    const lit = await litCells(page, [3, 6]);
    [3, 6].forEach((r, i) => {
      for (let col = 0; col < 80; ++col) {
        const blank = rows[r - 1][col] === ' ';
        assert.equal(lit[i][col] === 0, blank, `row ${r} column ${col + 1} ('${rows[r - 1][col]}'): ${lit[i][col]} lit pixels`);
      }
    });
    ok('the menu text is drawn in its cells on the canvas');

    // The cover's Play is the gesture that lets the page make sound.
    assert.equal((await timeline(page)).find((e) => e.what === 'gesture').cause, 'click');

    await page.keyboard.press('3');
    await until(async () => (await stats(page)).chunks > 5, 'no sound queued after the first key');
    const t1 = await timeline(page);
    const gesture = t1.findIndex((e) => e.what === 'gesture');
    const running = t1.findIndex((e) => e.what === 'audio' && e.state === 'running');
    assert.ok(gesture >= 0 && running > gesture, JSON.stringify(t1));
    const heard = await page.evaluate(async () => {
      const a = zarn3d.audio.ctx;
      const before = a.currentTime;
      await new Promise((r) => setTimeout(r, 300));
      return { state: a.state, advanced: a.currentTime - before };
    });
    assert.equal(heard.state, 'running');
    assert.ok(heard.advanced > 0.1, `the sound clock moved ${heard.advanced} s in 0.3 s`);
    assert.equal(await page.$eval('#line', (e) => getComputedStyle(e).display), 'none');
    ok('Play starts the sound and it keeps running');

    await page.keyboard.press('Space');
    await waitForText(page, 'SPACEBAR TO BEGIN', 'title');
    ok('the title is shown');
    await page.keyboard.press('Space');
    await until(async () => (await playScore(page)) === 0, 'play never started');
    await sleep(300);

    // The player's triangle at its projected place in both halves: the front of column (3, 2).
    const expectTriangle = async (cell, what) => {
      for (const half of ['left', 'right']) {
        const [x, y] = where[cell][half];
        const got = await pixels(page, triangle(x, y));
        got.forEach((c, i) => assert.deepEqual(c, kYellow, `${what}, ${half} half, dot ${i} at ${triangle(x, y)[i]}`));
      }
    };
    await expectTriangle('3,2,1', 'the player at the start');
    ok('the player is drawn at its projected place');

    // A move: seven steps in, onto the back plane.
    for (let i = 0; i < 7; ++i) await page.keyboard.press('a');
    await sleep(300);
    await expectTriangle('3,2,8', 'the player after seven steps in');
    for (const half of ['left', 'right']) {
      const [x, y] = where['3,2,1'][half];
      assert.notDeepEqual((await pixels(page, [[x, y - 5]]))[0], kYellow, `the player left the front (${half})`);
    }
    ok('a move takes the player to its new place');

    // Shots, until one kills.
    await until(async () => {
      await page.keyboard.press('Space');
      return (await playScore(page)) > 0;
    }, 'no shot ever scored', 30000, 20);
    const score = await playScore(page);
    ok(`shots score (${score})`);

    // Shots are heard; after Ctrl+M they are not, and Ctrl+M again brings them back.
    const loudness = async (ms) => {
      await page.evaluate(() => { zarn3d.stats.peak = 0; });
      const end = Date.now() + ms;
      while (Date.now() < end) {
        await page.keyboard.press('Space');
        await sleep(40);
      }
      return page.evaluate(() => zarn3d.stats.peak);
    };
    const mute = async () => {
      await page.keyboard.down('Control');
      await page.keyboard.press('m');
      await page.keyboard.up('Control');
      await sleep(300);  // the synth fades rather than clicks
    };
    assert.ok((await loudness(600)) > 0.01, 'shots make no sound');
    await mute();
    const muted = await loudness(600);
    assert.ok(muted < 1e-4, `muted, the peak is ${muted}`);
    await mute();
    assert.ok((await loudness(600)) > 0.01, 'the sound stays off after Ctrl+M again');
    ok('Ctrl+M switches the sound off and on');

    // Game over, the initials, the table (with the score the game ended on: the shots above may
    // have killed again).
    const finalScore = await playScore(page);
    await page.keyboard.press('Escape');
    await waitForText(page, 'YOU QUIT', 'game over');
    ok('the game is over');
    // The result stays up a while; then a key leads to the initials.
    await sleep(2500);
    await page.keyboard.press('Space');
    await waitForText(page, 'Enter your initials!', 'initials');
    const syncsBefore = (await stats(page)).syncs;
    // A held key types one letter: its repeats (KeyboardEvent.repeat) go no further.
    await page.keyboard.down('x');
    for (let i = 0; i < 6; ++i) {
      await page.keyboard.down('x');
      await sleep(30);
    }
    await page.keyboard.up('x');
    await sleep(300);
    assert.ok((await text(page)).includes('Enter your initials!'), 'a held key\'s repeats typed the initials');
    ok('a held key\'s repeats are dropped at the initials');
    for (const k of ['y', 'z', 'w']) await page.keyboard.press(k);
    await waitForText(page, 'HIGH SCORES', 'table');
    const table = await text(page);
    assert.ok(table.includes(`ASS - ${finalScore} `), table);
    ok('the initials enter the table');
    await until(async () => (await stats(page)).syncs > syncsBefore && !(await page.evaluate(() => zarn3d.syncPending())),
                'the saved table never synced', 5000);
    ok('the save is synced to the browser storage');

    // Ctrl+V cycles the view mode (sbs, swap, anaglyph: one picture 320 wide); the change
    // and the mute switched off and on above are in the settings file at once.
    assert.equal(await canvasWidth(page), 640);
    for (let i = 0; i < 2; ++i) {
      await page.keyboard.down('Control');
      await page.keyboard.press('v');
      await page.keyboard.up('Control');
    }
    await until(async () => (await canvasWidth(page)) === 320, 'Ctrl+V twice: no anaglyph picture');
    await until(async () => /^view = anaglyph$/m.test(await readSettings(page)), 'the view mode was not written back');
    assert.match(await readSettings(page), /^mute = false$/m);
    ok('Ctrl+V changes the view mode; it and the mute are written to the settings file');

    // F1 shows the help over the picture (its first row: a blank column, "KEYS", blank, "any
    // key closes this" from column 21); a key closes it. F2 opens the options menu: the volume,
    // the fourth item, goes up a step with Right and is in the settings file at once; Esc closes it.
    await page.keyboard.press('F1');
    await until(async () => {
      const [row] = await litCells(page, [1]);
      return row[0] === 0 && row.slice(1, 5).every((n) => n > 0) && row.slice(5, 20).every((n) => n === 0);
    }, 'F1 showed no help');
    await page.keyboard.press('x');
    await until(async () => {
      const [row] = await litCells(page, [1]);
      return !(row.slice(0, 4).every((n) => n > 0) && row.slice(4, 21).every((n) => n === 0));
    }, 'a key did not close the help');
    await page.keyboard.press('F2');
    for (let i = 0; i < 3; ++i) await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowRight');
    await until(async () => /^volume = 40$/m.test(await readSettings(page)), 'the options menu\'s volume was not written');
    await page.keyboard.press('Escape');
    ok('F1 shows the help and a key closes it; a change in the options menu (F2) is written at once');

    // --- the hidden page stops the clock --------------------------------------------------
    const other = await browser.newPage();
    await other.bringToFront();
    await until(() => page.evaluate(() => document.hidden), 'the page never became hidden');
    const hiddenAt = await stats(page);
    const clockAt = await page.evaluate(() => zarn3d.now());
    await sleep(1000);
    const clockLater = await page.evaluate(() => zarn3d.now());
    const stillAt = await stats(page);
    assert.ok(clockLater - clockAt < 0.01, `the clock moved ${clockLater - clockAt} s while hidden`);
    assert.equal(stillAt.presents, hiddenAt.presents, 'pictures were shown while hidden');
    assert.equal(stillAt.elapsed, hiddenAt.elapsed, 'the program ran while hidden');
    await page.bringToFront();
    await other.close();
    await until(async () => (await stats(page)).elapsed > hiddenAt.elapsed, 'the program never resumed');
    const resumed = await stats(page);
    assert.ok(resumed.elapsed - hiddenAt.elapsed < 0.9, `the clock jumped ${resumed.elapsed - hiddenAt.elapsed} s`);
    // Pause when hidden (the default): the game waits, paused, and a key goes on.
    await until(() => page.evaluate(() => zarn3d.paused), 'the game was not paused on coming back');
    await page.keyboard.press('Pause');
    await until(() => page.evaluate(() => !zarn3d.paused), 'Pause did not go on');
    ok('a hidden page stops the clock; shown again, the game is paused until a key');
    await browser.close();
    browser = null;

    // --- the browser started again with the same profile --------------------------------
    browser = await launch(puppeteer, chromium, profile);
    page = await browser.newPage();
    await page.setViewport({ width: 800, height: 600 });
    await play(page, address + '?args=--seed%207');
    const saved = await page.evaluate((file) => zarn3d.fileSystem().readFile(file, { encoding: 'utf8' }), kScoreFile);
    assert.match(await readSettings(page), /^view = anaglyph$/m);
    // The headset menu, a text screen, is shown flat whatever the view mode; the title is not.
    assert.equal(await canvasWidth(page), 640, 'the headset menu was not shown flat');
    await page.keyboard.press('3');
    await page.keyboard.press('Space');
    await waitForText(page, 'SPACEBAR TO BEGIN', 'title in the kept view mode');
    await until(async () => (await canvasWidth(page)) === 320, 'the view mode was not kept');
    ok('the view mode is kept for the next visit');
    assert.equal(saved.split('\r\n')[0], ` ${finalScore}`, JSON.stringify(saved));
    // And the game shows it: a game quit at once shows the table after its result.
    await page.keyboard.press('Space');
    await until(async () => (await playScore(page)) === 0, 'play never started');
    await page.keyboard.press('Escape');
    await waitForText(page, 'HIGH SCORES', 'table after a restart');
    assert.ok((await text(page)).includes(`ASS - ${finalScore} `));
    ok('the table is read back after the browser was closed and started again');

    // Alt+Enter switches full screen on and off, as in the window; so does the button.
    const altEnter = async () => {
      await page.keyboard.down('Alt');
      await page.keyboard.press('Enter');
      await page.keyboard.up('Alt');
    };
    const fullScreen = () => page.evaluate(() => document.fullscreenElement !== null);
    await altEnter();
    await until(fullScreen, 'Alt+Enter: no full screen');
    await altEnter();
    await until(async () => !(await fullScreen()), 'Alt+Enter: full screen stays');
    await page.click('#full');
    await until(fullScreen, 'the button: no full screen');
    ok('Alt+Enter and the button switch full screen');
    await page.close();

    // --version and --help from the address print in the page's console.
    for (const [args, wanted] of [['--version', /^zarn3d \d+\.\d+\.\d+/], ['--help', /usage:/]]) {
      const info = await browser.newPage();
      const said = [];
      info.on('console', (m) => said.push(m.text()));
      await info.goto(address + '?args=' + encodeURIComponent(args));
      await info.click('#play-button');
      await until(async () => said.some((t) => wanted.test(t)), `${args}: nothing in the console (${said})`);
      await info.close();
    }
    ok('--version and --help print in the console');
    await browser.close();
    browser = null;
  } finally {
    if (browser) await browser.close().catch(() => {});
    server.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
}

runBrowserTest(main);
