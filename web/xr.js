// The page in a headset (placed after page.js and touch.js, before the program's own
// script): where the browser offers an immersive-vr session, an "Enter VR" button. In the
// session each eye sees its half of the page's picture on a virtual screen before the
// viewer (fixed in the room, or to the head) over a dark surround; the controllers play
// through the page's pad (zarn3dPage.addPadSource), so the host maps them as it maps a
// gamepad; a session that loses the focus or is hidden pauses the game. The game itself
// goes on as in the page: the XR frame only draws the latest picture and reads the
// controllers. Nothing is allocated per frame.

var zarn3dXR = (function (P) {
  'use strict';
  const kMode = 'immersive-vr';
  const kSpace = 'local';             // origin at the head where the session began
  const kStored = 'zarn3d-xr';        // the screen's settings in the page's localStorage
  // The virtual screen: how far away (metres), how wide (a share of the view's width, in %),
  // whether each eye's half is stretched to 4:3 (as half-width 3D screens show it) rather than
  // kept at its side-by-side shape (2:3, its text cells as the flat picture's), and whether it
  // follows the head.
  const kDefaults = { distance: 2.5, width: 40, stretch: false, headLocked: false };
  const kDistance = { min: 0.5, max: 10, step: 0.1 };
  const kWidth = { min: 10, max: 100, step: 1 };
  const kSurround = [0.03, 0.03, 0.04];  // the room around the screen: nearly black
  // The controllers' xr-standard layout, button by button.
  const kTrigger = 0, kSqueeze = 1, kLowerButton = 4, kUpperButton = 5;  // A/X, B/Y
  const kTouchpadAxes = 0, kThumbstickAxes = 2;
  // The page's pad (the Gamepad API's standard layout): the bits the controllers set.
  const kFire = 1 << 0, kOut = 1 << 4, kIn = 1 << 5, kPauseButton = 1 << 8, kEscape = 1 << 9;
  // The in/out stick works as the In and Out buttons: pushed past this it holds one. A little
  // further than the moving stick's dead zone: a thumb resting on it leans it less.
  const kDepthStickPast = 0.6;
  const kPressedPast = 0.5;             // an analog trigger or grip counts as pressed past this
  // Escape ends a game: the menu button asks first, a second press (or holding it) confirms.
  const kConfirmMs = 3000;
  const kConfirmHoldMs = 800;
  const kConfirmText = 'Press B or Y again to end the game';
  const kEnterText = 'Enter VR';

  // What the controllers do, for Help and the settings' list.
  const kControls = [
    ['Right thumbstick', 'Left, right, up and down'],
    ['Left thumbstick (or grip with a thumbstick)', 'In (push) and out (pull)'],
    ['Trigger', 'Fire'],
    ['A or X', 'Pause and resume'],
    ['B or Y', 'Escape (press twice, or hold, to end a game)'],
  ];

  const X = {
    supported: false,
    session: null,
    space: null,
    gl: null,
    canvas: null,
    controls: kControls,
    settings: loadSettings(),
    stats: { frames: 0, uploads: 0, sessions: 0 },
    error: '',
    screen: { width: 0, height: 0 },  // the screen as last drawn (metres)
    blending: false,                  // the sharp picture blended, shown smaller than it is
  };
  P.xr = X;

  function loadSettings() {
    const s = Object.assign({}, kDefaults);
    try {
      const kept = JSON.parse(window.localStorage.getItem(kStored) || '{}');
      if (typeof kept.distance === 'number') s.distance = clamp(kept.distance, kDistance);
      if (typeof kept.width === 'number') s.width = clamp(kept.width, kWidth);
      if (typeof kept.stretch === 'boolean') s.stretch = kept.stretch;
      if (typeof kept.headLocked === 'boolean') s.headLocked = kept.headLocked;
    } catch (err) {
      // no storage, or nothing readable in it: the defaults
    }
    return s;
  }

  function saveSettings() {
    try {
      window.localStorage.setItem(kStored, JSON.stringify(X.settings));
    } catch (err) {
      // storage blocked: the settings hold for this visit
    }
  }

  function clamp(v, range) { return Math.min(range.max, Math.max(range.min, v)); }

  // --- the buttons and the settings -------------------------------------------------------
  // One "Enter VR" button in each of the page's places for it (the cover, the Settings
  // dialog, beside the picture); a page without them gets one beside the picture.
  const kSlots = ['xr-cover-slot', 'xr-settings-slot', 'xr-picture-slot'];
  const buttons = [];
  let panel = null, status = null, styled = false;

  function addStyle() {
    if (styled) return;
    styled = true;
    const style = document.createElement('style');
    style.textContent =
      '.xr-enter { background: #111; color: #ddd; border: 1px solid #777; font: inherit; padding: 2px 8px; }' +
      '#xr-beside { position: fixed; top: 6px; left: 6px; z-index: 2; color: #aaa; opacity: 0.6; }' +
      '#xr-beside:hover, #xr-beside:focus-within { opacity: 1; } #stage:fullscreen #xr-beside { display: none; }' +
      '#xr-beside details { margin-top: 4px; background: #111; border: 1px solid #555; padding: 2px 8px; }' +
      '.xr-settings label { display: block; margin: 4px 0; }' +
      '.xr-settings dl { margin: 4px 0; } .xr-settings dt { color: #ddd; } .xr-settings dd { margin: 0 0 2px 1em; }';
    document.head.appendChild(style);
  }

  function makeButton() {
    const b = document.createElement('button');
    b.type = 'button';
    b.className = 'xr-enter';
    b.textContent = kEnterText;
    b.addEventListener('click', function (e) {
      e.currentTarget.blur();  // keys go to the game, not to the button
      enter();
    });
    buttons.push(b);
    return b;
  }

  function numberField(label, key, range) {
    const wrap = document.createElement('label');
    wrap.textContent = label + ' ';
    const input = document.createElement('input');
    input.type = 'number';
    input.min = String(range.min);
    input.max = String(range.max);
    input.step = String(range.step);
    input.value = String(X.settings[key]);
    input.dataset.xrSetting = key;
    input.addEventListener('change', function () {
      const v = Number(input.value);
      if (!Number.isFinite(v)) { input.value = String(X.settings[key]); return; }
      X.settings[key] = clamp(v, range);
      input.value = String(X.settings[key]);
      saveSettings();
      placeScreen();
    });
    wrap.appendChild(input);
    return wrap;
  }

  function flagField(label, key) {
    const wrap = document.createElement('label');
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.checked = X.settings[key];
    box.dataset.xrSetting = key;
    box.addEventListener('change', function () {
      X.settings[key] = box.checked;
      saveSettings();
    });
    wrap.appendChild(box);
    wrap.appendChild(document.createTextNode(' ' + label));
    return wrap;
  }

  // The screen's settings and the controllers' list, applied at once and kept.
  function makeSettings() {
    const group = document.createElement('fieldset');
    group.className = 'xr-settings';
    const legend = document.createElement('legend');
    legend.textContent = 'VR screen';
    group.appendChild(legend);
    group.appendChild(numberField('Distance (m)', 'distance', kDistance));
    group.appendChild(numberField('Width (% of the view)', 'width', kWidth));
    group.appendChild(flagField('Stretch each eye\'s half to 4:3', 'stretch'));
    group.appendChild(flagField('Fixed to the head', 'headLocked'));
    const list = document.createElement('dl');
    list.setAttribute('aria-label', 'VR controllers');
    kControls.forEach(function (c) {
      const dt = document.createElement('dt');
      dt.textContent = c[0];
      const dd = document.createElement('dd');
      dd.textContent = c[1];
      list.appendChild(dt);
      list.appendChild(dd);
    });
    group.appendChild(list);
    // Typing in the fields is not playing: their keys stay out of the game's.
    group.addEventListener('keydown', function (e) { e.stopPropagation(); });
    return group;
  }

  function showButtons() {
    if (X.supported) return;
    X.supported = true;
    addStyle();
    let placed = false;
    kSlots.forEach(function (id) {
      const slot = document.getElementById(id);
      if (!slot) return;
      slot.appendChild(makeButton());
      if (id === 'xr-settings-slot') slot.appendChild(makeSettings());
      placed = true;
    });
    if (!placed) {
      // In the page's corner, as the full-screen button is: the button, and the settings
      // folded under it.
      panel = document.createElement('div');
      panel.id = 'xr-beside';
      panel.appendChild(makeButton());
      const more = document.createElement('details');
      const summary = document.createElement('summary');
      summary.textContent = 'VR settings';
      more.appendChild(summary);
      more.appendChild(makeSettings());
      panel.appendChild(more);
      document.getElementById('stage').appendChild(panel);
    }
    status = document.createElement('div');
    status.setAttribute('role', 'status');
    status.className = 'xr-status';
    (panel || buttons[0].parentNode).appendChild(status);
    P.mark('xr-offered');
  }

  function hideButtons() {
    if (!X.supported || X.session) return;
    X.supported = false;
    buttons.forEach(function (b) { b.remove(); });
    buttons.length = 0;
    document.querySelectorAll('.xr-settings, .xr-status').forEach(function (e) { e.remove(); });
    if (panel) panel.remove();
    panel = null;
    status = null;
  }

  function say(text) {
    X.error = text;
    if (status) status.textContent = text;
  }

  // Asked at the page's first sign of a player (a pointer, a key, a touch, the focus) and then
  // whenever the browser tells of a headset coming or going: a page that asks at load is
  // kept out of the browser's back/forward cache.
  function check() {
    const xr = navigator.xr;
    if (!xr || !xr.isSessionSupported) return;
    xr.isSessionSupported(kMode).then(function (yes) {
      if (yes) showButtons();
      else hideButtons();
    }, function () { hideButtons(); });
  }

  // --- drawing ----------------------------------------------------------------------------
  let gl = null, gl2 = false, program = null, texture = null, corners = null, promptTexture = null;
  let uProjection = null, uView = null, uModel = null, uSize = null, uCrop = null, uPicture = null;
  let shownVersion = -1, texWidth = 0, texHeight = 0, texSmooth = false;
  const worldModel = new Float32Array(16);  // the screen in the room
  const headModel = new Float32Array(16);   // the screen before the head, this frame
  const promptModel = new Float32Array(16);
  const crop = new Float32Array(4);         // u, v, width, height of the texture shown
  const size = new Float32Array(2);         // the screen's width and height (metres)

  const kVertex =
    'attribute vec2 corner;' +
    'uniform mat4 projection, view, model;' +
    'uniform vec2 size;' +
    'uniform vec4 crop;' +
    'varying vec2 uv;' +
    'void main() {' +
    '  uv = crop.xy + corner * crop.zw;' +
    '  gl_Position = projection * view * model * vec4((corner.x - 0.5) * size.x, (0.5 - corner.y) * size.y, 0.0, 1.0);' +
    '}';
  // High precision where there is any: at half precision a texture coordinate can miss its
  // pixel by a third of one, and the pixels' widths would waver.
  const kFragment =
    '#ifdef GL_FRAGMENT_PRECISION_HIGH\nprecision highp float;\n#else\nprecision mediump float;\n#endif\n' +
    'uniform sampler2D picture;' +
    'varying vec2 uv;' +
    'void main() { gl_FragColor = vec4(texture2D(picture, uv).rgb, 1.0); }';

  function shader(type, source) {
    const s = gl.createShader(type);
    gl.shaderSource(s, source);
    gl.compileShader(s);
    if (!gl.getShaderParameter(s, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(s) || 'shader');
    return s;
  }

  // The context and what it draws with, made once and kept for later sessions.
  function setUpDrawing() {
    if (gl) return;
    const canvas = document.createElement('canvas');
    const attributes = { xrCompatible: true, alpha: false, antialias: false, depth: false, stencil: false };
    gl = canvas.getContext('webgl2', attributes) || canvas.getContext('webgl', attributes);
    if (!gl) throw new Error('this browser has no WebGL');
    gl2 = typeof WebGL2RenderingContext !== 'undefined' && gl instanceof WebGL2RenderingContext;
    X.gl = gl;
    X.canvas = canvas;
    program = gl.createProgram();
    gl.attachShader(program, shader(gl.VERTEX_SHADER, kVertex));
    gl.attachShader(program, shader(gl.FRAGMENT_SHADER, kFragment));
    gl.bindAttribLocation(program, 0, 'corner');
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(program) || 'program');
    uProjection = gl.getUniformLocation(program, 'projection');
    uView = gl.getUniformLocation(program, 'view');
    uModel = gl.getUniformLocation(program, 'model');
    uSize = gl.getUniformLocation(program, 'size');
    uCrop = gl.getUniformLocation(program, 'crop');
    uPicture = gl.getUniformLocation(program, 'picture');
    corners = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, corners);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([0, 0, 0, 1, 1, 0, 1, 1]), gl.STATIC_DRAW);
    texture = gl.createTexture();
    promptTexture = makePrompt();
  }

  // The confirmation's words, drawn once into a texture of their own.
  const kPromptPixels = [512, 48];
  const kPromptShare = 0.08;  // its height, as a share of the screen's
  function makePrompt() {
    const c = document.createElement('canvas');
    c.width = kPromptPixels[0];
    c.height = kPromptPixels[1];
    const g = c.getContext('2d');
    g.fillStyle = '#000';
    g.fillRect(0, 0, c.width, c.height);
    g.fillStyle = '#ff5';
    g.font = '24px monospace';
    g.textAlign = 'center';
    g.textBaseline = 'middle';
    g.fillText(kConfirmText, c.width / 2, c.height / 2);
    const t = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, t);
    setFilter(false);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, c);
    return t;
  }

  // Sharp pixels (no blending, no mipmaps) unless the filter setting asks for smooth.
  function setFilter(smooth) {
    const mipmaps = smooth && gl2;  // WebGL 1 has no mipmaps for these sizes
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, smooth ? (mipmaps ? gl.LINEAR_MIPMAP_LINEAR : gl.LINEAR) : gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, smooth ? gl.LINEAR : gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
  }

  // The page's picture into the texture, only when it was redrawn since.
  function upload() {
    const pic = P.picture;
    if (!pic.source || pic.version === shownVersion || pic.version === 0) return;
    shownVersion = pic.version;
    gl.bindTexture(gl.TEXTURE_2D, texture);
    const w = pic.source.width, h = pic.source.height;
    if (w !== texWidth || h !== texHeight || pic.smooth !== texSmooth) {
      texWidth = w;
      texHeight = h;
      texSmooth = pic.smooth;
      setFilter(pic.smooth);
      X.blending = false;  // fitScreen decides again for this picture
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, pic.source);
    } else {
      gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, gl.RGBA, gl.UNSIGNED_BYTE, pic.source);
    }
    if (texSmooth && gl2) gl.generateMipmap(gl.TEXTURE_2D);
    X.stats.uploads++;
  }

  function translation(out, z) {
    out.fill(0);
    out[0] = out[5] = out[10] = out[15] = 1;
    out[14] = z;
  }

  // The screen straight ahead of where the session began, at eye height.
  function placeScreen() { translation(worldModel, -X.settings.distance); }

  // m times a move of z along its own z axis, into out.
  function movedAlong(out, m, z) {
    for (let i = 0; i < 12; ++i) out[i] = m[i];
    for (let i = 0; i < 4; ++i) out[12 + i] = m[12 + i] + z * m[8 + i];
  }

  // One eye's share of the picture: its half when the picture holds both, else all of it.
  function cropFor(eye) {
    const halves = P.picture.halves;
    crop[0] = halves && eye === 'right' ? 0.5 : 0;
    crop[1] = 0;
    crop[2] = halves ? 0.5 : 1;
    crop[3] = 1;
  }

  // The screen, the same for both eyes: its width the set share of what the first eye sees at
  // the screen's distance; its shape one eye's share of the picture as the page shows it (a
  // half 2:3), or a half stretched to 4:3.
  // Shown smaller than the picture (a far or narrow screen), sharp pixels would drop whole
  // rows and columns of it: there they are blended instead, so each keeps its share.
  const kLeastSharp = 0.98;  // eye pixels per picture pixel below which sharp pixels drop some
  function fitScreen(view, layer) {
    const m = view.projectionMatrix;
    X.screen.width = X.settings.width / 100 * 2 * X.settings.distance / m[0];
    const shape = P.picture.halves && !X.settings.stretch ? P.picture.aspect * 0.5 : P.picture.aspect;
    X.screen.height = X.screen.width / shape;
    const vp = layer.getViewport(view);
    if (!vp || texWidth === 0 || texSmooth) return;
    const across = X.screen.width * m[0] / (2 * X.settings.distance) * vp.width;
    const down = X.screen.height * m[5] / (2 * X.settings.distance) * vp.height;
    const blend = across < kLeastSharp * texWidth * (P.picture.halves ? 0.5 : 1) || down < kLeastSharp * texHeight;
    if (blend === X.blending) return;
    X.blending = blend;
    gl.bindTexture(gl.TEXTURE_2D, texture);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, blend ? gl.LINEAR : gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, blend ? gl.LINEAR : gl.NEAREST);
  }

  function draw(view, layer, model, prompt) {
    const vp = layer.getViewport(view);
    if (!vp || vp.width === 0) return;
    gl.viewport(vp.x, vp.y, vp.width, vp.height);
    gl.uniformMatrix4fv(uProjection, false, view.projectionMatrix);
    gl.uniformMatrix4fv(uView, false, view.transform.inverse.matrix);
    gl.uniformMatrix4fv(uModel, false, model);
    size[0] = X.screen.width;
    size[1] = X.screen.height;
    gl.uniform2fv(uSize, size);
    cropFor(view.eye);
    gl.uniform4fv(uCrop, crop);
    gl.bindTexture(gl.TEXTURE_2D, texture);
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    if (prompt) {
      // The confirmation just under the screen.
      movedAlong(promptModel, model, 0);
      for (let i = 0; i < 4; ++i) promptModel[12 + i] -= (0.5 + kPromptShare) * size[1] * model[4 + i];
      size[1] *= kPromptShare;
      size[0] = size[1] * kPromptPixels[0] / kPromptPixels[1];
      gl.uniformMatrix4fv(uModel, false, promptModel);
      gl.uniform2fv(uSize, size);
      crop[0] = 0; crop[1] = 0; crop[2] = 1; crop[3] = 1;
      gl.uniform4fv(uCrop, crop);
      gl.bindTexture(gl.TEXTURE_2D, promptTexture);
      gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    }
  }

  const frameListeners = [];

  function onFrame(time, frame) {
    const session = frame.session;
    if (session !== X.session) return;
    session.requestAnimationFrame(onFrame);
    X.stats.frames++;
    if (P.ended) { leave(); return; }  // the program ended: back to the page and its notice
    readControllers(session, time);
    P.xrFrame();  // the game's step for this frame, before its picture is drawn
    for (let i = 0; i < frameListeners.length; ++i) frameListeners[i](time);
    const layer = session.renderState.baseLayer;
    const pose = frame.getViewerPose(X.space);
    gl.bindFramebuffer(gl.FRAMEBUFFER, layer.framebuffer);
    gl.clearColor(kSurround[0], kSurround[1], kSurround[2], 1);
    gl.clear(gl.COLOR_BUFFER_BIT);
    if (!pose) return;
    upload();
    if (shownVersion <= 0) return;
    gl.useProgram(program);
    gl.bindBuffer(gl.ARRAY_BUFFER, corners);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
    gl.activeTexture(gl.TEXTURE0);
    gl.uniform1i(uPicture, 0);
    let model = worldModel;
    if (X.settings.headLocked) {
      movedAlong(headModel, pose.transform.matrix, -X.settings.distance);
      model = headModel;
    }
    const prompt = confirmUntil > time;
    const views = pose.views;
    fitScreen(views[0], layer);
    for (let i = 0; i < views.length; ++i) draw(views[i], layer, model, prompt);
  }

  // --- the controllers ------------------------------------------------------------------
  // Sampled at every XR frame (their state is fresh there): held buttons, presses since
  // the host last read them, and the moving stick. The host reads them with the page's pad.
  const pad = { held: 0, pressed: 0, x: 0, y: 0 };
  let confirmUntil = -1, menuDownAt = -1, menuWasDown = false;

  function axis(axes, i) { return i < axes.length ? axes[i] : 0; }
  function down(buttons, i) { return i < buttons.length && (buttons[i].pressed || buttons[i].value > kPressedPast); }

  function readControllers(session, time) {
    const sources = session.inputSources;
    let held = 0, x = 0, y = 0, menu = false, controllers = 0;
    for (let i = 0; i < sources.length; ++i) if (sources[i].gamepad) ++controllers;
    for (let i = 0; i < sources.length; ++i) {
      const source = sources[i];
      const g = source.gamepad;
      if (!g) continue;
      const b = g.buttons, a = g.axes;
      if (down(b, kTrigger)) held |= kFire;
      if (down(b, kLowerButton)) held |= kPauseButton;
      if (down(b, kUpperButton)) menu = true;
      const first = a.length > kThumbstickAxes ? kThumbstickAxes : kTouchpadAxes;
      const sx = axis(a, first), sy = axis(a, first + 1);
      // The left stick (or any stick with its grip held) moves in and out; a lone
      // controller's stick moves across and up/down as the right one does.
      if (down(b, kSqueeze) || (source.handedness === 'left' && controllers > 1)) {
        if (sy < -kDepthStickPast) held |= kIn;
        else if (sy > kDepthStickPast) held |= kOut;
      } else {
        if (Math.abs(sx) > Math.abs(x)) x = sx;
        if (Math.abs(sy) > Math.abs(y)) y = sy;
      }
    }
    // The menu button: Escape after a second press while the question is shown, or a hold.
    if (menu && !menuWasDown) {
      menuDownAt = time;
      if (confirmUntil > time) {
        held |= kEscape;
        confirmUntil = -1;
        menuDownAt = -1;
      } else {
        confirmUntil = time + kConfirmMs;
      }
    } else if (menu && menuDownAt >= 0 && time - menuDownAt >= kConfirmHoldMs) {
      held |= kEscape;
      confirmUntil = -1;
      menuDownAt = -1;
    }
    menuWasDown = menu;
    pad.pressed |= held & ~pad.held;
    pad.held = held;
    pad.x = x;
    pad.y = y;
  }

  function forget() {
    pad.held = 0;
    pad.pressed = 0;
    pad.x = 0;
    pad.y = 0;
    confirmUntil = -1;
    menuDownAt = -1;
    menuWasDown = false;
  }

  P.addPadSource(function (read) {
    read.held |= pad.held;
    read.pressed |= pad.pressed;
    pad.pressed = 0;
    if (Math.abs(pad.x) > Math.abs(read.x)) read.x = pad.x;
    if (Math.abs(pad.y) > Math.abs(read.y)) read.y = pad.y;
  });

  // --- the session ------------------------------------------------------------------------
  // Entering starts from wherever the game is; leaving returns to the page, the game where
  // it was (it never stopped).
  function enter() {
    if (X.session || !navigator.xr) return Promise.resolve(false);
    say('');
    let session = null;
    return navigator.xr.requestSession(kMode).then(function (s) {
      session = s;
      setUpDrawing();
      return gl.makeXRCompatible ? gl.makeXRCompatible() : null;
    }).then(function () {
      session.updateRenderState({ baseLayer: new XRWebGLLayer(session, gl, { antialias: false, depth: false }) });
      return session.requestReferenceSpace(kSpace);
    }).then(function (space) {
      // From the cover, the headset starts the game (as Play does).
      if (!P.running && window.zarn3dShell && window.zarn3dShell.play) window.zarn3dShell.play();
      X.session = session;
      X.space = space;
      X.stats.sessions++;
      shownVersion = -1;  // a fresh context may hold nothing yet
      texWidth = 0;
      forget();
      placeScreen();
      session.addEventListener('end', ended);
      session.addEventListener('visibilitychange', visibility);
      session.requestAnimationFrame(onFrame);
      P.setImmersive(true);
      P.mark('xr-session', { on: true });
      return true;
    }).catch(function (err) {
      if (session) session.end().catch(function () {});
      say('VR could not start: ' + (err && err.message ? err.message : err));
      P.mark('xr-failed', { why: X.error });
      return false;
    });
  }

  function leave() {
    if (X.session) X.session.end().catch(function () {});
  }

  function ended() {
    X.session = null;
    X.space = null;
    forget();
    P.setImmersive(false);
    P.mark('xr-session', { on: false });
  }

  // The system menu over the game (visible-blurred) or the headset taken off (hidden):
  // the game pauses; the player resumes it with a button.
  function visibility(e) {
    const state = e.session.visibilityState;
    P.mark('xr-visibility', { state: state });
    if (state !== 'visible') {
      forget();
      P.pauseGame();
    }
  }

  X.enter = enter;
  X.leave = leave;
  // fn(time) runs at every XR frame before the picture is taken: while a session runs, the
  // headset's frames may stand in for the page's animation frames, which browsers may stop.
  X.addFrameListener = function (fn) { frameListeners.push(fn); };

  const kFirstSigns = ['pointermove', 'pointerdown', 'keydown', 'touchstart', 'focusin'];
  function firstSign() {
    kFirstSigns.forEach(function (type) { window.removeEventListener(type, firstSign, true); });
    if (navigator.xr.addEventListener) navigator.xr.addEventListener('devicechange', check);
    check();
  }
  if (navigator.xr) {
    kFirstSigns.forEach(function (type) { window.addEventListener(type, firstSign, { capture: true, passive: true }); });
  }
  return X;
})(zarn3dPage);
