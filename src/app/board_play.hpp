// A run played for a leaderboard, as the program's flow and session see it. The flow calls
// it on the game's thread at a game's title, set-up and game over; it never waits for the
// network there (the window's side sends from a thread of its own).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "machine/demo.hpp"
#include "machine/random.hpp"

namespace platform { class HostCore; }

namespace app {

struct Options;

// The largest demo a run is entered with: what a board takes (about ninety minutes of play).
constexpr std::size_t kMaxBoardDemoBytes = 4u << 20;

class BoardPlay {
public:
    virtual ~BoardPlay() = default;
    // Game `game` (from 1) is about to show its title: its session may be asked for.
    virtual void titleShown(std::uint64_t game) = 0;
    // Game `game` is being set up: the generator is seeded for the game's session, or left as
    // it plays without a board.
    virtual void seedGame(std::uint64_t game, platform::RandomState& random) = 0;
    // Game `game` is over, before its game-over screen waits for a key: the recording so far
    // holds the whole game. seconds: the game's length on its own clock.
    virtual void gameOver(std::uint64_t game, float seconds) = 0;
    // The run has ended: what is still to send is sent, or kept, and the answers told.
    virtual void finish() = 0;
};

// What a board is made with.
struct BoardContext {
    const Options* options = nullptr;
    bool headless = false;
    platform::HostCore* host = nullptr;  // the window's, for its notices; null when headless
    const platform::Demo* recording = nullptr;  // the session's, in memory, from its start
    std::FILE* out = stdout;
    std::FILE* err = stderr;
};

// Makes the board for a run with a leaderboard set; null (after a line on err) when it cannot
// be played for, the run then plays as without one.
using BoardMaker = std::unique_ptr<BoardPlay> (*)(const BoardContext& context);

}  // namespace app
