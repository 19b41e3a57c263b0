// Frame timing: the average frame rate of a game and its line on the end screens.
#pragma once

namespace app { struct Game; }

namespace view {

void computeFramesPerSecond(app::Game& g);
void showFramesPerSecond(app::Game& g);

}  // namespace view
