// One game of play: its set-up, and one frame's steps in the order the game runs them.
#pragma once

#include "machine/key.hpp"
#include "machine/task.hpp"
#include "play/services.hpp"
#include "play/state.hpp"

namespace board { struct Lattice; struct RendererColours; }
namespace camera { struct ScreenConstants; struct Stereo; }

namespace play {

// What a frame needs from outside play: the picture of the lattice, and the frame's start on
// a cleared page and its end with that page shown (the renderer clears only what it drew).
// The renderer does these; it stands beside play on the same camera and board, and play does
// not link it: the program's flow, above both, hands them in.
struct FrameImports {
    void (*drawLattice)(void* context, bool playerShown) = nullptr;
    void* context = nullptr;
    void (*beginPage)(void* context) = nullptr;
    // textScrolled: the frame's text may have moved the page's pixels.
    void (*showPage)(void* context, bool textScrolled) = nullptr;
};

// The parts of a run one game plays on: play's services (the machine as play sees it, its
// pages and keys included), play's state, the board and the camera.
struct GameParts {
    Services services;
    PlayState& play;
    board::Lattice& lattice;
    board::RendererColours& colours;
    camera::Stereo& stereo;
    const camera::ScreenConstants& screen;
};

// What a frame ended with.
struct FrameEnd {
    platform::Key key;   // the frame's key, upper case (Escape when the death pause was left so)
    bool gameOver = false;  // Escape, or the last life has run out
};

// A new game's play: the lattice and its colours, the player, the starting enemies, lives,
// difficulty and score, the toggles, the opening jingle and the clocks play starts from.
void setUpGame(GameParts& g);

// One frame: clocks, the death countdown, the picture, ageing, the debug overlay, the
// pause after a death or the play text and the page flip, the key read, the key's move,
// the hit test, the enemy step and the eyes.
platform::Task<FrameEnd> runFrame(GameParts& g, const FrameImports& imports, float frameStartTime);

}  // namespace play
