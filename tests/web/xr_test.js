// The browser build in a headset: Debian's Chromium, headless, with the Immersive Web
// Emulation Runtime (npm iwer, from the lock file) standing in for a headset with two
// controllers. No "Enter VR" without it; with it the button enters a session from the game
// as it stands; each eye's view holds its half of the page (the player's triangle in both,
// at the page's disparity, read back from the session's framebuffer) in sharp pixels; the
// screen's settings apply, the screen fixed in the room or to the head; the picture is
// uploaded only when the page changed; the thumbsticks move, the trigger fires, A pauses, a
// session that loses the focus pauses; the page's tab hidden meanwhile does not stop the
// game; ending the session leaves the game running in the page; B asks before it ends a game; the smooth filter blends; a page with places for the
// button gets one in each.
//
// node xr_test.js --page DIR --modules NODE_MODULES --geometry GEOMETRY.js
// Exit status 0 passed, 1 failed, 77 skipped (no Chromium, no driver, or no page built).
'use strict';

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { launch, serve, play, sleep, until, text, timeline, stats, waitForText, waitForFirstFrame, playScore, pixels,
        triangle, option, ok, runBrowserTest } = require('./browser_support.js');
const xr = require('./xr_support.js');

const geometryTool = option('--geometry');
const kYellow = [0xff, 0xff, 0x55];
const kWhite = [0xff, 0xff, 0xff];
const kEnter = '::-p-aria([name="Enter VR"][role="button"])';
// A colour of the page's sixteen: every channel 0x00, 0x55, 0xaa or 0xff; a blend of two is
// mostly not.
const sharp = (c) => c.every((v) => v % 0x55 === 0);

// Opens the page's VR settings, lets `change` work in them, and closes them again.
// The headset's settings are in the page's Settings dialog (which pauses a game meanwhile).
async function inVrSettings(page, change) {
  await page.click('#stage-settings');
  await page.waitForSelector('#xr-settings-slot [data-xr-setting]', { visible: true });
  await change();
  await page.keyboard.press('Escape');
  await until(() => page.evaluate(() => !document.querySelector('dialog[open]') && !zarn3d.paused), 'Settings did not close');
}
// The screen for the checks: near and wide, so that every page pixel covers several of the
// emulated eye's pixels.
const kDistance = 2;
const kWidth = 80;

async function main({ puppeteer, chromium, pageDir }) {
  const emulator = xr.emulatorScript(option('--modules'));
  const cells = ['4,2,1:R', '5,2,1:RR', '5,2,2:RRI', '5,2,1:RRIO'];
  for (let z = 2; z <= 7; ++z) cells.push(`5,2,${z}:RRIO`);
  const where = JSON.parse(execFileSync(process.execPath, ['--no-experimental-fetch', geometryTool, ...cells],
                                        { encoding: 'utf8' }));

  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zarn3d-xr-'));
  const server = await serve(pageDir);
  const address = `http://127.0.0.1:${server.address().port}/?args=--seed%207`;
  let browser = null;
  try {
    browser = await launch(puppeteer, chromium, path.join(work, 'profile'));

    // --- no headset: no button ----------------------------------------------------------
    let page = await browser.newPage();
    await play(page, address);
    await sleep(500);  // the browser's answer on immersive-vr is in
    assert.equal(await page.$(kEnter), null, 'a page without a headset offers "Enter VR"');
    assert.equal(await page.evaluate(() => zarn3d.xr.supported), false);
    ok('without a headset there is no "Enter VR"');
    await page.close();

    // --- an emulated headset -------------------------------------------------------------
    page = await browser.newPage();
    await page.setViewport(xr.kViewport);
    await page.evaluateOnNewDocument(emulator);
    await play(page, address);
    await until(async () => (await page.$(kEnter)) !== null, 'no "Enter VR" with a headset');
    ok('with a headset the page offers "Enter VR"');

    // The screen's settings, as a player changes them.
    await inVrSettings(page, async () => {
      for (const [key, value] of [['distance', kDistance], ['width', kWidth]]) {
        const field = await page.$(`[data-xr-setting="${key}"]`);
        await field.click({ clickCount: 3 });
        await field.type(String(value));
        await page.keyboard.press('Tab');
      }
    });
    assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('zarn3d-xr'))),
                     { distance: kDistance, width: kWidth, stretch: false, headLocked: false });
    ok('the screen\'s distance and width are set and kept');

    // Into play on the page, one step right; then into the headset.
    await page.keyboard.press('3');
    await page.keyboard.press('Space');
    await waitForText(page, 'SPACEBAR TO BEGIN', 'title');
    await page.keyboard.press('Space');
    await until(async () => (await playScore(page)) === 0, 'play never started');
    await sleep(300);
    await page.keyboard.press('ArrowRight');
    await xr.expectPlayerOnPage(page, where['4,2,1:R'], 'after a step right on the page');
    await page.click(kEnter);
    await until(() => page.evaluate(() => zarn3d.xr.session !== null), 'no session after "Enter VR"');
    await until(() => page.evaluate(() => zarn3d.xr.stats.frames > 10), 'the session draws no frames');
    assert.equal(await page.evaluate(() => window.testDevice.activeSession === zarn3d.xr.session), true,
                 'the headset runs another session');
    ok('"Enter VR" enters an immersive-vr session');

    // Each eye its half: the triangle where the page has it in that eye's half, and not
    // where the other half has it; a dark room around the screen.
    const seen = await xr.eyeViews(page, where['4,2,1:R'], kDistance);
    for (const eye of ['left', 'right']) {
      seen[eye].own.forEach((c, i) => assert.deepEqual(c, kYellow, `${eye} eye, dot ${i}: ${JSON.stringify(seen)}`));
      assert.ok(seen[eye].other.some((c) => c.join() !== kYellow.join()),
                `${eye} eye shows the other half's triangle: ${JSON.stringify(seen[eye])}`);
      assert.ok(seen[eye].corner.every((v) => v < 20), `${eye} eye's surround: ${seen[eye].corner}`);
    }
    assert.ok(Math.abs(seen.disparity) >= 5, `disparity ${seen.disparity}`);
    ok(`each eye sees its half of the page, the player at the page's disparity (${seen.disparity} px)`);
    for (const eye of ['left', 'right']) assert.ok(seen[eye].strip.every(sharp), `${eye} eye: blended pixels ${seen[eye].strip}`);
    ok('sharp pixels: across the triangle every pixel of the view is one of the page\'s colours');

    // Turned to the left, the screen stays where it was in the room.
    const kTurn = 20;
    const expectSeen = (got, what) => {
      for (const eye of ['left', 'right']) {
        got[eye].own.forEach((c, i) => assert.deepEqual(c, kYellow, `${what}, ${eye} eye, dot ${i}: ${JSON.stringify(got[eye])}`));
      }
    };
    await xr.turnHead(page, kTurn);
    await sleep(100);
    const turned = await xr.eyeViews(page, where['4,2,1:R'], kDistance);
    expectSeen(turned, 'turned, the screen fixed in the room');
    assert.ok(turned.left.place[0] - seen.left.place[0] > 100, `the screen turned with the head: ${seen.left.place} ${turned.left.place}`);
    await xr.turnHead(page, 0);
    ok('the screen stays in the room as the head turns');

    // --- the controllers -------------------------------------------------------------------
    await xr.stick(page, 'right', 1, 0);
    await xr.expectPlayerOnPage(page, where['5,2,1:RR'], 'after the right thumbstick right');
    await xr.stick(page, 'left', 0, -1);
    await xr.expectPlayerOnPage(page, where['5,2,2:RRI'], 'after the left thumbstick pushed');
    await xr.stick(page, 'right', 0, 1, 'squeeze');
    await xr.expectPlayerOnPage(page, where['5,2,1:RRIO'], 'after grip and the right thumbstick pulled');
    ok('the thumbsticks move across, in and (with the grip) out');

    const column = [];
    for (let z = 2; z <= 7; ++z) for (const half of ['left', 'right']) column.push(where[`5,2,${z}:RRIO`][half]);
    // Held until the trail shows (it fades within a few frames), then let go.
    await xr.hold(page, 'right', 'trigger', true);
    await until(async () => (await pixels(page, column)).every((c) => c.every((v, i) => v === kWhite[i])),
                'no trail after the trigger', 3000, 10);
    await xr.hold(page, 'right', 'trigger', false);
    ok('the trigger fires: the trail is drawn');

    await xr.press(page, 'right', 'a-button');
    await until(() => page.evaluate(() => zarn3d.paused === true), 'A did not pause');
    // Paused, the picture stands still: the session goes on drawing without uploading it.
    await sleep(200);
    const pausedAt = await page.evaluate(() => Object.assign({}, zarn3d.xr.stats));
    await sleep(600);
    const pausedLater = await page.evaluate(() => Object.assign({}, zarn3d.xr.stats));
    assert.ok(pausedLater.frames - pausedAt.frames > 10, JSON.stringify([pausedAt, pausedLater]));
    assert.equal(pausedLater.uploads, pausedAt.uploads, 'the unchanged picture was uploaded again');
    await xr.press(page, 'left', 'x-button');
    await until(() => page.evaluate(() => zarn3d.paused === false), 'X did not resume');
    const playing = await page.evaluate(() => Object.assign({}, zarn3d.xr.stats));
    await sleep(300);
    assert.ok((await page.evaluate(() => zarn3d.xr.stats.uploads)) > playing.uploads, 'the moving picture was not uploaded');
    ok('A and X pause and resume; the picture is uploaded only when it changed');

    // The system menu over the game pauses it; back in the game it stays paused until a press.
    await page.evaluate(() => window.testDevice.updateVisibilityState('visible-blurred'));
    await until(() => page.evaluate(() => zarn3d.paused === true), 'visible-blurred did not pause');
    await page.evaluate(() => window.testDevice.updateVisibilityState('visible'));
    await sleep(300);
    assert.equal(await page.evaluate(() => zarn3d.paused), true);
    await xr.press(page, 'right', 'trigger');
    await until(() => page.evaluate(() => zarn3d.paused === false), 'a press did not resume');
    await page.evaluate(() => window.testDevice.updateVisibilityState('hidden'));
    await until(() => page.evaluate(() => zarn3d.paused === true), 'hidden did not pause');
    await page.evaluate(() => window.testDevice.updateVisibilityState('visible'));
    await sleep(200);
    await xr.press(page, 'right', 'a-button');
    await until(() => page.evaluate(() => zarn3d.paused === false), 'A did not resume');
    ok('a blurred or hidden session pauses the game');

    // The page's tab behind another while the headset shows the game: the game goes on.
    const other = await browser.newPage();
    await other.bringToFront();
    await until(() => page.evaluate(() => document.hidden), 'the page never became hidden');
    const behind = await stats(page);
    await sleep(800);
    assert.ok((await stats(page)).elapsed - behind.elapsed > 0.4, 'the game stopped with its tab hidden in the session');
    await page.bringToFront();
    await other.close();
    ok('in the session the game goes on while the page\'s tab is hidden');

    // --- leaving ------------------------------------------------------------------------------
    await page.evaluate(() => zarn3d.xr.session.end());
    await until(() => page.evaluate(() => zarn3d.xr.session === null), 'the session did not end');
    const left = await stats(page);
    await sleep(500);
    assert.ok((await stats(page)).elapsed - left.elapsed > 0.3, 'the game stopped with the session');
    assert.notEqual(await playScore(page), null, 'the game left play with the session');
    await page.keyboard.press('ArrowLeft');
    await xr.expectPlayerOnPage(page, where['4,2,1:R'], 'a step left on the page after the session');
    assert.notEqual(await page.$(kEnter), null, '"Enter VR" is gone after the session');
    ok('ending the session leaves the game running in the page');

    // Fixed to the head (set on the page, as the page is not seen in the session), the screen
    // turns along: where it was in the view before the turn.
    await inVrSettings(page, () => page.click('[data-xr-setting="headLocked"]'));
    assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem('zarn3d-xr')).headLocked), true);
    await page.click(kEnter);
    await until(() => page.evaluate(() => zarn3d.xr.session !== null && zarn3d.xr.stats.sessions === 2),
                'no second session');
    await xr.turnHead(page, kTurn);
    await sleep(100);
    const carried = await xr.eyeViews(page, where['4,2,1:R'], kDistance, true);
    expectSeen(carried, 'turned, the screen fixed to the head');
    for (const eye of ['left', 'right']) {
      assert.ok(Math.abs(carried[eye].place[0] - seen[eye].place[0]) <= 1 && Math.abs(carried[eye].place[1] - seen[eye].place[1]) <= 1,
                `fixed to the head, the ${eye} eye's screen moved: ${seen[eye].place} ${carried[eye].place}`);
    }
    ok('entered again, the screen fixed to the head turns along with it');

    // The menu button asks first: one press does not end the game, a second does.
    await xr.press(page, 'right', 'b-button');
    await sleep(600);
    assert.ok(!(await text(page)).includes('YOU QUIT'), 'one press of B ended the game');
    assert.notEqual(await playScore(page), null);
    await xr.press(page, 'left', 'y-button');
    await waitForText(page, 'YOU QUIT', 'after B and Y');
    ok('B or Y asks first; pressed again it ends the game');
    assert.ok((await timeline(page)).some((e) => e.what === 'audio' && e.state === 'running'), 'no sound');
    await page.evaluate(() => zarn3d.xr.session.end());
    await page.close();

    // A page with places for the button (the cover, the Settings dialog, beside the picture):
    // one "Enter VR" in each, the screen's settings in the dialog's, nothing else added.
    const slotted = path.join(work, 'slotted');
    page = await browser.newPage();
    await page.evaluateOnNewDocument(emulator);
    await page.goto(address);
    await page.waitForSelector('#play-button:not([disabled])');  // the program has loaded
    // (The cover's button shows once a player is there; the others wait in the closed Settings
    // and the hidden stage.)
    await page.mouse.move(5, 5);
    await until(async () => (await page.$$('.xr-enter')).length === 3, 'not one "Enter VR" per place');
    const places = await page.evaluate(() => [...document.querySelectorAll('.xr-enter')].map((b) => b.parentNode.id));
    assert.deepEqual(places.sort(), ['xr-cover-slot', 'xr-picture-slot', 'xr-settings-slot']);
    assert.equal(await page.$eval('#xr-settings-slot', (e) => e.querySelectorAll('[data-xr-setting]').length), 4);
    assert.equal(await page.$('#xr-beside'), null);
    await page.close();
    ok('a page with places for it gets one "Enter VR" in each and the screen\'s settings in Settings');

    // The filter setting asks for smooth: the view blends the picture's pixels. (The screen
    // is fixed to the head from above; the head at rest, it stands where it would in the room.)
    page = await browser.newPage();
    await page.setViewport(xr.kViewport);
    await page.evaluateOnNewDocument(emulator);
    await play(page, address + '%20--filter%20smooth');
    await until(async () => (await page.$(kEnter)) !== null, 'no "Enter VR" with a headset');
    await page.keyboard.press('3');
    await page.keyboard.press('Space');
    await waitForText(page, 'SPACEBAR TO BEGIN', 'title');
    await page.keyboard.press('Space');
    await until(async () => (await playScore(page)) === 0, 'play never started');
    await page.keyboard.press('ArrowRight');
    await xr.expectPlayerOnPage(page, where['4,2,1:R'], 'after a step right on the page');
    await page.click(kEnter);
    await until(() => page.evaluate(() => zarn3d.xr.session !== null && zarn3d.xr.stats.frames > 10), 'no session');
    const smooth = await xr.eyeViews(page, where['4,2,1:R'], kDistance);
    for (const eye of ['left', 'right']) assert.ok(!smooth[eye].strip.every(sharp), `${eye} eye: no blend with --filter smooth`);
    ok('with the smooth filter the view blends the picture\'s pixels');
    await page.evaluate(() => zarn3d.xr.session.end());
    await page.close();

    // "Enter VR" on the cover, before Play: the game starts and the headset shows it.
    page = await browser.newPage();
    await page.setViewport(xr.kViewport);
    await page.evaluateOnNewDocument(emulator);
    await page.goto(address);
    await page.evaluate(() => localStorage.removeItem('zarn3d-xr'));  // the screen's defaults
    await page.reload();
    await page.waitForSelector('#play-button:not([disabled])');
    await sleep(300);
    assert.equal(await page.evaluate(() => zarn3d.xr.supported), false, 'VR support was asked before a player showed');
    await page.mouse.move(10, 10);
    const coverEnter = `#xr-cover-slot ${kEnter}`;
    await until(async () => (await page.$(coverEnter)) !== null, 'no "Enter VR" on the cover');
    // With a headset, Help starts with its controllers.
    await page.click('#help-button');
    assert.deepEqual(await page.$$eval('#help-body h3', (hs) => hs.slice(0, 2).map((h) => h.textContent)),
                     ['Headset controllers', 'Gamepad']);
    assert.match(await page.$eval('#help-body', (e) => e.textContent), /TriggerFire/);
    await page.keyboard.press('Escape');
    ok('with a headset, Help starts with its controllers');
    await page.click(coverEnter);
    await until(() => page.evaluate(() => zarn3d.xr.session !== null && zarn3d.xr.stats.frames > 10), 'no session from the cover');
    await until(() => page.evaluate(() => zarn3d.running && document.getElementById('cover').hidden),
                'the game did not start from the cover\'s "Enter VR"');
    await until(() => page.evaluate(() => zarn3d.xr.stats.uploads > 0), 'the headset shows no picture of the game');
    await page.keyboard.press('3');
    await page.keyboard.press('Space');
    await waitForText(page, 'SPACEBAR TO BEGIN', 'title in the headset');
    ok('"Enter VR" on the cover starts the game in the headset');

    // By default each eye's half keeps its side-by-side shape (2:3) on a screen about 40 % of
    // the view's width, every row of the picture at least one of the eye's rows, sharp.
    const screenSeen = () => page.evaluate(() => new Promise((resolve) => {
      const X = zarn3d.xr;
      X.session.requestAnimationFrame((time, frame) => {
        const view = frame.getViewerPose(X.space).views[0];
        const vp = X.session.renderState.baseLayer.getViewport(view);
        const m = view.projectionMatrix, d = X.settings.distance;
        resolve({ share: X.screen.width * m[0] / (2 * d), shape: X.screen.width / X.screen.height,
                  eyeRows: X.screen.height * m[5] / (2 * d) * vp.height, rows: zarn3d.picture.source.height,
                  blending: X.blending });
      });
    }));
    await sleep(300);
    let screen = await screenSeen();
    assert.ok(Math.abs(screen.share - 0.4) < 0.01, `the screen fills ${screen.share} of the view's width`);
    assert.ok(Math.abs(screen.shape - 2 / 3) < 0.01, `each eye's half is ${screen.shape} wide for its height`);
    assert.ok(screen.eyeRows >= screen.rows, `${screen.rows} rows on ${screen.eyeRows} of the eye's rows`);
    assert.equal(screen.blending, false, 'the default screen blends its pixels');
    // (In the session the emulator's picture lies over the page: its button is pressed as such.)
    await page.evaluate(() => document.getElementById('stage-settings').click());
    await page.waitForSelector('#xr-settings-slot [data-xr-setting="stretch"]', { visible: true });
    await page.click('#xr-settings-slot [data-xr-setting="stretch"]');
    const narrow = await page.$('#xr-settings-slot [data-xr-setting="width"]');
    await narrow.click({ clickCount: 3 });
    await narrow.type('15');
    await page.keyboard.press('Tab');
    await until(async () => (await screenSeen()).share < 0.2, 'the narrow screen was not applied');
    screen = await screenSeen();
    assert.ok(Math.abs(screen.shape - 4 / 3) < 0.01, `stretched, each eye's half is ${screen.shape} wide for its height`);
    assert.equal(screen.blending, true, 'a screen smaller than the picture drops rows instead of blending them');
    ok(`in the headset each half is 2:3 on 40 % of the view (${Math.round(screen.rows)} rows sharp on more eye rows), ` +
       'stretched to 4:3 on asking, blended where smaller than the picture');
    await page.evaluate(() => zarn3d.xr.session.end());
    await page.close();

    // The page make serve-emulated writes: the emulated headset loaded before the page's scripts.
    const emulated = path.join(work, 'emulated');
    execFileSync(process.execPath, ['--no-experimental-fetch', path.join(__dirname, '..', '..', 'scripts', 'emulated-page'),
                                    pageDir, option('--modules'), emulated], { encoding: 'utf8' });
    const emulatedServer = await serve(emulated);
    try {
      page = await browser.newPage();
      await page.setViewport(xr.kViewport);
      await play(page, `http://127.0.0.1:${emulatedServer.address().port}/?args=--seed%207`);
      await until(async () => (await page.$(kEnter)) !== null, 'no "Enter VR" in the emulated page');
      assert.equal(await page.evaluate(() => typeof window.testDevice), 'object');
      ok('the emulated page (make serve-emulated) has the emulated headset');
      await page.close();
    } finally {
      emulatedServer.close();
    }
    await browser.close();
    browser = null;
  } finally {
    if (browser) await browser.close().catch(() => {});
    server.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
}

runBrowserTest(main);
