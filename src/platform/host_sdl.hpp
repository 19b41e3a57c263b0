// The SDL2 window host: window, keys, audio.
#pragma once

#include <memory>

#include "platform/host.hpp"

namespace platform {

enum class ScaleFilter { nearest, sharp, smooth };
enum class AspectMode { classic, square };

struct WindowOptions {
    bool fullscreen = false;
    ScaleFilter filter = ScaleFilter::sharp;
    AspectMode aspect = AspectMode::classic;
    bool mute = false;
    int volume = 35;      // 0..100
    int fpsLimit = 0;     // 0: unthrottled
};

// Returns null (and a message on stderr) when no display can be opened.
std::unique_ptr<Host> makeSdlHost(Runtime& rt, const WindowOptions& options);

}  // namespace platform
