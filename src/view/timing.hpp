// Frame timing: the average frame rate of a game and its line on the end screens.
#pragma once

namespace platform { struct Runtime; }

namespace view {

struct FrameRate {
    float frameCount = 0.0f;     // frames of the current game
    float gameStartTime = 0.0f;  // clock reading at the start of the game's frame loop
    float framesPerSecond = 0.0f;
};

void computeFramesPerSecond(platform::Runtime& rt, FrameRate& rate);
// shown: either display switch is on.
void showFramesPerSecond(platform::Runtime& rt, const FrameRate& rate, bool shown);

}  // namespace view
