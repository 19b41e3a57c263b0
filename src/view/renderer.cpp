// The frame renderer.
#include "view/renderer.hpp"

#include "app/game.hpp"

namespace view {
void resetRendererColours(app::Game&) {}
void drawFrame(app::Game&) {}
void afterDrawing(app::Game&) {}
}  // namespace view
