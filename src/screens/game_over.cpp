// The game-over screen and its alternating wait.
#include "app/game.hpp"
#include "screens/screens.hpp"

namespace screens {
void showGameOver(app::Game&) {}
void waitAlternatingPages(app::Game&, int, bool) {}
}  // namespace screens
