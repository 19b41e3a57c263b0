// The page as the leaderboard's client: it looks for a board on its own origin
// (GET /api/health, when the page's server named it) and shows the board's controls only when one answers, so a page served
// without one (offline, a plain file server) shows none. "Scores" opens the top 20
// (GET /api/board) with the player's best marked, by the name kept in the page's storage.
// Reads only: nothing the player did leaves the page from here.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const kTop = 20;
  const kNameStore = 'zarn3d.player-name';
  const kWaitMs = 5000;  // a board slower than this is taken as absent
  const board = { found: false, checked: false };
  window.zarn3dBoard = board;

  const controls = () => document.querySelectorAll('.board-control');
  controls().forEach((c) => { c.hidden = true; });

  function storedName() {
    try { return window.localStorage.getItem(kNameStore) || ''; } catch (err) { return ''; }
  }
  function storeName(name) {
    try { window.localStorage.setItem(kNameStore, name); } catch (err) { /* kept for the visit only */ }
  }
  board.name = storedName;

  // A JSON answer of the board's, or an Error with the server's own words when it gives some.
  async function getJson(target) {
    const reply = await fetch(target, { cache: 'no-store', headers: { Accept: 'application/json' },
                                        signal: AbortSignal.timeout(kWaitMs) });
    const type = reply.headers.get('Content-Type') || '';
    const body = type.startsWith('application/json') ? await reply.json() : null;
    if (!reply.ok) throw new Error(body && typeof body.error === 'string' ? body.error : `the board answered ${reply.status}`);
    if (body === null) throw new Error('the board did not answer with JSON');
    return body;
  }

  // --- the Scores dialog ----------------------------------------------------------------
  const dialog = $('scores'), rows = $('scores-rows'), said = $('scores-note'), nameField = $('scores-name');
  let shown = [];

  function fill() {
    const name = nameField.value.trim();
    let best = null;
    rows.replaceChildren();
    for (const run of shown) {
      const tr = document.createElement('tr');
      for (const value of [run.rank, run.name, run.score]) {
        const td = document.createElement('td');
        td.textContent = String(value);
        tr.append(td);
      }
      // The runs come best first: the player's first one is their best.
      if (best === null && name !== '' && run.name === name) {
        best = run;
        tr.className = 'mine';
        tr.cells[1].append(' ', Object.assign(document.createElement('strong'), { textContent: '(your best)' }));
      }
      rows.append(tr);
    }
    if (shown.length === 0) said.textContent = 'No runs on the board yet.';
    else if (name === '') said.textContent = 'Give your name to see your best marked.';
    else said.textContent = best ? `Your best: rank ${best.rank}.` : `No run of ${name}'s in the top ${kTop}.`;
  }

  async function openScores() {
    nameField.value = storedName();
    shown = [];
    rows.replaceChildren();
    said.textContent = 'Asking the board…';
    if (!dialog.open) dialog.showModal();
    try {
      const answer = await getJson(`/api/board?limit=${kTop}`);
      shown = Array.isArray(answer.runs) ? answer.runs : [];
      fill();
    } catch (err) {
      said.textContent = `The board cannot be read: ${err.message}`;
    }
  }
  nameField.addEventListener('input', () => {
    storeName(nameField.value.trim());
    if (shown.length) fill();
  });
  $('scores-button').addEventListener('click', openScores);

  // --- finding the board ---------------------------------------------------------------------
  // zarn3d-leaderboard names itself in the page's Server-Timing; where the browser does not
  // tell (outside a secure context) the page asks anyway.
  function mayHaveBoard() {
    const shown = performance.getEntriesByType('navigation')[0];
    if (!shown || !Array.isArray(shown.serverTiming) || !window.isSecureContext) return true;
    return shown.serverTiming.some((t) => t.name === 'zarn3d-board');
  }
  async function find() {
    try {
      if (!mayHaveBoard()) throw new Error('no board here');
      const health = await getJson('/api/health');
      board.found = health.ok === true;
    } catch (err) {
      board.found = false;
    }
    board.checked = true;
    controls().forEach((c) => { c.hidden = !board.found; });
  }
  find();
})();
