// The gamepad mapping every host shares: the buttons and left stick of a standard pad,
// as the host reads them, become the game's keys and the pause toggle.
// Callers: the window host (SDL's game controllers), later the browser host (its Gamepad
// API). The mapping holds no host types and allocates nothing.
//
//   d-pad, left stick    Left / Right / Up / Down arrows (across and up/down)
//   right shoulder       A (move in)        left shoulder   Z (move out)
//   A                    Space (fire)       Start           Escape
//   Back                 pause / resume
// The moves and fire repeat while held, as a held key does, marked as repeats so that
// they reach only play; Start and Back act once per press.
#pragma once

#include <array>
#include <cstdint>

#include "machine/keys.hpp"

namespace platform {

// The standard pad's buttons, in the order of the common controller layout.
enum class PadButton : std::uint8_t {
    a, b, x, y, back, guide, start, leftStick, rightStick, leftShoulder, rightShoulder,
    dpadUp, dpadDown, dpadLeft, dpadRight, count
};
constexpr std::uint32_t padBit(PadButton b) { return 1u << static_cast<unsigned>(b); }

// The pads as the host last read them (several pads are merged into one).
struct PadInput {
    std::uint32_t held = 0;     // padBit of each button held now
    std::uint32_t pressed = 0;  // buttons that went down since the last update, even if up again
    float stickX = 0.0f;        // left stick, -1 (left) .. 1 (right)
    float stickY = 0.0f;        // left stick, -1 (up) .. 1 (down)
};

// A stick direction counts past this deflection; a shaky or resting stick does nothing.
constexpr float kPadDeadZone = 0.5f;
// A held move or fire repeats after this long, then at this interval.
constexpr double kPadRepeatDelay = 0.4;
constexpr double kPadRepeatInterval = 0.05;

// What the mapping remembers between updates.
struct PadState {
    static constexpr std::size_t kControls = 9;
    std::uint32_t down = 0;  // bit per control held at the last update
    std::array<double, kControls> nextRepeat{};
};

struct PadResult {
    bool pauseToggled = false;  // Back was pressed
    bool pressed = false;       // some control went down (not a repeat)
};

// Called by a host after reading its pads; now: the host's seconds. Pushes a control's key
// when the control goes down (or was pressed and released since the last update), then
// its repeats while it stays down. Several updates late, a repeat comes once, not in a burst.
PadResult updatePad(PadState& state, const PadInput& input, double now, KeyBuffer& keys);

// Forgets the held controls (a pad went away): nothing repeats, the next press counts.
void resetPad(PadState& state);

}  // namespace platform
