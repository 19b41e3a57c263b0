// Window-system events for the window host's tests: key presses, the window closed or
// losing the focus, and SDL's virtual joystick as a pad plugged in and out. Each goes into
// SDL's event queue as the window system or a pad would send it, for the host's next pump.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "host/gamepad.hpp"

namespace testing_support {

// Queues the events of one key press: the key down (keyName: a script key name such as
// "left", "f9", "enter", "space", a keypad key "kp0".."kp9", "kpperiod", "kpenter", or one
// character; "" for none), then `text` as typed text when not empty. alt and ctrl hold those
// modifiers, numLock the Num Lock state the key comes with. keyName "close" queues the window
// being closed instead, "focus-lost" the window losing the focus; "pause" is the Pause key.
// False when SDL's video is not running or the name is unknown. Any thread may call it.
bool postSyntheticKeyPress(std::string_view keyName, std::string_view text, bool alt = false,
                           bool repeat = false, bool ctrl = false, bool numLock = true);

// Events queued and not yet taken by a pump.
std::size_t pendingEvents();

// What the window shows: the pixels of its surface as 0xRRGGBB, rows width apart. False when
// there is no window, or its surface is of another format than 32-bit RGB. The first call
// makes the surface (SDL makes it on first use): make it before anything is presented.
bool windowPicture(std::vector<std::uint32_t>& pixels, int& width, int& height);

// SDL's virtual joystick as a standard pad. Plugging one in (and out again) reaches the host
// as hot-plug events; its buttons and left stick (-1..1) change at the next pump.
// attachVirtualPad returns a handle, or -1 when SDL's game controllers are not running.
int attachVirtualPad();
bool setVirtualPadButton(int pad, platform::PadButton button, bool down);
bool setVirtualPadStick(int pad, float x, float y);
bool detachVirtualPad(int pad);

}  // namespace testing_support
