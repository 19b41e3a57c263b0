// The settings of a window or page host at the start; the host core reports the ones the
// player changed (mute, view, full screen, window size) for the write-back.
#pragma once

#include "platform/present.hpp"

namespace platform {

// --fps-limit's values beside a rate: the unthrottled loop, and one frame of play per
// picture the display shows (the page's own loop follows the display unless told otherwise).
constexpr int kFpsUnthrottled = 0;
constexpr int kFpsFollowDisplay = -1;
#ifdef __EMSCRIPTEN__
constexpr int kDefaultFpsLimit = kFpsFollowDisplay;
#else
constexpr int kDefaultFpsLimit = kFpsUnthrottled;
#endif

// The window's smallest size (a quarter of the page) and the largest side it may be given.
constexpr int kMinWindowWidth = kScreenWidth / 4;
constexpr int kMinWindowHeight = kScreenHeight / 4;
constexpr int kMaxWindowSide = 16384;

// The window's settings at the start; the host reports the ones the player changed with
// its keys through Host::reportState.
struct WindowOptions {
    bool fullscreen = false;
    ScaleFilter filter = ScaleFilter::sharp;
    AspectMode aspect = AspectMode::classic;
    bool mute = false;
    int volume = 35;      // 0..100
    int fpsLimit = kDefaultFpsLimit;  // frames a second, or one of the two above
    int width = 0;        // window size when not full screen; 0: the default size
    int height = 0;
    ViewMode view = ViewMode::sbs;
    bool pauseOnFocusLoss = true;  // the window losing the focus (or minimised) pauses
    bool keepTuning = false;  // the stereo tuning is kept for the next run
    // Screens that wait for a key show a new picture at most three times a second (the
    // title's recolouring); false: every pass.
    bool calmFlashing = true;
};

}  // namespace platform
