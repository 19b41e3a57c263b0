// The one-line summary of a recorded or replayed session: what a demo test compares.
#pragma once

#include <cstdint>
#include <string>

#include "machine/screen.hpp"

namespace app {

struct Game;

// FNV-1a over the pixels of a page.
std::uint64_t pageHash(const platform::Page& page);

// "games=2 game1=350/2 game2=0/0 frames=51234 seconds=42.79 cues=37 page=<hash>"; the
// frame rate is added when framesPerSecond is not negative.
std::string runSummary(const Game& g, double seconds, double framesPerSecond);

}  // namespace app
