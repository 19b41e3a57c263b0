// Program flow: start-up, the play-again loop, one game's set-up, the frame loop.
#pragma once

#include "machine/task.hpp"
#include "screens/screens.hpp"

namespace app {

struct Game;

// Start-up through the end of the run. Returns when the program ends normally.
platform::Task<> runProgram(Game& g);
// Run constants, score table, headset menu (unless a headset was given), stereo presets and
// enemy slots; returns false when the headset menu was left with Escape.
platform::Task<bool> startUp(Game& g);
// Start-up with the headset given instead of chosen in the menu, and the score table as
// it stands (nothing loaded): for tests, benchmarks and tools that skip the menu.
void startUpWithHeadset(Game& g, screens::HeadsetKind headsetKind);
// Set-up of one game: the graphics pages, the seed, the lattice, player, enemies, lives,
// score and toggles, the opening jingle and the clock readings the frame loop starts from.
void setUpGame(Game& g);
// One frame; returns true when the game ends at its end test.
platform::Task<bool> runFrame(Game& g);
// The frame loop of one game, then the end-of-game path. Returns true to play again.
platform::Task<bool> playOneGame(Game& g);

}  // namespace app
