// The SDL2 window host: window, keys, audio.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "host/gamepad.hpp"
#include "host/host_core.hpp"
#include "host/present.hpp"
#include "shell/window_options.hpp"

namespace platform {

// Returns null (and a message on stderr) when no display can be opened. The host core
// decides what its keys do (host_core.hpp); while paused the game's clock stands still, the
// sound is silent, "PAUSED" shows over the picture, and any game key resumes (and is dropped).
std::unique_ptr<HostPort> makeSdlHost(const WindowOptions& options);

// The running window host's sound device: none (the run plays silently), resting (paused),
// closed (the host sleeps) or playing; for tests.
enum class SoundDevice : std::uint8_t { none, resting, closed, playing };
SoundDevice soundDeviceState();

}  // namespace platform
