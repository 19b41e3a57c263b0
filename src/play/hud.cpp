// The play text rows and the debug overlay.
#include "app/game.hpp"
#include "play/play.hpp"

namespace play {
void drawPlayText(app::Game&) {}
void drawDebugOverlay(app::Game&) {}
}  // namespace play
