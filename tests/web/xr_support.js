// Shared by the headset test and the headset measurement: the Immersive Web Emulation
// Runtime (npm iwer) put into a page before its own scripts, as a headset with two
// controllers; its controls; and what each eye of the session shows, read back from the
// session's framebuffer.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { sleep, until, pixels, triangle } = require('./browser_support.js');

// The browser window: the emulator splits it into the two eyes' views.
const kViewport = { width: 1600, height: 800 };
const kYellow = [0xff, 0xff, 0x55];

// The emulator's built file from node_modules and a headset made with it: a Quest 3 with
// both eyes, its device as window.testDevice. For page.evaluateOnNewDocument.
function emulatorScript(modules) {
  const built = path.resolve(modules || '.', 'iwer', 'build', 'iwer.min.js');
  return `${fs.readFileSync(built, 'utf8')}
;window.testDevice = new IWER.XRDevice(IWER.metaQuest3, { stereoEnabled: true });
window.testDevice.installRuntime({ forceInstall: true });`;
}

// Turns the emulated head by `degrees` to the left (about the vertical axis).
function turnHead(page, degrees) {
  return page.evaluate((a) => {
    const half = a * Math.PI / 360;
    window.testDevice.quaternion.set(0, Math.sin(half), 0, Math.cos(half));
  }, degrees);
}

// Holds a thumbstick at (x, y) (and the named button with it) for ms, then lets go.
async function stick(page, hand, x, y, button = null, ms = 150) {
  await page.evaluate((h, sx, sy, b) => {
    const c = window.testDevice.controllers[h];
    if (b) c.updateButtonValue(b, 1);
    c.updateAxes('thumbstick', sx, sy);
  }, hand, x, y, button);
  await sleep(ms);
  await page.evaluate((h, b) => {
    const c = window.testDevice.controllers[h];
    c.updateAxes('thumbstick', 0, 0);
    if (b) c.updateButtonValue(b, 0);
  }, hand, button);
  await sleep(100);
}

// Holds a controller's button (trigger, squeeze, a-button, b-button, x-button, y-button)
// down, or lets it go.
function hold(page, hand, button, down) {
  return page.evaluate((h, b, v) => window.testDevice.controllers[h].updateButtonValue(b, v), hand, button, down ? 1 : 0);
}

// Presses a controller's button for ms.
async function press(page, hand, button, ms = 150) {
  await hold(page, hand, button, true);
  await sleep(ms);
  await hold(page, hand, button, false);
  await sleep(100);
}

// The player's triangle on the page's canvas at a cell's place ({left, right}) in both halves.
async function expectPlayerOnPage(page, cell, what) {
  await until(async () => {
    for (const half of ['left', 'right']) {
      const got = await pixels(page, triangle(...cell[half]));
      if (!got.every((c) => c.every((v, i) => v === kYellow[i]))) return false;
    }
    return true;
  }, `${what}: the player is not drawn at ${JSON.stringify(cell)}`, 3000);
}

// What each eye of the running session shows, in one frame: the colours at the dots of the
// triangle of its own half (own) and at those of the other half's triangle placed in its
// half (other), where its first dot is (place), a row of pixels through it (strip), a corner
// of its view, and the page's
// disparity of the triangle. The places are worked out here from the emulator's views and
// the screen's settings alone: a screen `distance` metres straight
// ahead of where the session began (or, headLocked, of the head), one half of the page on it,
// as large as the session says it drew the screen.
function eyeViews(page, cell, distance, headLocked = false) {
  const dots = { left: triangle(...cell.left), right: triangle(...cell.right) };
  return page.evaluate((dots, distance, headLocked) => new Promise((resolve, reject) => {
    const X = zarn3d.xr;
    const session = X.session;
    session.requestAnimationFrame((time, frame) => {
      try {
        const gl = X.gl;
        const layer = session.renderState.baseLayer;
        gl.bindFramebuffer(gl.FRAMEBUFFER, layer.framebuffer);
        const pic = zarn3d.picture;
        const halfWidth = pic.source.width / 2, rows = pic.source.height;
        const { width, height } = X.screen;
        const pixel = new Uint8Array(4);
        const read = (x, y) => {
          gl.readPixels(x, y, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
          return [pixel[0], pixel[1], pixel[2]];
        };
        const apply = (m, v) => [0, 1, 2, 3].map((i) => m[i] * v[0] + m[4 + i] * v[1] + m[8 + i] * v[2] + m[12 + i] * v[3]);
        const pose = frame.getViewerPose(X.space);
        const out = {};
        for (const view of pose.views) {
          const vp = layer.getViewport(view);
          const half = view.eye === 'right' ? 1 : 0;
          // A page pixel's centre, in this half, on the screen, in the eye's view.
          const at = ([x, y]) => {
            const u = (x - half * halfWidth + 0.5) / halfWidth, v = (y + 0.5) / rows;
            const onScreen = [(u - 0.5) * width, (0.5 - v) * height, -distance, 1];
            const world = headLocked ? apply(pose.transform.matrix, onScreen) : onScreen;
            const clip = apply(view.projectionMatrix, apply(view.transform.inverse.matrix, world));
            const nx = clip[0] / clip[3], ny = clip[1] / clip[3];
            return [Math.floor(vp.x + (nx + 1) / 2 * vp.width), Math.floor(vp.y + (ny + 1) / 2 * vp.height)];
          };
          const other = view.eye === 'right' ? 'left' : 'right';
          const shift = (half ? 1 : -1) * halfWidth;  // the other half's dots into this half
          out[view.eye] = {
            own: dots[view.eye].map((d) => read(...at(d))),
            other: dots[other].map(([x, y]) => read(...at([x + shift, y]))),
            corner: read(vp.x + 2, vp.y + 2),
            place: at(dots[view.eye][0]),
            strip: [],
          };
        }
        // A row of the view's pixels through the triangle's tip, from 20 left of it to 20 right.
        for (const view of pose.views) {
          const [x, y] = out[view.eye].place;
          for (let dx = -20; dx <= 20; ++dx) out[view.eye].strip.push(read(x + dx, y));
        }
        out.disparity = dots.left[0][0] - (dots.right[0][0] - halfWidth);
        resolve(out);
      } catch (err) {
        reject(err);
      }
    });
  }), dots, distance, headLocked);
}

module.exports = { kViewport, emulatorScript, turnHead, stick, hold, press, expectPlayerOnPage, eyeViews };
