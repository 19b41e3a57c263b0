// The page as the board's client, in Chromium: served by a real zarn3d-leaderboard (a free
// port of 127.0.0.1, its own SQLite file) with runs the game recorded, the cover shows
// "Scores", whose dialog lists the top runs with the player's best marked and the name kept
// for the next visit; served without a board (as `make serve` serves it) it shows no board
// controls at all.
//
// node scores_test.js --page DIR --modules NODE_MODULES --server ZARN3D_LEADERBOARD --game ZARN3D
// Exit status 0 passed, 1 failed, 77 skipped (no Chromium, no page or no server built).
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { serve, launch, option, ok, skip, until, runBrowserTest } = require('./browser_support.js');
const { request, startServer, enterRuns } = require('./board_support.js');

const kNames = ['Ann', 'Bo', 'Ann'];

// Whether each of the cover's board controls shows, once the page has looked for a board.
async function boardControls(page) {
  await until(() => page.evaluate(() => !!(window.zarn3dBoard && window.zarn3dBoard.checked)),
              'the page never finished looking for a board');
  return page.evaluate(() => ({
    scores: !document.getElementById('scores-button').hidden && document.getElementById('scores-button').offsetParent !== null,
    link: !document.getElementById('board-link').hidden && document.getElementById('board-link').offsetParent !== null,
  }));
}

async function main({ puppeteer, chromium, pageDir }) {
  const server = option('--server');
  const game = option('--game');
  if (!server || !fs.existsSync(server) || !game || !fs.existsSync(game)) skip('zarn3d-leaderboard or zarn3d is not built');
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zarn3d-scores-'));
  const { child, port } = await startServer(server, work, path.resolve(pageDir));
  const plain = await serve(path.resolve(pageDir));
  let browser = null;
  try {
    await enterRuns(port, game, work, kNames);
    const top = JSON.parse((await request(port, 'GET', '/api/board?limit=20')).body).runs;
    const annBest = top.find((r) => r.name === 'Ann');

    browser = await launch(puppeteer, chromium, path.join(work, 'profile'));
    const page = await browser.newPage();

    // --- without a board: no board controls ------------------------------------------------
    await page.goto(`http://127.0.0.1:${plain.address().port}/`);
    assert.deepEqual(await boardControls(page), { scores: false, link: false });
    ok('a page served without a board shows no board controls');

    // --- with one: Scores, the top runs, the player's best marked --------------------------
    const origin = `http://127.0.0.1:${port}`;
    await page.goto(`${origin}/`);
    assert.deepEqual(await boardControls(page), { scores: true, link: true });
    await page.click('#scores-button');
    await page.waitForSelector('#scores[open]');
    await until(() => page.$$eval('#scores-rows tr', (trs) => trs.length === 3), 'the Scores dialog never listed the runs');
    const rows = await page.$$eval('#scores-rows tr', (trs) => trs.map((tr) => [...tr.cells].map((c) => c.textContent)));
    assert.deepEqual(rows.map((r) => [Number(r[0]), r[1], Number(r[2])]), top.map((r) => [r.rank, r.name, r.score]));
    assert.equal(await page.$$eval('#scores-rows tr.mine', (trs) => trs.length), 0, 'no best marked without a name');
    await page.type('#scores-name', 'Ann');
    const mine = await page.$$eval('#scores-rows tr.mine', (trs) => trs.map((tr) => tr.cells[0].textContent));
    assert.deepEqual(mine, [String(annBest.rank)], 'only the best of the name\'s runs is marked');
    assert.match(await page.$eval('#scores-note', (p) => p.textContent), new RegExp(`rank ${annBest.rank}\\b`));
    ok('Scores lists the board\'s top runs with the player\'s best marked');

    await page.reload();
    await boardControls(page);
    await page.click('#scores-button');
    await until(() => page.$$eval('#scores-rows tr.mine', (trs) => trs.length === 1), 'the name was not remembered');
    assert.equal(await page.$eval('#scores-name', (i) => i.value), 'Ann');
    ok('the player\'s name is remembered for the next visit');
  } finally {
    if (browser) await browser.close().catch(() => {});
    plain.close();
    child.kill('SIGTERM');
    fs.rmSync(work, { recursive: true, force: true });
  }
}

runBrowserTest(main);
