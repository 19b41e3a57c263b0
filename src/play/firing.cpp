// The shot, its hits and the score.
#include "app/game.hpp"
#include "play/play.hpp"

namespace play {
void fireShot(app::Game&) {}
}  // namespace play
