// Frame timing: the average frame rate of a game and its line on the end screens.
#pragma once

#include <cstdint>

namespace platform { struct Runtime; }

namespace render {

struct FrameRate {
    // Frames of the current game, counted whole: a float counter would stop at 2^24.
    std::uint64_t frameCount = 0;
    float gameStartTime = 0.0f;  // clock reading at the start of the game's frame loop
    float gameEndTime = 0.0f;    // clock reading right after it ended
    float framesPerSecond = 0.0f;
};

void computeFramesPerSecond(platform::Runtime& rt, FrameRate& rate);
// shown: either display switch is on.
void showFramesPerSecond(platform::Runtime& rt, const FrameRate& rate, bool shown);

}  // namespace render
