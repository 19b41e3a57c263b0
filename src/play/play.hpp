// Play operations: key dispatch, player moves, the shot, enemies, lives and difficulty,
// play's clocks and its part of each frame, and the text printed during play. Each takes
// the parts it reads or writes: play's own state, the lattice it marks, the colours and
// camera it steers, and play's services (clock, draws, trap, cues, text).
#pragma once

#include "machine/task.hpp"
#include "machine/key.hpp"
#include "play/services.hpp"
#include "play/state.hpp"

namespace board { struct Lattice; struct RendererColours; }
namespace camera { struct ScreenConstants; struct Stereo; }

namespace play {

// keys.cpp
void handlePlayKey(const Services& sv, PlayState& s, board::Lattice& lattice,
                   board::RendererColours& colours, camera::Stereo& stereo, const camera::ScreenConstants& screen,
                   platform::Key frameKey);

// player.cpp
enum class Direction { left, right, up, down, in, out };
void placePlayer(PlayState& s, board::Lattice& lattice);
void movePlayer(PlayState& s, board::Lattice& lattice, board::RendererColours& colours, camera::Stereo& stereo,
                Direction d);

// firing.cpp
void fireShot(const Services& sv, PlayState& s, board::Lattice& lattice, board::RendererColours& colours);

// enemies.cpp
void createEnemySlots(Enemies& enemies);
void placeStartingEnemies(const Services& sv, Enemies& enemies, board::Lattice& lattice);
void checkPlayerHit(const Services& sv, PlayState& s, board::Lattice& lattice);
void enemyStep(const Services& sv, PlayState& s, board::Lattice& lattice);
void freeSlot(Enemies& enemies, int slot);

// lives.cpp
void resetLivesAndDifficulty(PlayState& s);
void advanceDeathCountdown(PlayState& s, board::Lattice& lattice, board::RendererColours& colours,
                           camera::Stereo& stereo);
void respawnPlayer(PlayState& s, board::Lattice& lattice, board::RendererColours& colours, camera::Stereo& stereo);
// Returns true when the pause ended with Escape: the frame's key is then Escape. Its key
// reads and the page it shows go through the services.
platform::Task<bool> showDeathPause(const Services& sv, Lives& lives, const camera::Stereo& stereo);
void applyKillRamp(const Services& sv, PlayState& s);

// frame.cpp
// Game set-up: the flags cleared, the step and shot clocks at the game's start.
void startGameClocks(const Services& sv, Timers& t);
// Top of every frame, after the frame's first clock reading.
void startFrameClocks(const Services& sv, Timers& t, float frameStartTime);
// After the frame is drawn: trails and explosions age where the right half shows them.
void ageCells(const PlayState& s, board::Lattice& lattice, const camera::Stereo& stereo,
              const camera::ScreenConstants& screen);
// After ageCells: the end of the flash with the trail, then the player-cell guard.
void afterDrawing(const PlayState& s, board::Lattice& lattice, board::RendererColours& colours);

// hud.cpp
void drawPlayText(const Services& sv, PlayState& s, const camera::Stereo& stereo);
void drawDebugOverlay(platform::TextOut out, const PlayState& s, const camera::Stereo& stereo);

}  // namespace play
