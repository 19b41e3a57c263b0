// Play operations: key dispatch, player moves, the shot, enemies, lives and difficulty,
// play's clocks and its part of each frame, and the text printed during play. Each takes
// the parts it reads or writes: play's own state, the lattice it marks, the colours and
// camera it steers, and the run-time services with the cue log for its sounds.
#pragma once

#include "platform/machine/task.hpp"
#include "platform/machine/key.hpp"
#include "play/state.hpp"

namespace platform { struct Runtime; }
namespace sound { struct CueLog; }
namespace board { struct Lattice; struct RendererColours; }
namespace camera { struct ScreenConstants; struct Stereo; }

namespace play {

// keys.cpp
void handlePlayKey(platform::Runtime& rt, sound::CueLog& cues, PlayState& s, board::Lattice& lattice,
                   board::RendererColours& colours, camera::Stereo& stereo, const camera::ScreenConstants& screen,
                   platform::Key frameKey);

// player.cpp
enum class Direction { left, right, up, down, in, out };
void placePlayer(PlayState& s, board::Lattice& lattice);
void movePlayer(PlayState& s, board::Lattice& lattice, board::RendererColours& colours, camera::Stereo& stereo,
                Direction d);

// firing.cpp
void fireShot(platform::Runtime& rt, sound::CueLog& cues, PlayState& s, board::Lattice& lattice,
              board::RendererColours& colours);

// enemies.cpp
void createEnemySlots(Enemies& enemies);
void placeStartingEnemies(platform::Runtime& rt, Enemies& enemies, board::Lattice& lattice);
void checkPlayerHit(platform::Runtime& rt, sound::CueLog& cues, PlayState& s, board::Lattice& lattice);
void enemyStep(platform::Runtime& rt, PlayState& s, board::Lattice& lattice);
void freeSlot(Enemies& enemies, int slot);

// lives.cpp
void resetLivesAndDifficulty(PlayState& s);
void advanceDeathCountdown(PlayState& s, board::Lattice& lattice, board::RendererColours& colours,
                           camera::Stereo& stereo);
void respawnPlayer(PlayState& s, board::Lattice& lattice, board::RendererColours& colours, camera::Stereo& stereo);
// Returns true when the pause ended with Escape: the frame's key is then Escape.
platform::Task<bool> showDeathPause(platform::Runtime& rt, sound::CueLog& cues, Lives& lives, const camera::Stereo& stereo);
void applyKillRamp(platform::Runtime& rt, sound::CueLog& cues, PlayState& s);

// frame.cpp
// Game set-up: the flags cleared, the step and shot clocks at the game's start.
void startGameClocks(platform::Runtime& rt, Timers& t);
// Top of every frame, after the frame's first clock reading.
void startFrameClocks(platform::Runtime& rt, Timers& t, float frameStartTime);
// After the frame is drawn: trails and explosions age where the right half shows them.
void ageCells(const PlayState& s, board::Lattice& lattice, const camera::Stereo& stereo,
              const camera::ScreenConstants& screen);
// After ageCells: the end of the flash with the trail, then the player-cell guard.
void afterDrawing(const PlayState& s, board::Lattice& lattice, board::RendererColours& colours);

// hud.cpp
void drawPlayText(platform::Runtime& rt, PlayState& s, const camera::Stereo& stereo);
void drawDebugOverlay(platform::Runtime& rt, const PlayState& s, const camera::Stereo& stereo);

}  // namespace play
