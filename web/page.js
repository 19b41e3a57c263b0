// The page side of the browser host (placed before the program's own script): options
// from the address, the canvas and its layout, keys, full screen, Web Audio, the storage
// the files live in, and a timeline of what happened when, for tests and measurements.
// The C++ side (src/platform/host_web.cpp) calls into zarn3dPage; nothing here reaches
// outside the page.

var zarn3dPage = (function () {
  'use strict';
  const kSampleRate = 48000;
  const kChunkFrames = 1024;      // frames per queued buffer
  const kQueueSeconds = 0.08;     // sound kept queued ahead of the playing position
  const kRingBuffers = 12;        // more than the queue ever holds, so none is reused while it plays
  const kStorage = '/zarn3d';     // the IndexedDB-backed folder: home, settings, data

  const P = {
    timeline: [],   // {t: ms since navigation, what, ...}
    keys: [],       // key codes waiting for the program
    stats: { presents: 0, busyReads: 0, chunks: 0, syncs: 0, elapsed: 0, peak: 0 },
    hiddenTotal: 0, // ms the page spent hidden
    hiddenSince: document.hidden ? performance.now() : -1,
    audio: null,    // {ctx, ring, next, at}
    ended: false,
  };

  function mark(what, extra) {
    P.timeline.push(Object.assign({ t: performance.now(), what: what }, extra || {}));
  }
  P.mark = mark;

  // --- options: ?args=--seed%207%20--mute ------------------------------------------
  function argsFromAddress() {
    const text = new URLSearchParams(window.location.search).get('args') || '';
    return text.split(/\s+/).filter(function (s) { return s.length > 0; });
  }

  // --- the picture -----------------------------------------------------------------
  let canvas = null, context = null, image = null, aspect = 4 / 3;

  // The canvas fills its frame's room (#view, what the controls and the line leave) at
  // the picture's shape.
  function layout() {
    if (!canvas) return;
    const view = document.getElementById('view');
    const w = view.clientWidth, h = view.clientHeight;
    let cw = w, ch = Math.round(w / aspect);
    if (ch > h) { ch = h; cw = Math.round(h * aspect); }
    canvas.style.width = Math.max(cw, 1) + 'px';
    canvas.style.height = Math.max(ch, 1) + 'px';
  }
  P.layout = layout;

  // The picture as other views of it (web/xr.js) read it: the canvas, its shape as the
  // page shows it, whether it holds both eyes' halves (it is as wide as the page), whether
  // the filter setting asks for smooth scaling, and a count that moves on at every redraw.
  P.picture = { source: null, aspect: 4 / 3, halves: true, smooth: false, version: 0 };
  let square = false, pageWidth = 0;
  P.start = function (squarePixels, smoothFilter, wholeWidth) {
    canvas = document.getElementById('screen');
    context = canvas.getContext('2d', { alpha: false });
    square = squarePixels;
    pageWidth = wholeWidth;
    P.picture.source = canvas;
    P.picture.smooth = smoothFilter;
    window.addEventListener('resize', layout);
    document.addEventListener('fullscreenchange', layout);
    if (window.ResizeObserver) new ResizeObserver(layout).observe(document.getElementById('view'));
    layout();
  };

  // A picture of width x height canvas pixels (the view mode sets the width); classic
  // shows every picture at 4:3, square keeps its pixels square.
  P.present = function (rgba, width, height) {
    if (!image || image.width !== width || image.height !== height) {
      canvas.width = width;
      canvas.height = height;
      image = context.createImageData(width, height);
      aspect = square ? width / height : 4 / 3;
      P.picture.aspect = aspect;
      P.picture.halves = width === pageWidth;
      layout();
    }
    image.data.set(rgba);
    context.putImageData(image, 0, 0);
    P.picture.version++;
    if (P.stats.presents++ === 0) mark('first-frame');
  };

  // Full screen asks for landscape too, where the browser lets a page lock it.
  function toggleFullscreen() {
    const stage = document.getElementById('stage');
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(function () {});
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().then(function () {
        const o = window.screen && window.screen.orientation;
        if (o && o.lock) return o.lock('landscape');
      }).catch(function () {});
    }
  }
  P.toggleFullscreen = toggleFullscreen;
  document.getElementById('full').addEventListener('click', function (e) {
    toggleFullscreen();
    e.currentTarget.blur();  // keys go to the game, not to the button
  });

  // --- the clock: stops while the page is hidden ------------------------------------
  P.now = function () {
    const t = P.hiddenSince >= 0 ? P.hiddenSince : performance.now();
    return (t - P.hiddenTotal) / 1000;
  };

  // While a headset shows the game (web/xr.js) the page counts as shown, whatever the
  // browser does with its tab meanwhile.
  P.immersive = false;
  function hidden() { return document.hidden && !P.immersive; }

  let resumeOnShow = null;
  function visibility() {
    const isHidden = hidden();
    if (isHidden === (P.hiddenSince >= 0)) return;  // counted so already
    if (isHidden) {
      P.hiddenSince = performance.now();
      mark('hidden');
      P.sync();  // the tab may be closed while it is in the background
    } else {
      P.hiddenTotal += performance.now() - P.hiddenSince;
      P.hiddenSince = -1;
      mark('shown');
      if (resumeOnShow) { const go = resumeOnShow; resumeOnShow = null; go(); }
    }
  }
  document.addEventListener('visibilitychange', visibility);
  P.setImmersive = function (on) {
    P.immersive = on;
    visibility();
  };
  window.addEventListener('pagehide', function () { P.sync(); });

  // The program's turn ends here; it goes on after the browser's (events, painting).
  // idleMs 0: at once; hidden: when the page is shown again.
  const channel = new MessageChannel();
  let wake = null;
  channel.port1.onmessage = function () { const go = wake; wake = null; if (go) go(); };
  P.yield = function (idleMs) {
    return new Promise(function (resolve) {
      const go = function () {
        if (hidden()) { resumeOnShow = resolve; return; }
        resolve();
      };
      if (idleMs > 0) {
        setTimeout(go, idleMs);
      } else {
        wake = go;
        channel.port2.postMessage(0);
      }
    });
  };

  // --- keys --------------------------------------------------------------------------
  // Codes for the program: 1..255 a character, 0x100 + scan code an extended key,
  // 0x1000 the mute switch, 0x1001 the pause switch, 0x1002 the view mode's; kRepeat marks
  // a key that repeats because it is held.
  const kExtended = 0x100, kMute = 0x1000, kPause = 0x1001, kView = 0x1002, kRepeat = 0x4000;
  const kNamed = {
    ArrowUp: kExtended + 72, ArrowDown: kExtended + 80, ArrowLeft: kExtended + 75, ArrowRight: kExtended + 77,
    Home: kExtended + 71, End: kExtended + 79, PageUp: kExtended + 73, PageDown: kExtended + 81,
    Insert: kExtended + 82, Delete: kExtended + 83,
    F1: kExtended + 59, F2: kExtended + 60, F3: kExtended + 61, F4: kExtended + 62, F5: kExtended + 63,
    F6: kExtended + 64, F7: kExtended + 65, F8: kExtended + 66, F9: kExtended + 67, F10: kExtended + 68,
    Escape: 27, Enter: 13, Backspace: 8, Tab: 9,
  };
  // The key a tap on the picture is.
  P.codes = { space: 32 };

  function codeFor(e) {
    if (e.ctrlKey && !e.altKey && (e.key === 'm' || e.key === 'M')) return kMute;
    // Ctrl+V cycles the view mode (Ctrl+V is no game key: paste has nothing to paste into).
    if (e.ctrlKey && !e.altKey && (e.key === 'v' || e.key === 'V')) return kView;
    // Pause, or Ctrl+P for keyboards without a Pause key.
    if (e.key === 'Pause' || (e.ctrlKey && !e.altKey && (e.key === 'p' || e.key === 'P'))) return kPause;
    if (e.ctrlKey || e.metaKey || e.altKey) return 0;
    if (Object.prototype.hasOwnProperty.call(kNamed, e.key)) return kNamed[e.key];
    if (e.key.length === 1) {
      const c = e.key.charCodeAt(0);
      if (c >= 32 && c < 127) return c;
    }
    return 0;
  }

  // Every key the program gets from the page comes through here, typed or tapped; a held
  // key's repeats are marked, so the host takes them in play only.
  P.pushKey = function (code, repeat) {
    if ((code === kMute || code === kPause || code === kView) && repeat) return;
    P.keys.push(repeat ? code | kRepeat : code);
  };

  window.addEventListener('keydown', function (e) {
    startSound('key');
    if (e.altKey && e.key === 'Enter') {
      e.preventDefault();
      if (!e.repeat) toggleFullscreen();
      return;
    }
    const code = codeFor(e);
    if (code === 0) return;  // the browser keeps its own keys (F11, F12, shortcuts)
    e.preventDefault();      // arrows and Space scroll, Backspace goes back, Tab moves the focus
    P.pushKey(code, e.repeat);
  });
  // A touch lets the page make sound only when it ends.
  window.addEventListener('mousedown', function () { startSound('click'); });
  window.addEventListener('touchstart', function () { startSound('touch'); });
  window.addEventListener('touchend', function () { startSound('touch'); });
  window.addEventListener('pointerup', function () { startSound('touch'); });

  // --- pads ---------------------------------------------------------------------------
  // The page's controls and the browser's gamepads, as one pad in the Gamepad API's
  // standard layout (bit i: its button i; 0 A, 8 Back, 9 Start, 12..15 the d-pad). The host
  // maps it as the window maps its pads (src/platform/gamepad.hpp).
  const kStandardButtons = 17;
  // Controls on the page: held now, and pressed since the host last read them.
  P.pad = { held: 0, pressed: 0 };
  P.holdPad = function (bit, down) {
    if (down) {
      P.pad.held |= bit;
      P.pad.pressed |= bit;
    } else {
      P.pad.held &= ~bit;
    }
  };
  P.tapPad = function (bit) { P.pad.pressed |= bit; };

  // What the host reads: the page's controls merged with every standard gamepad (asked
  // for only once the browser has told of one).
  const padRead = { held: 0, pressed: 0, x: 0, y: 0 };
  let gamepads = false;
  // More pads (the headset's controllers, web/xr.js): each read(padRead) adds its buttons
  // and its stick where it leans further.
  const padSources = [];
  P.addPadSource = function (read) { padSources.push(read); };
  window.addEventListener('gamepadconnected', function () { gamepads = true; });
  P.readPad = function () {
    padRead.held = P.pad.held;
    padRead.pressed = P.pad.pressed;
    padRead.x = 0;
    padRead.y = 0;
    P.pad.pressed = 0;
    const pads = gamepads && navigator.getGamepads ? navigator.getGamepads() : [];
    for (let i = 0; i < pads.length; ++i) {
      const pad = pads[i];
      if (!pad || !pad.connected || pad.mapping !== 'standard') continue;
      for (let b = 0; b < pad.buttons.length && b < kStandardButtons; ++b) {
        if (pad.buttons[b].pressed) padRead.held |= 1 << b;
      }
      const x = pad.axes[0] || 0, y = pad.axes[1] || 0;
      if (Math.abs(x) > Math.abs(padRead.x)) padRead.x = x;
      if (Math.abs(y) > Math.abs(padRead.y)) padRead.y = y;
    }
    for (let i = 0; i < padSources.length; ++i) padSources[i](padRead);
    return padRead;
  };

  // The host's pause, for the page and its tests.
  P.paused = false;
  let pauseAsked = false;
  P.setPaused = function (on) {
    P.paused = on;
    pauseAsked = false;
    mark('paused', { on: on });
  };
  // Pauses the game unless it is paused (or asked to be) already; the pause switch
  // toggles, so it is sent once until the host reports.
  P.pauseGame = function () {
    if (P.paused || pauseAsked) return;
    pauseAsked = true;
    P.pushKey(kPause, false);
  };

  P.nextKey = function () { return P.keys.length > 0 ? P.keys.shift() : -1; };

  // --- sound -------------------------------------------------------------------------
  // Browsers let a page make sound only after a key, a click or a tap; until one lets
  // it, every gesture asks again.
  function startSound(cause) {
    if (P.audio) {
      if (P.audio.ctx.state === 'suspended' && !P.ended) P.audio.ctx.resume().catch(function () {});
      return;
    }
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    mark('gesture', { cause: cause });
    let ctx;
    try {
      ctx = new Context({ sampleRate: kSampleRate, latencyHint: 'interactive' });
    } catch (err) {
      return;
    }
    const ring = [];
    for (let i = 0; i < kRingBuffers; ++i) ring.push(ctx.createBuffer(1, kChunkFrames, kSampleRate));
    P.audio = { ctx: ctx, ring: ring, at: 0, next: 0 };
    mark('audio', { state: ctx.state });
    ctx.onstatechange = function () {
      mark('audio', { state: ctx.state });
      if (ctx.state === 'running') hideLine();
    };
    if (ctx.state === 'running') hideLine();
    ctx.resume().catch(function () {});
  }

  function hideLine() {
    const line = document.getElementById('line');
    if (line && !P.ended) line.style.display = 'none';
    layout();
  }

  // Buffers to queue now to keep the queue full; -1 while there is no running sound.
  P.audioRoom = function () {
    const a = P.audio;
    if (!a || a.ctx.state !== 'running') return -1;
    const now = a.ctx.currentTime;
    if (a.next < now) a.next = now + 0.005;  // ran dry (a pause, a slow stretch): start anew
    const lead = a.next - now;
    if (lead >= kQueueSeconds) return 0;
    return Math.ceil((kQueueSeconds - lead) * kSampleRate / kChunkFrames);
  };

  P.audioQueue = function (samples) {
    const a = P.audio;
    const buffer = a.ring[a.at];
    a.at = (a.at + 1) % a.ring.length;
    buffer.copyToChannel(samples, 0);
    let peak = P.stats.peak;
    for (let i = 0; i < samples.length; ++i) peak = Math.max(peak, Math.abs(samples[i]));
    P.stats.peak = peak;  // the loudest sample queued since the last reset
    const source = a.ctx.createBufferSource();
    source.buffer = buffer;
    source.connect(a.ctx.destination);
    source.start(a.next);
    a.next += kChunkFrames / kSampleRate;
    if (P.stats.chunks++ === 0) mark('sound-queued');
  };

  // --- storage: files survive visits and browser restarts ------------------------------
  let syncing = false, syncAgain = false;
  P.sync = function () {
    if (typeof FS === 'undefined' || !P.storageReady) return;
    if (syncing) { syncAgain = true; return; }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      P.stats.syncs++;
      mark('synced', { ok: !err });
      if (syncAgain) { syncAgain = false; P.sync(); }
    });
  };

  function mountStorage() {
    FS.mkdir(kStorage);
    FS.mount(IDBFS, {}, kStorage);
    addRunDependency('zarn3d-storage');
    FS.syncfs(true, function (err) {
      if (err) console.error('zarn3d: the saved files could not be read: ' + err);
      ['home', 'config', 'data'].forEach(function (d) {
        const path = kStorage + '/' + d;
        if (!FS.analyzePath(path).exists) FS.mkdir(path);
      });
      ENV.HOME = kStorage + '/home';
      ENV.XDG_CONFIG_HOME = kStorage + '/config';
      ENV.XDG_DATA_HOME = kStorage + '/data';
      FS.chdir(kStorage + '/home');
      // A save is complete when a finished copy is renamed over its file (or, where that
      // cannot be done, when the file rewritten in place is closed): that is the moment to
      // make it durable.
      const inStorage = function (path) { return String(path).indexOf(kStorage + '/') === 0; };
      const rename = FS.rename;
      FS.rename = function (from, to) {
        rename(from, to);
        if (inStorage(to)) P.sync();
      };
      const close = FS.close;
      FS.close = function (stream) {
        const written = (stream.flags & 3) !== 0 && inStorage(stream.path);  // O_WRONLY or O_RDWR
        close(stream);
        if (written) P.sync();
      };
      P.storageReady = true;
      mark('storage-ready');
      removeRunDependency('zarn3d-storage');
    });
  }

  // The text of the page shown, as a screen reader would read it (rows of 80).
  P.pageText = function () { return UTF8ToString(_zarn3d_page_text()); };

  // The program's file system, for tests and the browser's console.
  P.fileSystem = function () { return FS; };

  P.end = function () {
    P.ended = true;
    mark('ended');
    const line = document.getElementById('line');
    if (line) {
      line.textContent = 'The game has ended. Reload the page to play again.';
      line.style.display = '';
    }
    layout();
    P.sync();
  };

  Module['arguments'] = argsFromAddress();
  Module['preRun'] = [mountStorage];
  Module['print'] = function (text) { console.log(text); };
  Module['printErr'] = function (text) { console.error(text); };
  window.zarn3d = P;
  return P;
})();
