// Shared by the browser tests against a real zarn3d-leaderboard: the server started on a free
// port of 127.0.0.1 with its own SQLite file, one request to it, and a short game the game
// itself records with a session's seed.
'use strict';

const assert = require('node:assert/strict');
const { spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');

// One request to the server: { status, headers, body }.
function request(port, method, target, body = null, headers = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, method, path: target,
                               headers: { 'Content-Type': 'application/octet-stream', ...headers } }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    });
    req.on('error', reject);
    req.end(body || '');
  });
}

// The server on a free port; resolves with its process and port once it listens.
function startServer(server, work, site) {
  const child = spawn(server, ['--port', '0', '--database', path.join(work, 'board.sqlite'), '--site', site,
                               '--session-rate', '1000', '--run-rate', '1000'], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let line = '';
    child.stdout.on('data', (d) => {
      line += d;
      const m = line.match(/^listening on http:\/\/127\.0\.0\.1:(\d+)\/\n/);
      if (m) resolve({ child, port: Number(m[1]) });
    });
    child.on('exit', (code) => reject(new Error(`the server ended (${code}) before it listened: ${line}`)));
  });
}

// A short game recorded by the game with the session's seed, as in the server's own tests.
function record(game, work, seed, n) {
  const folder = path.join(work, `rec-${n}`);
  fs.mkdirSync(folder);
  const lines = ['0.100 3', '0.200 space', '0.500 space'];
  for (let ms = 600; ms < 2500; ms += 20) lines.push(`${Math.floor(ms / 1000)}.${String(ms % 1000).padStart(3, '0')} space`);
  lines.push('2.600 esc', '3.000 quit');
  fs.writeFileSync(path.join(folder, 'run.keys'), lines.join('\n') + '\n');
  const r = spawnSync(game, ['--headless', '--keys', 'run.keys', '--seed', String(seed), '--record', 'run.demo'],
                      { cwd: folder, env: { ...process.env, HOME: folder, XDG_CONFIG_HOME: folder, XDG_DATA_HOME: folder } });
  assert.equal(r.status, 0, String(r.stderr));
  return fs.readFileSync(path.join(folder, 'run.demo'));
}

// One run per name, each recorded with its own session's seed and entered (each answered
// 201); resolves with the sessions, each with its demo.
async function enterRuns(port, game, work, names) {
  const sessions = [];
  for (let i = 0; i < names.length; ++i) {
    const s = JSON.parse((await request(port, 'POST', '/api/sessions')).body);
    sessions.push({ ...s, demo: record(game, work, s.seed, i) });
  }
  await new Promise((resolve) => setTimeout(resolve, 2600));  // the games' length since the sessions were issued
  for (let i = 0; i < names.length; ++i) {
    const q = new URLSearchParams({ session: sessions[i].session, game: '1', name: names[i] });
    const r = await request(port, 'POST', `/api/runs?${q}`, sessions[i].demo);
    assert.equal(r.status, 201, String(r.body));
  }
  return sessions;
}

module.exports = { request, startServer, record, enterRuns };
