// The browser build played by touch, in Debian's Chromium emulating a phone (touch on,
// a small viewport), driven by puppeteer-core: the controls by their accessible names,
// their size and place beside the picture in landscape and portrait, a page that neither
// scrolls nor zooms; a headset chosen by tapping its line (the first tap starting the
// sound), the game started by tapping the picture, moves with the pad (a held direction
// repeating in play and never outside it), a shot's trail on the canvas, pause and resume,
// the initials typed on the device's keyboard. The desktop page shows no touch controls.
//
// node touch_test.js --page DIR --modules NODE_MODULES --geometry GEOMETRY.js [--shots DIR]
// --shots writes the phone layout in both orientations there (phone-landscape.png,
// phone-portrait.png). Exit status 0 passed, 1 failed, 77 skipped (no Chromium, no driver,
// or no page built).
'use strict';

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { launch, play, serve, sleep, until, text, timeline, stats, waitForText, waitForFirstFrame, playScore, pixels,
        triangle, seedTable, option, ok, runBrowserTest } = require('./browser_support.js');

const geometryTool = option('--geometry');
const shotsDir = option('--shots');

const kControls = ['Left', 'Right', 'Up', 'Down', 'In', 'Out', 'Fire', 'Escape', 'Pause'];
const kLandscape = { width: 844, height: 390 };
const kPortrait = { width: 390, height: 844 };
const kSmallLandscape = { width: 568, height: 320 };
const kSmallPortrait = { width: 320, height: 568 };
const kPhone = { isMobile: true, hasTouch: true, deviceScaleFactor: 1 };
const kYellow = [0xff, 0xff, 0x55];
const kWhite = [0xff, 0xff, 0xff];
const kTextRows = 25;

// A button found the way assistive technology finds it: by its role and exact name.
const control = (page, name) => page.$(`::-p-aria([name="${name}"][role="button"])`);

const rectOf = (handle) => handle.evaluate((e) => {
  const r = e.getBoundingClientRect();
  return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
});
const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

// The layout of a phone page: every control there, thumb-sized, inside the viewport and off
// the picture; the picture at 4:3; nothing to scroll.
async function checkLayout(page, size, what) {
  const canvas = await rectOf(await page.$('#screen'));
  assert.ok(canvas.width > 100, `${what}: the picture is ${canvas.width} px wide`);
  assert.ok(Math.abs(canvas.width / canvas.height - 4 / 3) < 0.01, `${what}: the picture is ${canvas.width} x ${canvas.height}`);
  for (const name of [...kControls, 'Full screen']) {
    const handle = await control(page, name);
    assert.ok(handle, `${what}: no button named ${name}`);
    const r = await rectOf(handle);
    assert.ok(r.width >= 44 && r.height >= 44, `${what}: ${name} is ${r.width} x ${r.height}`);
    assert.ok(r.left >= 0 && r.top >= 0 && r.right <= size.width && r.bottom <= size.height,
              `${what}: ${name} is outside the viewport: ${JSON.stringify(r)}`);
    assert.ok(!overlap(r, canvas), `${what}: ${name} covers the picture: ${JSON.stringify(r)} ${JSON.stringify(canvas)}`);
  }
  const scroll = await page.evaluate(() => {
    const e = document.scrollingElement;
    return { w: e.scrollWidth, h: e.scrollHeight, iw: window.innerWidth, ih: window.innerHeight };
  });
  assert.ok(scroll.w <= scroll.iw && scroll.h <= scroll.ih, `${what}: the page scrolls: ${JSON.stringify(scroll)}`);
}

// The centre of a text row of the canvas, in the page's coordinates, `across` of the way in.
async function rowPoint(page, row, across = 0.3) {
  const r = await rectOf(await page.$('#screen'));
  return [r.left + r.width * across, r.top + (row - 0.5) / kTextRows * r.height];
}

// The row (1..25) of the page's text on which `wanted` appears.
async function rowOf(page, wanted) {
  const rows = (await text(page)).split('\n');
  const i = rows.findIndex((r) => r.includes(wanted));
  assert.ok(i >= 0, `"${wanted}" is not on the page`);
  return i + 1;
}

async function tapControl(page, name) {
  await (await control(page, name)).tap();
}

// Holds a control down for ms, as a thumb does.
async function holdControl(page, name, ms) {
  const r = await rectOf(await control(page, name));
  const touch = await page.touchscreen.touchStart(r.left + r.width / 2, r.top + r.height / 2);
  await sleep(ms);
  await touch.end();
}

// The player's triangle drawn at a cell's projected place in both halves.
let where = null;
async function expectPlayer(page, cell, what) {
  await until(async () => {
    for (const half of ['left', 'right']) {
      const got = await pixels(page, triangle(...where[cell][half]));
      if (!got.every((c) => c.every((v, i) => v === kYellow[i]))) return false;
    }
    return true;
  }, `${what}: the player is not drawn at ${cell}`, 3000);
}

// The browser's gamepads in what the page loads from now on: one in the standard layout, its
// buttons set by the test (window.testPad).
function withTestPad(page) {
  return page.evaluateOnNewDocument(() => {
    window.testPad = { buttons: new Array(17).fill(false), axes: [0, 0, 0, 0] };
    navigator.getGamepads = () => [{
      connected: true, mapping: 'standard', axes: window.testPad.axes,
      buttons: window.testPad.buttons.map((pressed) => ({ pressed, value: pressed ? 1 : 0 })),
    }];
  });
}

async function main({ puppeteer, chromium, pageDir }) {
  // The player's places after each move (the camera follows it), and its column's cells.
  const cells = ['3,2,1', '4,2,1:R', '4,3,1:RD', '3,3,1:RDL', '3,2,1:RDLU', '1,2,1:RDLULL'];
  for (let z = 2; z <= 7; ++z) cells.push(`3,2,${z}:RDLU`);
  where = JSON.parse(execFileSync(process.execPath, ['--no-experimental-fetch', geometryTool, ...cells],
                                        { encoding: 'utf8' }));

  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zarn3d-touch-'));
  const shots = shotsDir || work;
  const server = await serve(pageDir);
  const address = `http://127.0.0.1:${server.address().port}/?args=--seed%207`;
  let browser = null;
  try {
    browser = await launch(puppeteer, chromium, path.join(work, 'profile'));

    // --- a gamepad's A on the cover presses Play ------------------------------------------
    let page = await browser.newPage();
    await withTestPad(page);
    await page.goto(address);
    await page.waitForSelector('#play-button:not([disabled])');
    await page.evaluate(() => window.dispatchEvent(new Event('gamepadconnected')));
    await sleep(200);
    assert.equal(await page.$eval('#cover', (e) => e.hidden), false, 'the cover went before the pad was pressed');
    await page.evaluate(() => { window.testPad.buttons[0] = true; });
    await sleep(150);
    await page.evaluate(() => { window.testPad.buttons[0] = false; });
    await waitForFirstFrame(page);
    assert.equal(await page.$eval('#cover', (e) => e.hidden), true, 'the cover still shows after the pad\'s A');
    ok('a gamepad\'s A on the cover presses Play');
    await page.close();

    // --- Settings and Help on a 360 x 740 phone upright: no sideways scroll, 44 px controls --
    page = await browser.newPage();
    await page.setViewport({ width: 360, height: 740, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
    await page.goto(address);
    await page.waitForSelector('#play-button:not([disabled])');
    for (const dialog of ['settings', 'help']) {
      await page.tap(`#${dialog}-button`);
      await page.waitForSelector(`dialog#${dialog}[open]`);
      const fit = await page.evaluate((id) => {
        const d = document.getElementById(id);
        const box = d.getBoundingClientRect();
        const small = [...d.querySelectorAll('button, select, input')]
          .filter((c) => c.getClientRects().length > 0)
          .map((c) => [c.id || c.textContent.trim() || c.type, c.getBoundingClientRect()])
          .filter(([, r]) => r.height < 44 || r.width < 24)
          .map(([name, r]) => `${name} ${Math.round(r.width)}x${Math.round(r.height)}`);
        return { left: box.left, right: box.right, scroll: d.scrollWidth - d.clientWidth,
                 page: document.documentElement.scrollWidth, small };
      }, dialog);
      assert.ok(fit.left >= 0 && fit.right <= 360, `${dialog} is ${fit.left}..${fit.right} on a 360 px screen`);
      assert.ok(fit.scroll <= 0, `${dialog} scrolls sideways by ${fit.scroll} px`);
      assert.ok(fit.page <= 360, `the page is ${fit.page} px wide`);
      assert.deepEqual(fit.small, [], `${dialog}: controls under 44 px`);
      if (dialog === 'help') {
        assert.equal(await page.$eval('#help-body h3', (e) => e.textContent), 'Touch', 'Help on a phone starts elsewhere than Touch');
      }
      await page.keyboard.press('Escape');
    }
    ok('Settings and Help fit a 360 x 740 phone upright, every control 44 px or more; Help starts with the touch controls');
    await page.close();

    // --- the desktop page: no touch controls; a table the first kill enters ---------------
    page = await browser.newPage();
    await page.setViewport({ width: 800, height: 600 });
    await withTestPad(page);
    await play(page, address);
    assert.equal(await page.evaluate(() => matchMedia('(pointer: coarse)').matches), false);
    for (const name of kControls) assert.equal(await control(page, name), null, `the desktop page has ${name}`);
    assert.equal(await page.$eval('#pad', (e) => getComputedStyle(e).display), 'none');
    assert.equal(await page.$eval('#keys', (e) => getComputedStyle(e).display), 'none');
    ok('the desktop page shows no touch controls');

    // A gamepad in the standard layout plays the page too, mapped as the window maps pads.
    const padButton = async (index, ms = 150) => {
      await page.evaluate((i) => { window.testPad.buttons[i] = true; }, index);
      await sleep(ms);
      await page.evaluate((i) => { window.testPad.buttons[i] = false; }, index);
      await sleep(100);
    };
    await page.evaluate(() => window.dispatchEvent(new Event('gamepadconnected')));
    await padButton(0);  // A: Space
    await waitForText(page, 'SPACEBAR TO BEGIN', 'title after the pad\'s A');
    await padButton(0);
    await until(async () => (await playScore(page)) === 0, 'the pad\'s A did not start play');
    await sleep(300);
    await padButton(15);  // the d-pad's right
    await expectPlayer(page, '4,2,1:R', 'after the pad\'s right');
    await padButton(8);  // Back: pause
    await until(() => page.evaluate(() => zarn3d.paused === true), 'the pad\'s Back did not pause');
    await padButton(8);
    await until(() => page.evaluate(() => zarn3d.paused === false), 'the pad\'s Back did not resume');
    ok('a standard gamepad fires, moves and pauses');

    await seedTable(page);
    await page.close();

    // --- a phone, held sideways -------------------------------------------------------------
    page = await browser.newPage();
    await page.setViewport({ ...kLandscape, ...kPhone });
    await play(page, address);
    assert.equal(await page.evaluate(() => matchMedia('(pointer: coarse)').matches), true, 'no touch screen emulated');
    await checkLayout(page, kLandscape, 'landscape');
    const touchAction = await page.evaluate(() => ['#view', '#pad button', '#keys button']
      .map((s) => getComputedStyle(document.querySelector(s)).touchAction));
    assert.deepEqual(touchAction, ['none', 'none', 'none']);
    assert.equal(await page.evaluate(() => getComputedStyle(document.documentElement).touchAction), 'manipulation');
    ok('landscape: the nine controls and full screen beside the picture, thumb-sized, nothing scrolls');

    // A double tap where nothing reacts to it does not zoom.
    const [lx, ly] = await page.$eval('#line', (e) => {
      const r = e.getBoundingClientRect();
      return [r.left + 10, r.top + r.height / 2];
    });
    await page.touchscreen.tap(lx, ly);
    await page.touchscreen.tap(lx, ly);
    await sleep(500);
    assert.equal(await page.evaluate(() => window.visualViewport.scale), 1);
    ok('a double tap does not zoom');

    // The headset menu by its lines: 2, then 3.
    await page.touchscreen.tap(...(await rowPoint(page, await rowOf(page, '2. Oculus'))));
    await waitForText(page, 'If using real DOS', 'the note of choice 2');
    await page.touchscreen.tap(...(await rowPoint(page, await rowOf(page, '3. Other'))));
    await waitForText(page, 'To change the stereo geometry', 'the note of choice 3');
    ok('a tap on a line of the headset menu chooses it');
    await until(async () => (await timeline(page)).some((e) => e.what === 'audio' && e.state === 'running'),
                'the sound never started after the taps');
    assert.equal((await timeline(page)).find((e) => e.what === 'gesture').cause, 'touch');
    assert.equal(await page.$eval('#line', (e) => getComputedStyle(e).display), 'none');
    ok('the first tap starts the sound');

    // Taps on the picture away from the lines: Space.
    await page.touchscreen.tap(...(await rowPoint(page, 20)));
    await waitForText(page, 'SPACEBAR TO BEGIN', 'title');
    await page.touchscreen.tap(...(await rowPoint(page, 12, 0.5)));
    await until(async () => (await playScore(page)) === 0, 'play never started');
    await sleep(300);
    ok('a tap on the picture goes on where a screen waits for Space');

    await expectPlayer(page, '3,2,1', 'at the start');
    for (const [name, cell] of [['Right', '4,2,1:R'], ['Down', '4,3,1:RD'], ['Left', '3,3,1:RDL'], ['Up', '3,2,1:RDLU']]) {
      await tapControl(page, name);
      await expectPlayer(page, cell, `after ${name}`);
    }
    ok('each pad direction moves the player one cell');
    await page.screenshot({ path: path.join(shots, 'phone-landscape.png') });

    // Fire: the shot's trail runs through the player's column (white on every plane).
    const column = [];
    for (let z = 2; z <= 7; ++z) for (const half of ['left', 'right']) column.push(where[`3,2,${z}:RDLU`][half]);
    await tapControl(page, 'Fire');
    await until(async () => (await pixels(page, column)).every((c) => c.every((v, i) => v === kWhite[i])),
                'no trail on the canvas after Fire', 3000, 10);
    ok('Fire shoots: the trail is on the canvas');

    // A held direction repeats in play: from column 3 to the edge.
    await holdControl(page, 'Left', 1200);
    await expectPlayer(page, '1,2,1:RDLULL', 'after holding Left');
    ok('a held pad direction repeats in play');

    // Turned upright mid-game: the layout follows, the game goes on.
    await page.setViewport({ ...kPortrait, ...kPhone });
    await sleep(300);
    await checkLayout(page, kPortrait, 'portrait');
    ok('portrait: the controls below the picture, thumb-sized, nothing scrolls');

    // Pause and resume with Pause: the clock stands still, then goes on.
    await tapControl(page, 'Pause');
    await until(() => page.evaluate(() => zarn3d.paused === true), 'Pause did not pause');
    await sleep(200);
    const at = (await stats(page)).elapsed;
    await sleep(1000);
    assert.ok((await stats(page)).elapsed - at < 0.05, 'the clock ran while paused');
    await page.screenshot({ path: path.join(shots, 'phone-portrait.png') });
    await tapControl(page, 'Pause');
    await until(() => page.evaluate(() => zarn3d.paused === false), 'Pause did not resume');
    await until(async () => (await stats(page)).elapsed - at > 0.3, 'the clock did not go on after Pause');
    ok('Pause pauses and resumes');

    // Score something, so the initials are asked for.
    await until(async () => {
      await tapControl(page, 'Fire');
      return (await playScore(page)) > 0;
    }, 'no shot ever scored', 30000, 20);
    const score = await playScore(page);
    await tapControl(page, 'Escape');  // it asks first: a second tap ends the game
    await tapControl(page, 'Tap again to end');
    await waitForText(page, 'YOU QUIT', 'game over');
    await sleep(2500);
    // Fire held on the result: its press goes on; its repeats reach no prompt.
    await holdControl(page, 'Fire', 1500);
    await waitForText(page, 'Enter your initials!', 'initials');
    await sleep(300);
    assert.ok((await text(page)).includes('Enter your initials!'), 'held Fire typed initials');
    ok('a held control repeats only in play');

    // The initials: the field for the device's keyboard has the focus, a tap on the
    // picture keeps it there, and what the keyboard inserts is typed.
    await until(() => page.evaluate(() => document.activeElement && document.activeElement.id === 'entry'),
                'the keyboard field never got the focus');
    await page.touchscreen.tap(...(await rowPoint(page, 12, 0.5)));
    assert.equal(await page.evaluate(() => document.activeElement.id), 'entry');
    for (const c of 'xyzw') await page.keyboard.sendCharacter(c);
    await waitForText(page, 'HIGH SCORES', 'table');
    assert.ok((await text(page)).includes(`ASS - ${score} `), await text(page));
    await until(() => page.evaluate(() => document.activeElement.id !== 'entry'), 'the keyboard stays up after the initials');
    ok('the initials are typed on the device\'s keyboard');
    await page.close();

    // The mono view (one eye's half, shown at 4:3 all the same): the controls stay off it.
    page = await browser.newPage();
    await page.setViewport({ ...kLandscape, ...kPhone });
    await play(page, address + '%20--view%20mono');
    // (The headset menu is a text screen, shown flat in every view; the title is the view's.)
    await page.keyboard.press('3');
    await page.keyboard.press('Space');
    await waitForText(page, 'SPACEBAR TO BEGIN', 'title in the mono view');
    await until(() => page.evaluate(() => document.getElementById('screen').width === 320), 'no mono picture');
    for (const size of [kLandscape, kPortrait, kSmallLandscape, kSmallPortrait]) {
      await page.setViewport({ ...size, ...kPhone });
      await sleep(300);
      await checkLayout(page, size, `mono, ${size.width} x ${size.height}`);
    }
    ok('in the mono view the controls never cover the picture, on small phones too');
    await page.close();

    // A gamepad in use on the phone: the touch controls step aside; a finger brings them back.
    page = await browser.newPage();
    await page.setViewport({ ...kLandscape, ...kPhone });
    await withTestPad(page);
    await play(page, address);
    const padShown = () => page.$eval('#pad', (e) => getComputedStyle(e).display !== 'none');
    assert.equal(await padShown(), true, 'no touch controls before the pad is used');
    const pictureWidth = () => page.$eval('#view', (c) => c.getBoundingClientRect().width);
    const before = await pictureWidth();
    await page.evaluate(() => window.dispatchEvent(new Event('gamepadconnected')));
    await page.evaluate(() => { window.testPad.buttons[0] = true; });
    await until(async () => !(await padShown()), 'the touch controls stay while the pad is used');
    await page.evaluate(() => { window.testPad.buttons[0] = false; });
    await until(async () => (await pictureWidth()) > before, 'the picture\'s room does not take the controls\' place');
    await page.touchscreen.tap(5, 5);
    await until(padShown, 'a finger does not bring the touch controls back');
    ok('a gamepad in use hides the touch controls; a finger brings them back');
    await page.close();
    await browser.close();
    browser = null;
    for (const f of ['phone-landscape.png', 'phone-portrait.png']) {
      assert.ok(fs.statSync(path.join(shots, f)).size > 1000, `${f} is empty`);
    }
  } finally {
    if (browser) await browser.close().catch(() => {});
    server.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
}

runBrowserTest(main);
