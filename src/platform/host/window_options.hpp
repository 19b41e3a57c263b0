// The settings a window host starts with (the SDL window, the page): what the player sees,
// hears and presses. Host-independent, so every host and the settings layer share it; the
// host core reports the ones the player changed (mute, view, full screen, window size).
#pragma once

#include "platform/host/bindings.hpp"
#include "platform/host/present.hpp"
#include "platform/machine/screen.hpp"

namespace platform {

// The sound's loudness, 0..kMaxVolume; every host and the headless WAV start at the default.
constexpr int kDefaultVolume = 35;
constexpr int kMaxVolume = 100;

// The window's smallest size (a quarter of the page) and the largest side it may be given.
constexpr int kMinWindowWidth = kScreenWidth / 4;
constexpr int kMinWindowHeight = kScreenHeight / 4;
constexpr int kMaxWindowSide = 16384;

// --fps-limit's values beside a rate: the unthrottled loop, and one frame of play per
// picture the display shows (the refresh rate it reports, 60 when it reports none), which
// every window and page follows unless told otherwise.
constexpr int kFpsUnthrottled = 0;
constexpr int kFpsFollowDisplay = -1;
constexpr int kDefaultFpsLimit = kFpsFollowDisplay;
// The highest frame-rate cap that can be asked for; 0 is no cap.
constexpr int kMaxFpsLimit = 1000;

struct WindowOptions {
    bool fullscreen = false;
    ScaleFilter filter = ScaleFilter::sharp;
    AspectMode aspect = AspectMode::classic;
    bool mute = false;
    int volume = kDefaultVolume;      // 0..kMaxVolume
    int fpsLimit = kDefaultFpsLimit;  // frames a second, or one of the two above
    int width = 0;                    // window size when not full screen; 0: the default size
    int height = 0;
    ViewMode view = ViewMode::sbs;
    bool pauseOnFocusLoss = true;  // the window losing the focus (or minimised) pauses
    Bindings bindings = defaultBindings();  // the keys the player presses for the game's keys
    bool keepTuning = false;  // the stereo tuning is kept for the next run
    // Screens that wait for a key show a new picture at most three times a second (the
    // title's recolouring); false: every pass.
    bool calmFlashing = true;
};

}  // namespace platform
