// The settings a window host starts with (the SDL window, the page): what the player sees,
// hears and presses, and the registry of them (kWindowSettingList): each entry names its
// member here, and everything else (the command line, the settings file, --help, the page's
// list, the options menu, the host core's apply and report) is made from the entries.
#pragma once

#include <algorithm>

#include "shell/bindings.hpp"
#include "host/present.hpp"
#include "shell/window_setting.hpp"
#include "machine/screen.hpp"

namespace platform {

// The sound's loudness, 0..kMaxVolume; every host and the headless WAV start at the default.
constexpr int kDefaultVolume = 35;
constexpr int kMaxVolume = 100;
constexpr int kVolumeStep = 5;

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

// The window's size when the player gave none: 1280 x 960 (1280 x 700 for square pixels),
// shrunk to fit a desktop whose usable area is usableWidth x usableHeight with room for the
// window's frame and title bar (0 x 0: the desktop is not known).
inline void defaultWindowSize(AspectMode aspect, int usableWidth, int usableHeight, int& width, int& height) {
    float w = 1280.0f;
    float h = aspect == AspectMode::square ? 700.0f : 960.0f;
    if (usableWidth > 0 && usableHeight > 0) {
        const float maxW = static_cast<float>(usableWidth) * 0.95f;
        const float maxH = static_cast<float>(usableHeight) * 0.92f;
        const float scale = std::min({1.0f, maxW / w, maxH / h});
        w *= scale;
        h *= scale;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
}

struct WindowOptions {
    bool fullscreen = false;
    ScaleFilter filter = ScaleFilter::sharp;
    AspectMode aspect = AspectMode::classic;
    bool mute = false;
    int volume = kDefaultVolume;     // 0..kMaxVolume
    int fpsLimit = kDefaultFpsLimit;  // frames a second, or one of the two above
    int width = 0;                   // window size when not full screen; 0: the default size
    int height = 0;
    ViewMode view = ViewMode::sbs;
    bool pauseOnFocusLoss = true;  // the window losing the focus (or minimised) pauses
    Bindings bindings = defaultBindings();  // the keys the player presses for the game's keys
    bool keepTuning = false;  // the stereo tuning is kept for the next run
    // Screens that wait for a key show a new picture at most three times a second (the
    // title's recolouring); false: every pass.
    bool calmFlashing = true;
};

constexpr std::string_view kFilterNames[] = {"nearest", "sharp", "smooth"};
constexpr std::string_view kAspectNames[] = {"classic", "square"};
constexpr int kFpsStops[] = {kFpsFollowDisplay, kFpsUnthrottled, 30, 60, 120};
std::size_t fpsLimitWords(int value, char* out, std::size_t size);

template <auto Member>
constexpr WindowSetting withField(WindowSetting s) {
    s.get = readSetting<Member>;
    s.set = writeSetting<Member>;
    return s;
}

// The window settings, in --help's order (window_settings.cpp derives the rest).
inline constexpr WindowSetting kWindowSettingList[] = {
    withField<&WindowOptions::mute>({.key = "mute", .menuPlace = 5, .option = "--mute", .label = "Mute", .help = "no sound",
                                     .page = true, .onPage = true}),
    withField<&WindowOptions::volume>({.key = "volume", .menuPlace = 4, .option = "--volume", .kind = WindowSettingKind::integer,
                                       .label = "Volume", .help = "sound volume", .min = 0, .max = kMaxVolume,
                                       .step = kVolumeStep, .page = true, .onPage = true}),
    withField<&WindowOptions::fullscreen>({.key = "fullscreen", .menuPlace = 7, .option = "--fullscreen", .label = "Full screen",
                                           .help = "start in full screen", .portOwned = true}),
    withField<&WindowOptions::filter>({.key = "filter", .menuPlace = 2, .option = "--filter", .kind = WindowSettingKind::choice,
                                       .label = "Scaling", .pageLabel = "Filter", .help = "scaling of the picture", .choices = kFilterNames,
                                       .page = true, .onPage = true}),
    withField<&WindowOptions::aspect>({.key = "aspect", .menuPlace = 3, .option = "--aspect", .kind = WindowSettingKind::choice,
                                       .label = "Aspect", .help = "4:3 picture, or the 640 x 350 pixels unstretched",
                                       .choices = kAspectNames, .page = true, .onPage = true}),
    withField<&WindowOptions::view>({.key = "view", .menuPlace = 1, .option = "--view", .kind = WindowSettingKind::choice,
                                     .label = "View mode", .pageLabel = "View",
                                     .help = "the picture: side by side, halves swapped, red/cyan anaglyph, one eye",
                                     .choicesOf = viewModeNames, .page = true, .onPage = true}),
    withField<&WindowOptions::fpsLimit>({.key = "fps_limit", .menuPlace = 6, .option = "--fps-limit",
                                         .kind = WindowSettingKind::integer, .label = "Frame-rate cap",
                                         .help = "at most N frames a second", .note = "default: the display's rate",
                                         .valueName = "N", .expected = "an integer from 0 (no limit) to 1000",
                                         .min = 0, .max = kMaxFpsLimit, .stops = kFpsStops,
                                         .words = fpsLimitWords, .page = true, .onPage = true}),
    withField<&WindowOptions::pauseOnFocusLoss>({.key = "pause_on_focus_loss", .menuPlace = 8, .option = "--no-focus-pause",
                                                 .label = "Pause on focus loss", .pageLabel = "Pause when hidden",
                                                 .help = "keep playing when the window loses the focus",
                                                 .flagValue = "false", .page = true, .onPage = true}),
    withField<&WindowOptions::keepTuning>({.key = "keep_tuning", .menuPlace = 9, .label = "Keep the stereo tuning",
                                           .help = "keep the stereo tuning from run to run, for each headset",
                                           .onPage = true}),
    withField<&WindowOptions::calmFlashing>({.key = "calm_flashing", .menuPlace = 10, .label = "Calm title",
                                             .help = "screens that wait for a key change their colours three times a second at most"}),
};

}  // namespace platform
