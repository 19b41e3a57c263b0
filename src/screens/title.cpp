// The title screen.
#include "app/game.hpp"
#include "screens/screens.hpp"

namespace screens {
void showTitle(app::Game&) {}
}  // namespace screens
