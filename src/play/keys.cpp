// The play key dispatch.
#include "app/game.hpp"
#include "play/play.hpp"

namespace play {
void handlePlayKey(app::Game&, platform::Key) {}
}  // namespace play
