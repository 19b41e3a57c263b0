// The shared gamepad mapping: pad controls to game keys, with the held-key repeat.
#include "host/gamepad.hpp"

#include <iterator>

namespace platform {

namespace {

enum class Control : std::uint8_t { left, right, up, down, in, out, fire, escape, pause };

struct ControlMap {
    Control control;
    std::uint32_t buttons;  // the buttons that work it
    Key key;                // none for pause
    bool repeats;
};

constexpr ControlMap kControlMap[] = {
    {Control::left, padBit(PadButton::dpadLeft), Key::extended(scan::left), true},
    {Control::right, padBit(PadButton::dpadRight), Key::extended(scan::right), true},
    {Control::up, padBit(PadButton::dpadUp), Key::extended(scan::up), true},
    {Control::down, padBit(PadButton::dpadDown), Key::extended(scan::down), true},
    {Control::in, padBit(PadButton::rightShoulder), Key::ch('a'), true},
    {Control::out, padBit(PadButton::leftShoulder), Key::ch('z'), true},
    {Control::fire, padBit(PadButton::a), Key::ch(kSpace), true},
    {Control::escape, padBit(PadButton::start), Key::ch(kEscape), false},
    {Control::pause, padBit(PadButton::back), Key::none(), false},
};
static_assert(std::size(kControlMap) == PadState::kControls);

constexpr std::uint32_t controlBit(Control c) { return 1u << static_cast<unsigned>(c); }

// The stick's share of a control: past the dead zone in that control's direction.
bool stickWorks(Control c, const PadInput& in) {
    switch (c) {
        case Control::left: return in.stickX < -kPadDeadZone;
        case Control::right: return in.stickX > kPadDeadZone;
        case Control::up: return in.stickY < -kPadDeadZone;
        case Control::down: return in.stickY > kPadDeadZone;
        default: return false;
    }
}

}  // namespace

PadResult updatePad(PadState& state, const PadInput& input, double now, KeyBuffer& keys) {
    PadResult result;
    std::uint32_t down = 0;
    for (const ControlMap& m : kControlMap) {
        const std::uint32_t bit = controlBit(m.control);
        const bool held = (input.held & m.buttons) != 0 || stickWorks(m.control, input);
        const bool wasDown = (state.down & bit) != 0;
        // A press since the last update counts once, even when already released again.
        const bool tapped = (input.pressed & m.buttons) != 0;
        if (held) down |= bit;
        const bool wentDown = tapped || (held && !wasDown);
        double& next = state.nextRepeat[static_cast<std::size_t>(m.control)];
        if (wentDown) {
            result.pressed = true;
            if (m.control == Control::pause) {
                result.pauseToggled = true;
            } else {
                pushKey(keys, m.key, KeyOrigin::press);
            }
            next = now + kPadRepeatDelay;
        } else if (held && m.repeats && now >= next) {
            pushKey(keys, m.key, KeyOrigin::repeat);
            next += kPadRepeatInterval;
            if (next <= now) next = now + kPadRepeatInterval;  // late: one repeat, then in step
        }
    }
    state.down = down;
    return result;
}

void resetPad(PadState& state) { state = PadState{}; }

}  // namespace platform
