// The SDL2 window host: window, keys, audio.
#pragma once

#include <memory>
#include <string_view>

#include "platform/gamepad.hpp"
#include "platform/host.hpp"
#include "platform/present.hpp"

namespace platform {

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
    int fpsLimit = 0;     // 0: unthrottled
    int width = 0;        // window size when not full screen; 0: the default size
    int height = 0;
    ViewMode view = ViewMode::sbs;
    bool pauseOnFocusLoss = true;  // the window losing the focus (or minimised) pauses
};

// Returns null (and a message on stderr) when no display can be opened.
// The host plays rt.music from its audio thread: destroy it before rt.
// Host keys, never passed to the game: Alt+Enter and F11 full screen, F12 saves what is
// shown (the view mode's picture at its shown shape) as zarn3d-NNNN.png in the current
// directory, Ctrl+M mute, Ctrl+V the next view mode, Pause (or Ctrl+P) pauses and
// resumes. While paused the game's clock stands still, the sound is silent, "PAUSED"
// shows over the picture, and any game key resumes (and is dropped).
std::unique_ptr<Host> makeSdlHost(Runtime& rt, const WindowOptions& options);

// Tests only: queues the events the window system sends for one key press, for the
// next service() to map: the key down (keyName: a script key name such as "left",
// "f9", "enter", "space", or one character; "" for none), then `text` as typed text
// when not empty; alt and ctrl hold those modifiers. keyName "close" queues the window
// being closed instead, "focus-lost" the window losing the focus; "pause" is the Pause key.
// Returns false when no SDL host is running or the name is unknown.
bool postSyntheticKeyPress(std::string_view keyName, std::string_view text, bool alt = false,
                           bool repeat = false, bool ctrl = false);

// Tests only: SDL's virtual joystick as a standard pad. Plugging one in (and out again)
// reaches the host as hot-plug events; its buttons and left stick (-1..1) change at the
// next service(). attachVirtualPad returns a handle, or -1 when no SDL host is running.
int attachVirtualPad();
bool setVirtualPadButton(int pad, PadButton button, bool down);
bool setVirtualPadStick(int pad, float x, float y);
bool detachVirtualPad(int pad);

// Tests only: whether the running host's sound device is playing (its callback runs), resting
// (paused), closed after a longer rest, or there is none.
enum class SoundDevice : std::uint8_t { none, resting, closed, playing };
SoundDevice soundDeviceState();

}  // namespace platform
