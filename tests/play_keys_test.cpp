// The play key dispatch: every entry of the key table, alive and dying, and keys outside it.
#include <gtest/gtest.h>

#include "play_support.hpp"

namespace {

using platform::Key;
using testing_support::PlayTest;

// Presses one key per case through play::handlePlayKey and compares camera, toggles, player, cue
// count and one lattice cell with the state before the press. A table row holds the change
// expected of its key, so a zero or false field asserts that the key leaves that value alone. Each
// row runs twice, alive and with a death countdown running, where the expected move and shot are
// cancelled. A separate fixture presses the two toggle keys repeatedly.
struct KeyCase {
    const char* name;
    Key key;
    float dZoom, dSpacing;
    int dFudge;
    // dTextShift is checked on three values: the shift itself and both text columns. Key 7 has -1
    // here, so all three must drop by one.
    float dShiftX, dShiftY, dTextShift;
    bool debugOn, fpsOn;        // toggles after one press from 0
    float dx, dy, dz;           // player move (only while alive)
    bool fires;                 // a shot (only while alive)
};

const KeyCase kTable[] = {
    {"zoomIn", Key::ch('.'), 50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, false},
    {"zoomOut", Key::ch(','), -50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, false},
    {"spacingDown", Key::ch('['), 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, false},
    {"spacingUp", Key::ch(']'), 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, false},
    {"fudgeIn", Key::ch('('), 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, false},
    {"fudgeOut", Key::ch(')'), 0, 0, -2, 0, 0, 0, 0, 0, 0, 0, 0, false},
    {"shiftLeft", Key::ch('7'), 0, 0, 0, -8, 0, -1, 0, 0, 0, 0, 0, false},
    {"shiftRight", Key::ch('0'), 0, 0, 0, 8, 0, 1, 0, 0, 0, 0, 0, false},
    {"shiftUp", Key::ch('9'), 0, 0, 0, 0, -5, 0, 0, 0, 0, 0, 0, false},
    {"shiftDown", Key::ch('8'), 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, false},
    {"debugToggle", Key::ch('`'), 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, false},
    {"fpsToggle", Key::ch('!'), 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, false},
    {"left", Key::extended(75), 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0, false},
    {"right", Key::extended(77), 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, false},
    {"up", Key::extended(72), 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, false},
    {"down", Key::extended(80), 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, false},
    {"in", Key::ch('A'), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, false},
    {"out", Key::ch('Z'), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, false},
    {"fire", Key::ch(' '), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, true},
    // The frame loop upper-cases at the read, so a typed "a" and "z" arrive as "A" and "Z".
    {"lowerA", platform::upperCase(Key::ch('a')), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, false},
    {"lowerZ", platform::upperCase(Key::ch('z')), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, false},
    // Outside the table: nothing at all.
    {"none", Key::none(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, false},
    {"escape", Key::ch(platform::kEscape), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, false},
    {"Q", Key::ch('Q'), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, false},
    {"rawLowerA", Key::ch('a'), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, false},
    {"scanCodeAsCharacter", Key::ch(75), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, false},
    {"F1", Key::extended(platform::scan::f1), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, false},
    {"home", Key::extended(platform::scan::home), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, false},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in KeyCase's namespace; a
// failure then shows the row's name, not the raw bytes of the struct.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class PlayKeys : public PlayTest, public ::testing::WithParamInterface<std::tuple<KeyCase, bool>> {};

TEST_P(PlayKeys, ActsExactlyAsItsTableEntry) {
    const auto& [c, dying] = GetParam();
    putPlayer(3.0f, 3.0f, 4.0f);  // every move is allowed from here
    if (dying) g.play.lives.deathCountdown = 2.0f;
    const camera::Stereo s0 = g.stereo;
    const play::Player p0 = g.play.player;
    const auto cues0 = g.cues.total;

    play::handlePlayKey(testing_support::servicesOf(g), g.play, g.lattice, g.colours, g.stereo, g.screen, c.key);

    const camera::Stereo& s = g.stereo;
    EXPECT_EQ(s.Zoom, s0.Zoom + c.dZoom);
    EXPECT_EQ(s.Spacing, s0.Spacing + c.dSpacing);
    EXPECT_EQ(s.RiftFudge, s0.RiftFudge + c.dFudge);
    EXPECT_EQ(s.pictureShiftX, s0.pictureShiftX + c.dShiftX);
    EXPECT_EQ(s.pictureShiftY, s0.pictureShiftY + c.dShiftY);
    EXPECT_EQ(s.textShift, s0.textShift + c.dTextShift);
    // Only the horizontal shifts recompute the text columns ("(" and ")" leave them).
    EXPECT_EQ(s.leftTextColumn, s0.leftTextColumn + c.dTextShift);
    EXPECT_EQ(s.rightTextColumn, s0.rightTextColumn + c.dTextShift);
    EXPECT_EQ(g.play.toggles.debugOverlayOn, c.debugOn);
    EXPECT_EQ(g.play.toggles.showFpsAtEnd, c.fpsOn);

    // A dying player neither moves nor takes the camera along, so a factor of 0 cancels those
    // changes. The checks above have no factor: zoom, shift and toggle keys must work during a
    // death too.
    const float live = dying ? 0.0f : 1.0f;
    EXPECT_EQ(g.play.player.x, p0.x + c.dx * live);
    EXPECT_EQ(g.play.player.y, p0.y + c.dy * live);
    EXPECT_EQ(g.play.player.z, p0.z + c.dz * live);
    // The camera follows by two units per cell: left has dx -1, so cameraX drops by 2.
    EXPECT_EQ(s.cameraX, s0.cameraX + 2.0f * c.dx * live);
    EXPECT_EQ(s.cameraY, s0.cameraY + 2.0f * c.dy * live);
    const bool fired = c.fires && !dying;
    EXPECT_EQ(g.cues.total, cues0 + (fired ? 1u : 0u));
    // The player stands at depth 4 and moves at most one plane, so a move cannot touch depth 2. A
    // shot must mark it although it lies nearer than the player.
    EXPECT_EQ(cell(3.0f, 3.0f, 2.0f), fired ? board::code::shotTrail : board::depthColourOf(g.lattice, 2.0f));
}

INSTANTIATE_TEST_SUITE_P(PlayKeysTable, PlayKeys, ::testing::Combine(::testing::ValuesIn(kTable), ::testing::Bool()),
                         [](const auto& p) {
                             // GoogleTest needs unique names without punctuation, so rows carry
                             // words instead of the key characters; the suffix separates the two
                             // runs, as in fire_alive and fire_dying.
                             return std::string(std::get<0>(p.param).name) +
                                    (std::get<1>(p.param) ? "_dying" : "_alive");
                         });

class PlayKeysToggles : public PlayTest {};

TEST_F(PlayKeysToggles, FlipBackOnTheSecondPress) {
    for (int press = 1; press <= 3; ++press) {
        play::handlePlayKey(testing_support::servicesOf(g), g.play, g.lattice, g.colours, g.stereo, g.screen, Key::ch('`'));
        play::handlePlayKey(testing_support::servicesOf(g), g.play, g.lattice, g.colours, g.stereo, g.screen, Key::ch('!'));
        // Presses 1, 2 and 3 expect on, off, on. Both keys are pressed in each pass, so one toggle
        // disturbing the other would show too.
        const bool expected = press % 2 == 1;
        EXPECT_EQ(g.play.toggles.debugOverlayOn, expected);
        EXPECT_EQ(g.play.toggles.showFpsAtEnd, expected);
    }
}

}  // namespace
