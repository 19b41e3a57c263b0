// Lives, the dying period, the respawn and pause, and the difficulty ramp.
#include "app/game.hpp"
#include "play/play.hpp"

namespace play {
void resetLivesAndDifficulty(app::Game&) {}
void advanceDeathCountdown(app::Game&) {}
void respawnPlayer(app::Game&) {}
bool showDeathPause(app::Game&) { return false; }
void applyKillRamp(app::Game&) {}
}  // namespace play
