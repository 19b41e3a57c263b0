// The headset menu.
#include "app/game.hpp"
#include "screens/screens.hpp"

namespace screens {
void selectHeadset(app::Game&) {}
}  // namespace screens
