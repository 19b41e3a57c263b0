// The page played by touch (placed after page.js, before the program's own script): on a
// touch screen, a pad and the game's buttons beside the picture, taps on the picture, and
// the device's keyboard for the initials. The controls are the page's pad (zarn3dPage.pad),
// which the host maps as it maps a gamepad; taps and typed text are keys through
// zarn3dPage.pushKey, the keyboard's path. Either way they enter the game's key buffer. While a
// gamepad is in use the controls step aside, and the picture takes their room.

var zarn3dTouch = (function (P) {
  'use strict';
  const kTextRows = 25;              // the page's text rows, top to bottom of the canvas
  const kWatchMs = 200;              // how often the page's text is checked for the initials
  const kMenuHeading = 'Select your VR headset';
  const kInitialsPrompt = 'Enter your initials!';
  const kOptionLine = /^\s+([1-9])\. /;

  const T = { active: false, typing: false };
  const body = document.body;
  const canvas = document.getElementById('screen');
  const view = document.getElementById('view');
  const entry = document.getElementById('entry');
  const keys = document.getElementById('keys');
  const full = document.getElementById('full');
  const line = document.getElementById('line');

  // Touch controls only where the main pointer is a finger: phones and tablets, not a
  // desktop with a touch screen beside its mouse.
  const coarse = window.matchMedia ? window.matchMedia('(pointer: coarse)') : null;
  const kMouseWords = 'Press a key or click', kTouchWords = 'Tap';  // the line's first words
  let watcher = 0;

  function apply(on) {
    if (on === T.active) return;
    T.active = on;
    body.classList.toggle('touch', on);
    if (on) {
      keys.appendChild(full);  // the full-screen button joins the others
      line.textContent = line.textContent.replace(kMouseWords, kTouchWords);
      watcher = setInterval(watchText, kWatchMs);
    } else {
      document.getElementById('bar').insertBefore(full, document.getElementById('stage-settings'));
      line.textContent = line.textContent.replace(kTouchWords + ' ', kMouseWords + ' ');
      clearInterval(watcher);
      setTyping(false);
    }
    P.layout();
  }

  // --- the controls --------------------------------------------------------------------
  // Each control is a button of the page's pad: held while a finger is on it, so the
  // host repeats it as a held pad button (in play only) and gives it one press per tap.
  function control(button) {
    const bit = 1 << Number(button.dataset.pad);  // its button of the standard layout
    let pointer = null;
    const release = function (e) {
      if (e.pointerId !== pointer) return;
      pointer = null;
      button.classList.remove('held');
      P.holdPad(bit, false);
    };
    button.addEventListener('pointerdown', function (e) {
      e.preventDefault();  // no focus, no text selection, no emulated mouse
      if (pointer !== null) return;
      pointer = e.pointerId;
      button.classList.add('held');
      P.holdPad(bit, true);
    });
    button.addEventListener('pointerup', release);
    button.addEventListener('pointercancel', release);
    button.addEventListener('lostpointercapture', release);
    // Activated without a pointer (a screen reader, a switch): one press.
    button.addEventListener('click', function (e) {
      if (e.detail === 0) P.tapPad(bit);
    });
    button.addEventListener('contextmenu', function (e) { e.preventDefault(); });
  }
  // A control that ends something (Escape) asks first: its first tap arms it and says so
  // (data-confirm); a second tap within kConfirmMs, or the first held for kHoldMs, presses it.
  const kConfirmMs = 3000, kHoldMs = 700;
  function confirmingControl(button) {
    const bit = 1 << Number(button.dataset.pad);
    const name = button.textContent;
    let armed = 0, held = 0;
    const disarm = function () {
      clearTimeout(armed);
      clearTimeout(held);
      armed = held = 0;
      button.classList.remove('asking');
      button.textContent = name;
    };
    const press = function () {
      disarm();
      P.tapPad(bit);
    };
    button.addEventListener('pointerdown', function (e) {
      e.preventDefault();
      if (armed) { press(); return; }
      button.classList.add('asking');
      button.textContent = button.dataset.confirm;
      armed = setTimeout(disarm, kConfirmMs);
      held = setTimeout(press, kHoldMs);
    });
    const letGo = function () { clearTimeout(held); held = 0; };
    button.addEventListener('pointerup', letGo);
    button.addEventListener('pointercancel', letGo);
    button.addEventListener('click', function (e) {
      if (e.detail === 0) P.tapPad(bit);  // a screen reader or a switch: its own confirmation
    });
    button.addEventListener('contextmenu', function (e) { e.preventDefault(); });
  }
  document.querySelectorAll('.controls button[data-pad]').forEach(function (button) {
    if (button.dataset.confirm) confirmingControl(button);
    else control(button);
  });

  // --- taps on the picture -------------------------------------------------------------
  // On the headset menu a tap on (or next to) an option's line chooses it; anywhere else
  // a tap is Space.
  function menuChoiceAt(clientY) {
    const text = P.pageText();
    if (text.indexOf(kMenuHeading) < 0) return 0;
    const rect = canvas.getBoundingClientRect();
    const row = (clientY - rect.top) / rect.height * kTextRows;  // 0 at the top of row 1
    let choice = 0, nearest = 1.0;                                // at most a row away
    text.split('\n').forEach(function (rowText, i) {
      const m = kOptionLine.exec(rowText);
      if (!m) return;
      const distance = Math.abs(row - (i + 0.5));
      if (distance < nearest) { nearest = distance; choice = m[1].charCodeAt(0); }
    });
    return choice;
  }

  view.addEventListener('pointerdown', function (e) {
    if (!T.active || e.target === entry) return;
    e.preventDefault();
    P.pushKey(menuChoiceAt(e.clientY) || P.codes.space, false);
  });
  view.addEventListener('contextmenu', function (e) { if (T.active) e.preventDefault(); });

  // --- the initials: the device's keyboard ----------------------------------------------
  // While the page shows the initials prompt, a field covers the picture: a tap on it
  // brings up the keyboard. Keys the browser names reach the program as typed keys
  // (page.js); what a soft keyboard only inserts as text is taken from the field.
  function setTyping(on) {
    if (on === T.typing) return;
    T.typing = on;
    body.classList.toggle('typing', on);
    entry.value = '';
    if (on) entry.focus({ preventScroll: true });
    else entry.blur();
  }

  function watchText() {
    if (P.stats.presents === 0) return;  // nothing shown yet
    setTyping(P.pageText().indexOf(kInitialsPrompt) >= 0);
  }

  entry.addEventListener('input', function () {
    for (const ch of entry.value) {
      const c = ch.codePointAt(0);
      if (c >= 32 && c < 127) P.pushKey(c, false);
    }
    entry.value = '';
  });

  // --- a gamepad in use: the touch controls step aside until a finger comes back ------------
  // Polled only while a pad is connected; a button pressed or a stick pushed counts as use.
  const kPadLookMs = 250, kPadStickPast = 0.5;
  let padLook = 0;
  function padInUse() {
    const pads = navigator.getGamepads ? navigator.getGamepads() : [];
    let any = false;
    for (let i = 0; i < pads.length; ++i) {
      const pad = pads[i];
      if (!pad) continue;
      any = true;
      for (let b = 0; b < pad.buttons.length; ++b) if (pad.buttons[b].pressed) return 1;
      for (let a = 0; a < pad.axes.length; ++a) if (Math.abs(pad.axes[a]) > kPadStickPast) return 1;
    }
    return any ? 0 : -1;
  }
  function setPadUsed(on) {
    if (body.classList.contains('pad-used') === on) return;
    body.classList.toggle('pad-used', on);
    P.layout();
  }
  window.addEventListener('gamepadconnected', function () {
    if (padLook) return;
    padLook = setInterval(function () {
      const use = padInUse();
      if (use === 1) setPadUsed(true);
      if (use < 0) { clearInterval(padLook); padLook = 0; setPadUsed(false); }
    }, kPadLookMs);
  });
  window.addEventListener('pointerdown', function (e) {
    if (e.pointerType === 'touch') setPadUsed(false);
  }, true);

  if (coarse) {
    apply(coarse.matches);
    const change = function () { apply(coarse.matches); };
    if (coarse.addEventListener) coarse.addEventListener('change', change);
    else if (coarse.addListener) coarse.addListener(change);
  }
  P.touch = T;
  return T;
})(zarn3dPage);
