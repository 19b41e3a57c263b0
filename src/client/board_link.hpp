// The game's link to a leaderboard: the headless run's (a session taken before the run, the
// games sent once it ends, the answers printed) and the window's (sessions taken and runs sent
// by a thread of its own, the answers shown as notices, runs kept while the board cannot be
// reached and sent at the next start).
#pragma once

#include <memory>

#include "app/board_play.hpp"

namespace client {

// The program's BoardMaker.
std::unique_ptr<app::BoardPlay> makeBoard(const app::BoardContext& context);

}  // namespace client
