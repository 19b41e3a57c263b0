// Frame rate of a game.
#include "view/timing.hpp"

#include "app/game.hpp"

namespace view {
void computeFramesPerSecond(app::Game&) {}
void showFramesPerSecond(app::Game&) {}
}  // namespace view
