// Program flow: start-up, play-again loop, set-up of a game and the frame loop.
#include "app/flow.hpp"

#include "app/game.hpp"

namespace app {
void runProgram(Game&) {}
bool startUp(Game&) { return false; }
void setUpGame(Game&) {}
bool runFrame(Game&) { return true; }
bool playOneGame(Game&) { return false; }
}  // namespace app
