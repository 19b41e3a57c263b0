// Enemy slots, the timed enemy step and the hit on the player.
#include "app/game.hpp"
#include "play/play.hpp"

namespace play {
void createEnemySlots(app::Game&) {}
void placeStartingEnemies(app::Game&) {}
void checkPlayerHit(app::Game&) {}
void enemyStep(app::Game&) {}
void freeSlot(app::Game&, int) {}
}  // namespace play
