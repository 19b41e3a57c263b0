// The page's front door: the cover (Play, Help, Settings, the loading progress), the Help
// and Settings dialogs, what the page says when something is missing or went wrong, playing
// again after the program ended, the key bindings, the reader for screen readers, and the
// service worker, and the headset chosen kept for Play again. The program and its glue
// (zarn3d.js with web/page.js) load behind it.
'use strict';

(function () {
  const body = document.body;
  const $ = (id) => document.getElementById(id);
  const cover = $('cover'), stage = $('stage'), playButton = $('play-button');
  const message = $('message'), note = $('note'), progress = $('progress'), loading = $('loading');
  const kSettingsFile = '/zarn3d/config/zarn3d/zarn3d.conf';
  const kPageStore = 'zarn3d.page-settings';  // the page's own settings, in localStorage
  const kReadEveryMs = 1000;                 // how often the reader looks at the game's text
  const kKeepShotUrlMs = 60000;              // a picture's download address, kept while it downloads
  const table = window.zarn3dPageSettings || [];
  const help = window.zarn3dPageHelp || {};

  const shell = { loaded: false, failed: false, wantPlay: false, runs: 0 };
  window.zarn3dShell = shell;

  // --- what the page says ------------------------------------------------------------
  function fail(text) {
    shell.failed = true;
    message.textContent = text;
    playButton.disabled = true;
    loading.classList.add('done');
  }
  // The cover's note: what just happened, then what holds for the whole visit (kept visible).
  let lasting = '';
  function tell(text) { note.textContent = [text, lasting].filter((t) => t).join(' '); }
  function tellLasting(text) {
    lasting = text;
    tell('');
    const kept = $('kept-note');
    kept.textContent = text;
    kept.hidden = !text;
  }

  // --- settings: the program's in its settings file, the page's own in localStorage ----
  let pageStore = null;
  try {
    pageStore = window.localStorage;
    const probe = kPageStore + '.probe';
    pageStore.setItem(probe, '1');
    pageStore.removeItem(probe);
  } catch (err) {
    pageStore = null;
  }
  const isPageKey = (key) => key.startsWith('page.');
  const values = {};
  table.forEach((d) => { values[d.key] = d.default; });
  if (pageStore) {
    try {
      const kept = JSON.parse(pageStore.getItem(kPageStore) || '{}');
      table.forEach((d) => { if (isPageKey(d.key) && d.key in kept) values[d.key] = kept[d.key]; });
    } catch (err) {
      // a damaged entry: the defaults
    }
  }
  const fileWaiting = {};  // changes made before the program's files could be reached

  const asFlag = (v) => /^(true|yes|on|1)$/i.test(String(v).trim());
  function fromFile(d, text) {
    if (d.kind === 'key') return window.zarn3d ? window.zarn3d.keyFromFileName(text) || d.default : d.default;
    if (d.kind === 'flag') return asFlag(text);
    if (d.kind === 'range') return Number(text);
    return String(text);
  }
  function toFile(d, v) {
    if (d.key === 'fps_limit' && v === 'display') return null;  // no line: the display's pace
    if (d.kind === 'flag') return v ? 'true' : 'false';
    if (d.kind === 'key') return window.zarn3d ? window.zarn3d.keyFileName(String(v)) || null : null;
    return String(v);
  }

  function files() { return window.zarn3d && window.zarn3d.storageReady !== undefined ? window.zarn3d.fileSystem() : null; }

  function readSettingsFile() {
    const fs = files();
    if (!fs) return '';
    try { return fs.readFile(kSettingsFile, { encoding: 'utf8' }); } catch (err) { return ''; }
  }

  // The text with key's value set on the last line that sets it (others setting it dropped),
  // else on a line added at the end; value null: every line setting it dropped.
  function withSetting(text, key, value) {
    const lines = text.length ? text.replace(/\n$/, '').split('\n') : [];
    const sets = (line) => { const m = /^\s*([a-z0-9_.]+)\s*=/.exec(line); return m && m[1] === key; };
    let last = -1;
    lines.forEach((line, i) => { if (sets(line)) last = i; });
    const out = [];
    lines.forEach((line, i) => {
      if (!sets(line)) out.push(line);
      else if (i === last && value !== null) out.push(`${key} = ${value}`);
    });
    if (last < 0 && value !== null) out.push(`${key} = ${value}`);
    return out.length ? out.join('\n') + '\n' : '';
  }

  // A finished copy renamed over the file (the glue then syncs the storage).
  function writeSettings(changes) {
    const fs = files();
    let text = readSettingsFile();
    Object.keys(changes).forEach((key) => { text = withSetting(text, key, changes[key]); });
    const folder = kSettingsFile.slice(0, kSettingsFile.lastIndexOf('/'));
    const part = `${kSettingsFile}.page-part`;
    try {
      fs.mkdirTree(folder);
      fs.writeFile(part, text);
      fs.rename(part, kSettingsFile);
    } catch (err) {
      tell('The settings could not be saved: ' + (err && err.message || err));
    }
  }

  function loadProgramSettings() {
    const text = readSettingsFile();
    text.split('\n').forEach((line) => {
      const m = /^\s*([a-z0-9_.]+)\s*=\s*([^#]*?)\s*(#.*)?$/.exec(line);
      if (!m) return;
      const d = table.find((e) => e.key === m[1]);
      if (d && !isPageKey(d.key)) values[d.key] = fromFile(d, m[2]);
    });
    if (!text.split('\n').some((line) => /^\s*fps_limit\s*=/.test(line))) values.fps_limit = 'display';
    if (Object.keys(fileWaiting).length) {
      writeSettings(fileWaiting);
      Object.keys(fileWaiting).forEach((k) => { values[k] = fileWaiting[k] === null ? 'display' : values[k]; delete fileWaiting[k]; });
    }
  }

  // --- applying a setting at once -------------------------------------------------------
  // The host's view modes by number: the program's table lists a choice's values in the
  // order of its enum.
  const kViews = ((table.find((d) => d.key === 'view') || {}).choices || []).map(([v]) => v);
  const kSetting = { view: 0, volume: 1, mute: 2, fps_limit: 3, pause_on_focus_loss: 4 };
  const kFollowDisplay = 0xFF;

  function apply(key, v) {
    const P = window.zarn3d;
    if (key === 'filter') body.dataset.filter = v;
    if (!P) return;
    if (key === 'page.whole_pixels') { P.wholePixels = !!v; P.layout(); }
    if (key === 'aspect') { P.setSquare(v === 'square'); P.layout(); }
    if (P.running && key.startsWith('keys.')) P.pushBinding(key.slice(5), String(v));
    if (!P.running || !(key in kSetting)) return;
    let n;
    if (key === 'view') n = kViews.indexOf(v);
    else if (key === 'fps_limit') n = v === 'display' ? kFollowDisplay : Math.min(Number(v), 254);
    else if (typeof v === 'boolean') n = v ? 1 : 0;
    else n = Number(v);
    if (n >= 0) P.pushSetting(kSetting[key], n);
  }

  function setValue(key, v) {
    values[key] = v;
    if (key === 'view') showWatch();
    const d = table.find((e) => e.key === key);
    if (isPageKey(key)) {
      if (pageStore) {
        const kept = {};
        table.forEach((e) => { if (isPageKey(e.key) && values[e.key] !== e.default) kept[e.key] = values[e.key]; });
        try { pageStore.setItem(kPageStore, JSON.stringify(kept)); } catch (err) { /* full: kept for this visit */ }
      }
    } else if (shell.loaded) {
      writeSettings({ [key]: toFile(d, v) });
    } else {
      fileWaiting[key] = toFile(d, v);
    }
    apply(key, v);
  }

  // --- even pixels: whole multiples of the picture's pixels, nearest to its shape ----------
  // room: device pixels; w x h: the picture's pixels; aspect: its shown width / height.
  // Returns the largest {x, y} multiples that fit whose shape is within kShapeSlack of it
  // (the closest shape among equals), else the largest square multiple that fits.
  const kShapeSlack = 0.4;
  function evenScale(roomW, roomH, w, h, aspect) {
    const pixel = aspect * h / w;  // the shown pixel's height / width
    let best = null, bestArea = 0, bestError = Infinity;
    for (let x = 1; x * w <= roomW; ++x) {
      for (let y = 1; y * h <= roomH; ++y) {
        const error = Math.abs(y / x - pixel) / pixel;
        if (error > kShapeSlack) continue;
        if (x * y > bestArea || (x * y === bestArea && error < bestError)) {
          best = { x, y };
          bestArea = x * y;
          bestError = error;
        }
      }
    }
    if (best) return best;
    const n = Math.max(1, Math.min(Math.floor(roomW / w), Math.floor(roomH / h)));
    return { x: n, y: n };
  }

  // --- key bindings: the program applies them (the page's Settings only captures the key) ---
  let capture = null;  // a binding waiting for its key
  window.addEventListener('keydown', (e) => {
    if (capture) {
      e.preventDefault();
      e.stopImmediatePropagation();
      const done = capture;
      capture = null;
      done(e.key === 'Escape' ? null : e.key);
      return;
    }
  }, true);

  // --- Help -----------------------------------------------------------------------------
  function element(tag, text, attrs) {
    const e = document.createElement(tag);
    if (text !== undefined && text !== null) e.textContent = text;
    Object.entries(attrs || {}).forEach(([k, v]) => e.setAttribute(k, v));
    return e;
  }
  function tableOf(caption, heads, rows) {
    const t = element('table');
    t.appendChild(element('caption', caption, { class: 'visually-hidden' }));
    const tr = element('tr');
    heads.forEach((h) => tr.appendChild(element('th', h, { scope: 'col' })));
    t.appendChild(element('thead')).appendChild(tr);
    const tb = t.appendChild(element('tbody'));
    rows.forEach((r) => {
      const row = tb.appendChild(element('tr'));
      r.forEach((c) => row.appendChild(element('td', c)));
    });
    return t;
  }
  // The controls in the player's hands first: a finger's on a touch screen, the controllers'
  // in a headset, else the keys.
  function buildHelp() {
    const box = $('help-body');
    box.textContent = '';
    const P = window.zarn3d;
    const headset = P && P.xr && (P.xr.session || P.xr.supported);
    const parts = {
      keys: () => {
        box.appendChild(element('h3', 'Keys'));
        box.appendChild(tableOf('Keys', ['Where', 'Key', 'Does'], help.keys || []));
      },
      pad: () => {
        box.appendChild(element('h3', 'Gamepad'));
        box.appendChild(tableOf('Gamepad', ['Button', 'Does'], help.pad || []));
      },
      touch: () => {
        box.appendChild(element('h3', 'Touch'));
        (help.touch || []).forEach((t) => box.appendChild(element('p', t)));
      },
      headset: () => {
        if (!headset) return;
        box.appendChild(element('h3', 'Headset controllers'));
        box.appendChild(tableOf('Headset controllers', ['Control', 'Does'], P.xr.controls || []));
      },
    };
    let order = ['keys', 'pad', 'touch', 'headset'];
    if (headset) order = ['headset', 'pad', 'touch', 'keys'];
    else if (body.classList.contains('touch')) order = ['touch', 'pad', 'keys', 'headset'];
    order.forEach((part) => parts[part]());
    box.appendChild(element('h3', 'View modes'));
    box.appendChild(tableOf('View modes', ['View', 'Shows'], help.views || []));
    if (help.without) box.appendChild(element('p', help.without));
  }

  // --- Settings -------------------------------------------------------------------------
  const controls = {};
  function keyName(k) { return k === ' ' ? 'Space' : k.length === 1 ? k.toUpperCase() : k.replace(/^Arrow/, ''); }
  function buildSettings() {
    const form = $('settings-form');
    form.addEventListener('submit', (e) => e.preventDefault());
    let bindingsTitled = false;
    table.forEach((d, i) => {
      const id = `setting-${i}`;
      if (d.kind === 'key' && !bindingsTitled) {
        form.appendChild(element('h3', 'Keys'));
        bindingsTitled = true;
      }
      const label = element('label', d.label, { for: id });
      let control;
      if (d.kind === 'choice') {
        control = element('select', null, { id });
        d.choices.forEach(([v, text]) => control.appendChild(element('option', text, { value: v })));
        control.addEventListener('change', () => setValue(d.key, control.value));
      } else if (d.kind === 'range') {
        control = element('input', null, { id, type: 'range', min: d.choices[0], max: d.choices[1], step: d.choices[2] });
        control.addEventListener('input', () => {
          setValue(d.key, Number(control.value));
          control.setAttribute('aria-valuetext', `${control.value} of ${d.choices[1]}`);
        });
      } else if (d.kind === 'flag') {
        control = element('input', null, { id, type: 'checkbox' });
        control.addEventListener('change', () => setValue(d.key, control.checked));
      } else {
        control = element('button', null, { id, type: 'button', class: 'binding' });
        control.addEventListener('click', () => {
          control.classList.add('waiting');
          control.textContent = 'Press a key (Esc keeps it)';
          capture = (k) => {
            control.classList.remove('waiting');
            if (k !== null) setValue(d.key, k);
            show(d);
          };
        });
      }
      controls[d.key] = control;
      form.appendChild(label);
      form.appendChild(control);
    });
  }
  function show(d) {
    const c = controls[d.key], v = values[d.key];
    if (d.kind === 'flag') c.checked = !!v;
    else if (d.kind === 'key') c.textContent = keyName(String(v));
    else {
      // A value the list does not offer (written by hand in the file) is shown as it is.
      if (d.kind === 'choice' && !d.choices.some(([value]) => value === String(v))) {
        c.appendChild(element('option', String(v), { value: String(v) }));
      }
      c.value = String(v);
    }
    if (d.kind === 'range') c.setAttribute('aria-valuetext', `${v} of ${d.choices[1]}`);
  }
  function showAll() { table.forEach(show); showWatch(); }

  // --- how the player will watch: the cover's four choices, the view setting's values -------
  const watch = [...document.querySelectorAll('#watch input')];
  function showWatch() { watch.forEach((r) => { r.checked = r.value === String(values.view).toLowerCase(); }); }
  watch.forEach((r) => r.addEventListener('change', () => { if (r.checked) setValue('view', r.value); }));

  // A dialog opened in play pauses the game (its keys are the dialog's meanwhile); closing
  // the last one goes on, unless the game was paused before.
  let pausedForDialog = false;
  function togglePause() {
    const P = window.zarn3d;
    P.pushKey(P.codeFor({ key: 'Pause', ctrlKey: false, altKey: false, metaKey: false }), false);
  }
  function openDialog(id) {
    const d = $(id);
    if (id === 'settings') {
      if (shell.loaded) loadProgramSettings();
      showAll();
    }
    const P = window.zarn3d;
    if (P && P.running && !P.paused && !pausedForDialog) {
      pausedForDialog = true;
      togglePause();
    }
    if (id === 'help') buildHelp();
    if (!d.open) d.showModal();
    // Help opens at its top (its only control, Close, is at the bottom).
    if (id === 'help') {
      $('help-title').focus();
      d.scrollTop = 0;
    }
  }
  $('help-button').addEventListener('click', () => openDialog('help'));
  $('settings-button').addEventListener('click', () => openDialog('settings'));
  $('stage-help').addEventListener('click', (e) => { e.currentTarget.blur(); openDialog('help'); });
  $('stage-settings').addEventListener('click', (e) => { e.currentTarget.blur(); openDialog('settings'); });
  document.querySelectorAll('dialog').forEach((d) => d.addEventListener('close', () => {
    capture = null;
    const P = window.zarn3d;
    if (pausedForDialog && !document.querySelector('dialog[open]')) {
      pausedForDialog = false;
      if (P && P.running) togglePause();
    }
    if (!stage.hidden) $('screen').focus({ preventScroll: true });
  }));

  // --- the reader: the game's text screens for screen readers ------------------------------
  let lastRead = '';
  function read() {
    const P = window.zarn3d;
    if (!P || !P.running || P.stats.presents === 0) return;
    const text = P.pageText().split('\n').map((l) => l.trim()).filter((l) => l.length > 0).join('\n');
    const gist = text.replace(/\d+/g, '#');  // a score counting up is not news
    if (gist === lastRead) return;
    lastRead = gist;
    $('reader').textContent = text;
  }
  setInterval(read, kReadEveryMs);

  // --- playing -----------------------------------------------------------------------------
  // A line of the program's as the page shows it: one that echoes a long address is cut in
  // its middle.
  const kShownLine = 300;
  function shownLine(line) {
    if (line.length <= kShownLine) return line;
    const head = Math.ceil(kShownLine * 0.6), tail = kShownLine - head;
    return `${line.slice(0, head)} … (${line.length - kShownLine} characters left out) … ${line.slice(line.length - tail)}`;
  }

  function hasFpsLimit(args) { return args.some((a) => /^--fps-limit(=|$)/.test(a)); }

  // --- the headset chosen in the menu, kept for the visit: Play again starts at the title ----
  // The key that reached the game while its menu showed: a digit, or Space (no choice: Other).
  // A choice the page does not see (a gamepad's A) leaves the menu to ask again.
  const kMenuHeading = 'Select your VR headset';
  const kHeadsets = { '1': 'forte', '2': 'dk1', '3': 'other', ' ': 'other' };
  let headset = '';
  function noteMenuKey(key) {
    const P = window.zarn3d;
    if (headset || !kHeadsets[key] || !P || !P.running || !P.pageText().includes(kMenuHeading)) return;
    headset = kHeadsets[key];
  }
  window.addEventListener('keydown', (e) => { if (gameTakesKeys()) noteMenuKey(e.key); }, true);

  function start() {
    const P = window.zarn3d;
    shell.wantPlay = false;
    message.textContent = '';
    tell('');
    cover.hidden = true;
    stage.hidden = false;
    const args = P.argsFromAddress();
    if (headset && !args.some((a) => /^--headset(=|$)/.test(a))) args.push('--headset', headset);
    P.followsDisplay = () => !hasFpsLimit(args) && values.fps_limit === 'display';
    P.wholePixels = !!values['page.whole_pixels'];
    ++shell.runs;
    P.run(args).then(ended, (err) => ended(-1, err));
    $('screen').setAttribute('tabindex', '-1');
    $('screen').focus({ preventScroll: true });
  }

  function ended(status, err) {
    const P = window.zarn3d;
    pausedForDialog = false;
    stage.hidden = true;
    cover.hidden = false;
    playButton.textContent = 'Play again';
    // The program's own lines (zarn3d: ...), not the usage text that may follow them.
    const reasons = P.errors.filter((l) => /^zarn3d: /.test(l)).map(shownLine);
    if (err) {
      message.textContent = 'The game stopped on an error: ' + (err && err.message || err);
    } else if (status !== 0 && status !== undefined) {
      const said = reasons.length ? reasons.join('\n') : `It ended with status ${status}.`;
      message.textContent = (P.stats.presents === 0 ? 'The game could not start. ' : '') + said +
        (P.argsFromAddress().length ? '\nThe options come from the address (?args=).' : '');
    } else {
      tell('The game has ended.');
    }
    playButton.focus();
  }

  // Play from elsewhere (the headset's "Enter VR" on the cover): as the button, when it shows.
  shell.play = () => { if (!cover.hidden && !playButton.disabled) playButton.click(); };

  // A gamepad's A (or Start) on the cover presses Play; polled only while a pad is connected
  // and the cover shows.
  const kPadA = 0, kPadStart = 9;
  let padHeld = true;  // a button already down when polling starts is not a press
  function pollCoverPad() {
    const pads = navigator.getGamepads ? navigator.getGamepads() : [];
    let down = false, any = false;
    for (const pad of pads) {
      if (!pad) continue;
      any = true;
      if ((pad.buttons[kPadA] && pad.buttons[kPadA].pressed) || (pad.buttons[kPadStart] && pad.buttons[kPadStart].pressed)) down = true;
    }
    if (down && !padHeld && !cover.hidden && !document.querySelector('dialog[open]')) shell.play();
    padHeld = down;
    if (any) requestAnimationFrame(pollCoverPad);
    else padPolling = false;
  }
  let padPolling = false;
  window.addEventListener('gamepadconnected', () => {
    if (padPolling) return;
    padPolling = true;
    padHeld = true;
    requestAnimationFrame(pollCoverPad);
  });

  playButton.addEventListener('click', () => {
    const P = window.zarn3d;
    if (P) P.startSound('click');
    if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(() => {});
    if (shell.loaded) start();
    else { shell.wantPlay = true; tell('Starting as soon as the game has loaded…'); }
  });

  // F12 while the game shows: the picture shown, as a PNG download.
  let shots = 0;
  window.addEventListener('keydown', (e) => {
    if (e.key !== 'F12' || !gameTakesKeys()) return;
    e.preventDefault();
    $('screen').toBlob((blob) => {
      if (!blob) return;
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = `zarn3d-${String(++shots).padStart(4, '0')}.png`;
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), kKeepShotUrlMs);
    }, 'image/png');
  });

  // Keys belong to the game only while it runs and no dialog is open.
  function gameTakesKeys() { return !stage.hidden && !document.querySelector('dialog[open]') && !capture; }

  // --- loading ------------------------------------------------------------------------------
  // A wasm module of one function using a SIMD instruction: what the program needs.
  const kSimdProbe = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10,
                                     10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11]);
  function missing() {
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
      return 'This browser cannot run WebAssembly, which the game is made of. A current Chromium, Firefox or Safari can.';
    }
    if (!WebAssembly.validate(kSimdProbe)) {
      return 'This browser\'s WebAssembly lacks SIMD (fixed-width vector instructions), which the game uses. A current Chromium, Firefox or Safari has it.';
    }
    const c = document.createElement('canvas');
    if (!c.getContext || !c.getContext('2d')) {
      return 'This browser gives the page no 2D canvas to draw the game on (it may be turned off in its settings).';
    }
    return '';
  }

  function load() {
    const program = body.dataset.program, wasm = body.dataset.wasm;
    const wasmBytes = Number(body.dataset.wasmBytes) || 0;
    window.Module = {
      locateFile: (name) => (name === 'zarn3d.wasm' ? wasm : name),
      // The wasm fetched here, so its progress shows.
      instantiateWasm: (imports, done) => {
        fetch(wasm).then((response) => {
          if (!response.ok) throw new Error(`${wasm}: ${response.status}`);
          const total = wasmBytes || Number(response.headers.get('Content-Length')) || 0;
          if (!response.body || !total) return response.arrayBuffer();
          const reader = response.body.getReader();
          const parts = [];
          let got = 0;
          const next = () => reader.read().then(({ done: end, value }) => {
            if (end) return new Blob(parts).arrayBuffer();
            parts.push(value);
            got += value.length;
            progress.value = Math.min(99, Math.round(100 * got / total));
            return next();
          });
          return next();
        }).then((bytes) => WebAssembly.instantiate(bytes, imports))
          .then((r) => done(r.instance, r.module))
          .catch((err) => fail('The game could not be loaded: ' + (err && err.message || err) + '. Reload the page to try again.'));
        return {};
      },
      onRuntimeInitialized: () => {
        const P = window.zarn3d;
        P.takesKeys = gameTakesKeys;
        // Taps and typed text reach the game through pushKey (a character below 0x80).
        const pushKey = P.pushKey;
        P.pushKey = (code, repeat) => {
          if (code < 0x80) noteMenuKey(String.fromCharCode(code));
          pushKey(code, repeat);
        };
        P.evenScale = evenScale;
        P.onEnd = () => {};
        shell.loaded = true;
        progress.value = 100;
        loading.classList.add('done');
        // In words: the browser's own error text (a script's) means nothing to a player.
        if (P.storageError) {
          tellLasting('This browser does not let the page keep files (its site data may be blocked for this page): scores and settings will not be kept after this visit.');
        } else if (!pageStore) {
          tellLasting('This browser does not let the page keep its own settings: key bindings and whole-pixel scaling will not be kept after this visit.');
        }
        loadProgramSettings();
        showWatch();
        table.forEach((d) => apply(d.key, values[d.key]));
        if (shell.wantPlay) start();
      },
      onAbort: (what) => fail('The game stopped: ' + what + '. Reload the page to play again.'),
    };
    const script = document.createElement('script');
    script.src = program;
    script.onerror = () => fail('The game\'s script could not be loaded. Reload the page to try again.');
    document.body.appendChild(script);
  }

  buildHelp();
  buildSettings();
  body.dataset.filter = values.filter;
  const lack = missing();
  if (lack) fail(lack);
  else load();

  if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol)) {
    window.addEventListener('load', () => navigator.serviceWorker.register('sw.js').catch(() => {}));
  }
})();
