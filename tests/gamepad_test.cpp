// The shared gamepad mapping: which key each control gives, the dead zone, the held-key
// repeat and the pause toggle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/gamepad.hpp"
#include "files/keyscript.hpp"

namespace {

using platform::KeyOrigin;
using platform::PadButton;
using platform::PadInput;
using platform::padBit;

struct Update {
    double time;
    PadInput input;
};

// Runs the updates; each key pushed as "name" (a press) or "name+" (a repeat), with
// "PAUSE" where Back toggled the pause.
std::vector<std::string> run(const std::vector<Update>& updates) {
    platform::PadState state;
    platform::KeyBuffer keys;
    std::vector<std::string> out;
    for (const Update& u : updates) {
        if (updatePad(state, u.input, u.time, keys).pauseToggled) out.push_back("PAUSE");
        while (keys.count > 0) {
            const bool repeat = keys.origins[keys.head] == KeyOrigin::repeat;
            out.push_back(platform::keyName(platform::popKey(keys)) + (repeat ? "+" : ""));
        }
    }
    return out;
}

// Updates every `step` seconds from `from` to `to` with the same input.
std::vector<Update> held(PadInput input, double from, double to, double step = 0.01) {
    std::vector<Update> u;
    const int n = static_cast<int>((to - from) / step + 0.5);
    for (int i = 0; i <= n; ++i) {
        u.push_back({from + i * step, input});
        input.pressed = 0;  // the press is reported once
    }
    return u;
}

PadInput press(PadButton b) { return {padBit(b), padBit(b), 0.0f, 0.0f}; }
PadInput stick(float x, float y) { return {0, 0, x, y}; }

TEST(Gamepad, EachControlGivesItsKeyOnce) {
    struct Case { PadButton button; const char* key; };
    const Case cases[] = {
        {PadButton::dpadLeft, "left"}, {PadButton::dpadRight, "right"}, {PadButton::dpadUp, "up"},
        {PadButton::dpadDown, "down"}, {PadButton::rightShoulder, "a"}, {PadButton::leftShoulder, "z"},
        {PadButton::a, "space"}, {PadButton::start, "esc"}, {PadButton::back, "PAUSE"},
        {PadButton::b, nullptr}, {PadButton::guide, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.button));
        // Pressed, held a little (less than the repeat delay), released.
        std::vector<Update> u = held(press(c.button), 0.0, 0.3);
        u.push_back({0.31, PadInput{}});
        const std::vector<std::string> expected =
            c.key ? std::vector<std::string>{c.key} : std::vector<std::string>{};
        EXPECT_EQ(run(u), expected);
    }
}

TEST(Gamepad, HeldMovesAndFireRepeatMarkedStartAndBackDoNot) {
    // Down at 0; repeats at 0.40, 0.45 and 0.50.
    EXPECT_EQ(run(held(press(PadButton::dpadLeft), 0.0, 0.5)),
              (std::vector<std::string>{"left", "left+", "left+", "left+"}));
    EXPECT_EQ(run(held(press(PadButton::a), 0.0, 0.5)),
              (std::vector<std::string>{"space", "space+", "space+", "space+"}));
    EXPECT_EQ(run(held(press(PadButton::start), 0.0, 2.0)), (std::vector<std::string>{"esc"}));
    EXPECT_EQ(run(held(press(PadButton::back), 0.0, 2.0)), (std::vector<std::string>{"PAUSE"}));
    // An update long overdue brings one repeat, not a burst, and the repeat goes on in step.
    std::vector<Update> late = {{0.0, press(PadButton::a)}, {2.0, {padBit(PadButton::a), 0, 0, 0}},
                                {2.02, {padBit(PadButton::a), 0, 0, 0}}, {2.05, {padBit(PadButton::a), 0, 0, 0}}};
    EXPECT_EQ(run(late), (std::vector<std::string>{"space", "space+", "space+"}));
}

TEST(Gamepad, StickHasADeadZoneAndMovesLikeTheDpad) {
    EXPECT_EQ(run(held(stick(-0.45f, 0.45f), 0.0, 1.0)), std::vector<std::string>{});  // resting, shaky
    EXPECT_EQ(run(held(stick(-0.8f, 0.1f), 0.0, 0.4)), (std::vector<std::string>{"left", "left+"}));
    EXPECT_EQ(run(held(stick(0.9f, 0.0f), 0.0, 0.1)), (std::vector<std::string>{"right"}));
    EXPECT_EQ(run(held(stick(0.0f, -0.7f), 0.0, 0.1)), (std::vector<std::string>{"up"}));
    EXPECT_EQ(run(held(stick(0.0f, 1.0f), 0.0, 0.1)), (std::vector<std::string>{"down"}));
    // Back to rest and out again: a new press.
    std::vector<Update> u = held(stick(1.0f, 0.0f), 0.0, 0.1);
    u.push_back({0.11, stick(0.2f, 0.0f)});
    u.push_back({0.12, stick(1.0f, 0.0f)});
    EXPECT_EQ(run(u), (std::vector<std::string>{"right", "right"}));
}

TEST(Gamepad, APressReleasedBeforeTheUpdateCountsOnce) {
    // Down and up between two updates: the host reports the press, not the hold.
    const std::vector<Update> u = {{0.0, PadInput{}}, {0.1, {0, padBit(PadButton::a), 0, 0}}, {0.2, PadInput{}}};
    EXPECT_EQ(run(u), (std::vector<std::string>{"space"}));
    // Released and pressed again between updates while it looked held throughout.
    const std::vector<Update> again = {{0.0, press(PadButton::a)}, {0.1, press(PadButton::a)}};
    EXPECT_EQ(run(again), (std::vector<std::string>{"space", "space"}));
}

}  // namespace
