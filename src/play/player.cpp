// The player's placement and moves.
#include "app/game.hpp"
#include "play/play.hpp"

namespace play {
void placePlayer(app::Game&) {}
void movePlayer(app::Game&, Direction) {}
}  // namespace play
