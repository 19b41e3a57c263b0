// The page side of the browser host (placed before the program's own script): options
// from the address, the canvas and its layout, keys, full screen, Web Audio, the storage
// the files live in, and a timeline of what happened when, for tests and measurements.
// The C++ side (src/ports/web/host_web.cpp) calls into zarn3dPage; nothing here reaches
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
  // the picture's shape; with P.wholePixels, at whole multiples of its pixels on the
  // display (P.evenScale), letterboxed.
  P.wholePixels = false;
  function layout() {
    if (!canvas) return;
    const view = document.getElementById('view');
    const w = view.clientWidth, h = view.clientHeight;
    if (P.wholePixels && P.evenScale) {
      const dpr = window.devicePixelRatio || 1;
      const s = P.evenScale(w * dpr, h * dpr, canvas.width, canvas.height, aspect);
      canvas.style.width = (s.x * canvas.width / dpr) + 'px';
      canvas.style.height = (s.y * canvas.height / dpr) + 'px';
      return;
    }
    let cw = w, ch = Math.round(w / aspect);
    if (ch > h) { ch = h; cw = Math.round(h * aspect); }
    canvas.style.width = Math.max(cw, 1) + 'px';
    canvas.style.height = Math.max(ch, 1) + 'px';
  }
  P.layout = layout;

  // The picture as other views of it (web/xr.js) read it: the canvas, its shape as the
  // page shows it, whether it holds both eyes' halves side by side (its view mode says), whether
  // the filter setting asks for smooth scaling, and a count that moves on at every redraw.
  P.picture = { source: null, aspect: 4 / 3, halves: true, smooth: false, version: 0 };
  let square = false;
  // The aspect setting changed on the page: the next picture takes the new shape.
  P.setSquare = function (on) {
    square = on;
    image = null;
  };
  P.start = function (squarePixels, smoothFilter) {
    canvas = document.getElementById('screen');
    context = canvas.getContext('2d', { alpha: false });
    square = squarePixels;
    P.picture.source = canvas;
    P.picture.smooth = smoothFilter;
    window.addEventListener('resize', layout);
    document.addEventListener('fullscreenchange', layout);
    if (window.ResizeObserver) new ResizeObserver(layout).observe(document.getElementById('view'));
    layout();
  };

  // A picture of width x height canvas pixels (the view mode sets the width, and whether it
  // holds two halves) at byte `at` of the wasm memory, of which only the rectangles in `rects`
  // (x, y, width, height each) changed; classic shows every picture at 4:3, square keeps its
  // pixels square. The image is the wasm memory itself, made again only when the picture's
  // shape or the memory changes.
  P.present = function (memory, at, width, height, rects, halves) {
    P.picture.halves = halves;
    // A canvas given its shape again starts blank: the whole picture goes out then.
    const reset = !image || image.width !== width || image.height !== height;
    if (reset) {
      canvas.width = width;
      canvas.height = height;
      image = null;
      aspect = square ? width / height : 4 / 3;
      P.picture.aspect = aspect;
      layout();
    }
    if (!image || image.data.buffer !== memory || image.data.byteOffset !== at) {
      image = new ImageData(new Uint8ClampedArray(memory, at, width * height * 4), width, height);
    }
    if (reset) {
      context.putImageData(image, 0, 0);
    } else {
      for (let i = 0; i + 3 < rects.length; i += 4) context.putImageData(image, 0, 0, rects[i], rects[i + 1], rects[i + 2], rects[i + 3]);
    }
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
  P.isFullscreen = function () { return !!document.fullscreenElement; };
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

  function visibility() {
    const isHidden = hidden();
    if (isHidden === (P.hiddenSince >= 0)) return;  // counted so already
    if (isHidden) {
      P.hiddenSince = performance.now();
      mark('hidden');
      if (P.running) pushPageEvent(kHidden);  // the host pauses when asked to
      P.sync();  // the tab may be closed while it is in the background
    } else {
      P.hiddenTotal += performance.now() - P.hiddenSince;
      P.hiddenSince = -1;
      mark('shown');
      schedule(0);
    }
  }
  document.addEventListener('visibilitychange', visibility);
  P.setImmersive = function (on) {
    P.immersive = on;
    visibility();
    if (!on && xrWants) {  // the page's own frames step the game again
      xrWants = false;
      schedule(0);
    }
  };
  window.addEventListener('pagehide', function () { P.sync(); });

  // --- the loop: the program steps the game at each animation frame, or later when it
  // has nothing to do before then; a hidden page stops until it is shown again. In a
  // headset the session's frames step it (web/xr.js calls xrFrame), as the browser may hold
  // the page's own frames back meanwhile.
  let looping = false, frameRequest = 0, timer = 0, xrWants = false;
  const kXrFallbackMs = 50;
  const kLongestRest = 1;  // seconds a resting program sleeps at most
  function frame() {
    if (timer) clearTimeout(timer);
    if (frameRequest) cancelAnimationFrame(frameRequest);
    frameRequest = 0;
    timer = 0;
    xrWants = false;
    if (!looping || hidden()) return;
    const again = _zarn3d_frame();
    if (again < 0) { looping = false; return; }
    schedule(again);
  }
  function schedule(seconds) {
    if (!looping || frameRequest || timer || hidden()) return;
    // The browser's gamepads send no events: while one is there, they are read every frame.
    if (gamepads) seconds = Math.min(seconds, 0);
    if (seconds > 1 / 60) {
      timer = setTimeout(frame, Math.min(seconds, kLongestRest) * 1000);  // keys wake it sooner
    } else if (P.immersive) {
      // The session's next frame, or a little later where the session holds its frames back
      // (its system menu over the game).
      xrWants = true;
      timer = setTimeout(frame, kXrFallbackMs);
    } else {
      frameRequest = requestAnimationFrame(frame);
    }
  }
  P.xrFrame = function () { if (xrWants) frame(); };
  // An event wakes a resting program at once.
  function wake() {
    if (!timer) return;
    clearTimeout(timer);
    timer = 0;
    schedule(0);
  }
  P.startLoop = function () {
    looping = true;
    schedule(0);
  };

  // --- keys --------------------------------------------------------------------------
  // Each key goes to the program as the host core's code (zarn3dKeyCodes, generated from
  // the C++ list) with its modifiers, a held key's repeat mark and the character it types;
  // the host core decides what it does. The browser keeps F11, F12 and its shortcuts.
  const K = zarn3dKeyCodes;
  // Bits 0..8 the key, 9..11 its modifiers, 12 a repeat, 13..19 the character it types.
  const kModShift = 9, kRepeat = 1 << 12, kTypedShift = 13;
  // The page's own events, beside keys: the page hidden, a setting changed in Settings
  // (bits 0..7 its value, 8..15 which setting).
  const kPageEvent = 1 << 24, kHidden = kPageEvent, kSetting = kPageEvent | (1 << 16);
  const kBrowserKeys = ['F11', 'F12'];

  function lowerCase(c) { return c >= 65 && c <= 90 ? c + 32 : c; }

  function codeFor(e) {
    if (kBrowserKeys.indexOf(e.key) >= 0) return 0;
    const mods = (e.ctrlKey ? K.mod.ctrl : 0) | (e.altKey ? K.mod.alt : 0) | (e.metaKey ? K.mod.meta : 0);
    let key = 0, typed = 0;
    if (Object.prototype.hasOwnProperty.call(K.named, e.key)) {
      key = K.named[e.key];
    } else if (e.key.length === 1) {
      const c = e.key.charCodeAt(0);
      if (c >= 32 && c < 127) { key = lowerCase(c); typed = c; }
    }
    if (key === 0) return 0;
    if (mods !== 0) {
      const chord = mods & (K.mod.ctrl | K.mod.alt);
      if ((mods & K.mod.meta) || !K.chords.some(function (c) { return c[0] === key && c[1] === chord; })) return 0;
      typed = 0;
    }
    return key | (mods << kModShift) | (typed << kTypedShift);
  }

  function pushPageEvent(event) {
    P.keys.push(event);
    wake();
  }
  P.pushSetting = function (setting, value) { pushPageEvent(kSetting | ((setting & 0xFF) << 8) | (value & 0xFF)); };
  // A key bound in Settings: the action by its settings name ("fire"), the key as the browser
  // names it; the host core binds it as the window's bindings do.
  const kBind = kPageEvent | (2 << 16);
  P.pushBinding = function (action, browserKey) {
    const index = K.actions.indexOf(action);
    const code = codeFor({ key: browserKey, ctrlKey: false, altKey: false, metaKey: false }) & 0x1FF;
    if (index >= 0 && code) pushPageEvent(kBind | (index << 9) | code);
  };
  // The settings file's text with key set to value (null: its lines dropped), by the
  // program's own editor: every other line, comments and earlier lines of the key kept.
  // Strings in the program's memory for the length of call(...pointers).
  const withStrings = function (strings, call) {
    const at = strings.map(function (s) {
      const size = lengthBytesUTF8(s) + 1;
      const p = _malloc(size);
      stringToUTF8(s, p, size);
      return p;
    });
    try {
      return call.apply(null, at);
    } finally {
      at.forEach(function (p) { _free(p); });
    }
  };
  P.editSettings = function (text, key, value) {
    return withStrings([text, key].concat(value === null ? [] : [String(value)]), function (t, k, v) {
      return UTF8ToString(_zarn3d_settings_edit(t, k, value === null ? 0 : v));
    });
  };
  // The value the settings file's text gives key (on its last line setting it), or null: the
  // program's own reader.
  P.settingValue = function (text, key) {
    return withStrings([text, key], function (t, k) {
      const value = _zarn3d_settings_value(t, k);
      return value === 0 ? null : UTF8ToString(value);
    });
  };
  // The settings file's name of a key the browser names, and back (key scripts' names).
  P.keyFileName = function (browserKey) {
    if (browserKey === ' ') return 'space';
    if (browserKey === ',') return 'comma';
    if (browserKey === '#') return 'hash';
    if (Object.prototype.hasOwnProperty.call(K.named, browserKey)) return K.names[K.named[browserKey]];
    return browserKey.length === 1 ? browserKey.toLowerCase() : '';
  };
  P.keyFromFileName = function (name) {
    const first = String(name).split(',')[0].trim().toLowerCase();
    if (first === 'space') return ' ';
    if (first === 'comma') return ',';
    if (first === 'hash') return '#';
    for (const code in K.names) {
      if (K.names[code] === first) {
        for (const key in K.named) if (String(K.named[key]) === code) return key;
      }
    }
    return first.length === 1 ? first : '';
  };

  // The key a tap on the picture is.
  P.codes = { space: 32 };

  // Every key the program gets from the page comes through here, typed or tapped; a held
  // key's repeats are marked, so the host takes them in play only.
  // A code below 0x80 is a character typed or tapped, as the keyboard would type it; others
  // are codeFor's.
  P.pushKey = function (code, repeat) {
    const event = code < 0x80 ? lowerCase(code) | (code << kTypedShift) : code;
    P.keys.push(repeat ? event | kRepeat : event);
    wake();
  };

  P.codeFor = codeFor;
  // The page's shell decides when keys are the game's (not while a dialog or the cover shows).
  P.takesKeys = function () { return true; };
  window.addEventListener('keydown', function (e) {
    if (!P.takesKeys(e)) return;
    startSound('key');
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
  // maps it as the window maps its pads (src/host/gamepad.hpp).
  const kStandardButtons = 17;
  // Controls on the page: held now, and pressed since the host last read them.
  P.pad = { held: 0, pressed: 0 };
  P.holdPad = function (bit, down) {
    wake();
    if (down) {
      P.pad.held |= bit;
      P.pad.pressed |= bit;
    } else {
      P.pad.held &= ~bit;
    }
  };
  P.tapPad = function (bit) {
    P.pad.pressed |= bit;
    wake();
  };

  // What the host reads: the page's controls merged with every standard gamepad (asked
  // for only once the browser has told of one).
  const padRead = { held: 0, pressed: 0, x: 0, y: 0 };
  let gamepads = false;
  // More pads (the headset's controllers, web/xr.js): each read(padRead) adds its buttons
  // and its stick where it leans further.
  const padSources = [];
  P.addPadSource = function (read) { padSources.push(read); };
  window.addEventListener('gamepadconnected', function () {
    gamepads = true;
    wake();
  });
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
    P.pushKey(K.named.Pause, false);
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

  P.startSound = startSound;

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
  // Whether a write is still on its way to the storage (one running, or one asked for).
  P.syncPending = function () { return syncing || syncAgain; };

  // Storage that cannot be used (blocked, private mode, no IndexedDB) leaves the files in
  // memory for this visit: P.storageError says why, and nothing is ever synced back over
  // what the storage may still hold.
  P.storageError = '';
  function mountStorage() {
    FS.mkdir(kStorage);
    let mounted = true;
    try {
      if (typeof indexedDB === 'undefined' || !indexedDB) throw new Error('IndexedDB is missing');
      FS.mount(IDBFS, {}, kStorage);
    } catch (err) {
      mounted = false;
      P.storageError = String(err && err.message || err);
    }
    addRunDependency('zarn3d-storage');
    const populate = mounted ? function (done) { FS.syncfs(true, done); } : function (done) { done(null); };
    populate(function (err) {
      if (err) P.storageError = String(err && err.message || err);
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
      P.storageReady = !P.storageError;
      mark('storage-ready', { ok: P.storageReady });
      removeRunDependency('zarn3d-storage');
    });
  }

  // The text of the page shown, as a screen reader would read it (rows of 80).
  P.pageText = function () { return UTF8ToString(_zarn3d_page_text()); };

  // The program's file system, for tests and the browser's console.
  P.fileSystem = function () { return FS; };

  // The host's pace: the display's unless the address or the settings ask for a limit.
  P.followsDisplay = function () { return true; };

  // The program's host is gone: the loop stops and the shell offers to play again.
  P.onEnd = function () {};
  P.end = function () {
    looping = false;
    mark('ended');
    image = null;
    P.sync();
    P.onEnd();
  };

  // Starts the program with args; resolves with its exit status when it has ended. Its main
  // returns at once (kStillRunning) while its host goes on from the page's animation frames,
  // and the end is told through finished().
  const kStillRunning = -1;
  let finish = null;
  function settle(status) {
    P.ended = true;
    P.running = false;
    const f = finish;
    finish = null;
    if (f) f(status);
  }
  P.finished = settle;
  P.running = false;
  P.run = function (args) {
    P.ended = false;
    P.running = true;
    P.keys.length = 0;
    P.errors.length = 0;
    P.stats.presents = 0;
    const argv = [thisProgram].concat(args).map(function (a) {
      const size = lengthBytesUTF8(a) + 1;
      const at = _malloc(size);
      stringToUTF8(a, at, size);
      return at;
    });
    const list = _malloc(4 * (argv.length + 1));
    argv.forEach(function (at, i) { HEAP32[(list >> 2) + i] = at; });
    HEAP32[(list >> 2) + argv.length] = 0;
    const release = function () { argv.forEach(function (at) { _free(at); }); _free(list); };
    const done = new Promise(function (resolve) { finish = resolve; });
    let code;
    try {
      code = ccall('main', 'number', ['number', 'number'], [argv.length, list]);
    } catch (err) {
      release();
      if (err && err.name === 'ExitStatus') { settle(err.status); return done; }
      P.ended = true;
      P.running = false;
      finish = null;
      return Promise.reject(err);
    }
    release();
    if (code !== kStillRunning) settle(code);
    return done;
  };

  P.argsFromAddress = argsFromAddress;
  Module['noInitialRun'] = true;  // the shell's Play starts it
  Module['arguments'] = argsFromAddress();
  Module['preRun'] = [mountStorage];
  Module['print'] = function (text) { console.log(text); };
  // The program's first error lines of a run, kept for the page to show.
  const kErrorLines = 20;
  P.errors = [];
  Module['printErr'] = function (text) {
    console.error(text);
    if (P.errors.length < kErrorLines) P.errors.push(text);
  };
  window.zarn3d = P;
  return P;
})();
