// The page played by touch (placed after page.js, before the program's own script): on a
// touch screen, a pad and the game's buttons beside the picture, taps on the picture, and
// the device's keyboard for the initials. Every touch becomes a key through
// zarn3dPage.pushKey, the path the keyboard takes, so the program cannot tell them apart.

var zarn3dTouch = (function (P) {
  'use strict';
  // A held control repeats like a held key: after a delay, then steadily, marked as
  // repeats so they reach play only.
  const kRepeatDelayMs = 400;
  const kRepeatEveryMs = 50;
  const kTextRows = 25;              // the page's text rows, top to bottom of the canvas
  const kWatchMs = 200;              // how often the page's text is checked for the initials
  const kMenuHeading = 'Select your VR headset';
  const kInitialsPrompt = 'Enter your initials!';
  const kOptionLine = /^\s+([1-9])\. /;

  const T = { active: false, typing: false, held: 0 };
  const body = document.body;
  const canvas = document.getElementById('screen');
  const view = document.getElementById('view');
  const entry = document.getElementById('entry');
  const keys = document.getElementById('keys');
  const full = document.getElementById('full');
  const stage = document.getElementById('stage');
  const line = document.getElementById('line');

  // Touch controls only where the main pointer is a finger: phones and tablets, not a
  // desktop with a touch screen beside its mouse.
  const coarse = window.matchMedia ? window.matchMedia('(pointer: coarse)') : null;
  let watcher = 0;

  function apply(on) {
    if (on === T.active) return;
    T.active = on;
    body.classList.toggle('touch', on);
    if (on) {
      keys.appendChild(full);  // the full-screen button joins the others
      line.textContent = line.textContent.replace('Press a key or click', 'Tap');
      watcher = setInterval(watchText, kWatchMs);
    } else {
      stage.appendChild(full);
      clearInterval(watcher);
      setTyping(false);
    }
    P.layout();
  }

  // --- the controls --------------------------------------------------------------------
  function codeOf(button) { return P.codes[button.dataset.key]; }

  function control(button) {
    const repeats = button.hasAttribute('data-hold');
    let pointer = null, timer = 0;
    const release = function (e) {
      if (e.pointerId !== pointer) return;
      pointer = null;
      clearTimeout(timer);
      clearInterval(timer);
      button.classList.remove('held');
    };
    button.addEventListener('pointerdown', function (e) {
      e.preventDefault();  // no focus, no text selection, no emulated mouse
      if (pointer !== null) return;
      pointer = e.pointerId;
      button.classList.add('held');
      const code = codeOf(button);
      P.pushKey(code, false);
      if (!repeats) return;
      timer = setTimeout(function () {
        timer = setInterval(function () { P.pushKey(code, true); }, kRepeatEveryMs);
      }, kRepeatDelayMs);
    });
    button.addEventListener('pointerup', release);
    button.addEventListener('pointercancel', release);
    button.addEventListener('lostpointercapture', release);
    // Activated without a pointer (a screen reader, a switch): one press.
    button.addEventListener('click', function (e) {
      if (e.detail === 0) P.pushKey(codeOf(button), false);
    });
    button.addEventListener('contextmenu', function (e) { e.preventDefault(); });
  }
  document.querySelectorAll('.controls button[data-key]').forEach(control);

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
    P.pushKey(menuChoiceAt(e.clientY) || P.codes.fire, false);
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

  if (coarse) {
    apply(coarse.matches);
    const change = function () { apply(coarse.matches); };
    if (coarse.addEventListener) coarse.addEventListener('change', change);
    else if (coarse.addListener) coarse.addListener(change);
  }
  P.touch = T;
  return T;
})(zarn3dPage);
