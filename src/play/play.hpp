// Play operations: key dispatch, player moves, the shot, enemies, lives and difficulty,
// and the text printed during play.
#pragma once

#include "platform/key.hpp"

namespace app { struct Game; }

namespace play {

// keys.cpp
void handlePlayKey(app::Game& g, platform::Key frameKey);

// player.cpp
enum class Direction { left, right, up, down, in, out };
void placePlayer(app::Game& g);
void movePlayer(app::Game& g, Direction d);

// firing.cpp
void fireShot(app::Game& g);

// enemies.cpp
void createEnemySlots(app::Game& g);
void placeStartingEnemies(app::Game& g);
void checkPlayerHit(app::Game& g);
void enemyStep(app::Game& g);
void freeSlot(app::Game& g, int slot);

// lives.cpp
void resetLivesAndDifficulty(app::Game& g);
void advanceDeathCountdown(app::Game& g);
void respawnPlayer(app::Game& g);
// Returns true when the pause ended with Escape (frameKey then holds Escape).
bool showDeathPause(app::Game& g);
void applyKillRamp(app::Game& g);

// hud.cpp
void drawPlayText(app::Game& g);
void drawDebugOverlay(app::Game& g);

}  // namespace play
