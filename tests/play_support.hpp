// Play's own state for play tests, set up as a game starts it: lattice, Other preset, player
// on its start cell, all enemy slots free, lives and difficulty at their start values, a
// fine clock; draws scripted through play's services.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "machine/clock.hpp"
#include "machine/graphics.hpp"
#include "machine/keys.hpp"
#include "machine/random.hpp"
#include "machine/runtime.hpp"
#include "machine/text.hpp"
#include "play/play.hpp"
#include "play/services.hpp"
#include "play/state.hpp"
#include "sound/cues.hpp"
#include "test_host.hpp"
#include "board/lattice.hpp"
#include "camera/stereo.hpp"

namespace testing_support {

// What play works on, and nothing of the run around it: the renderer's state, play's state
// and the cue log; draws handed out before the generator's.
struct PlayWorld : RenderWorld {
    play::PlayState play;
    sound::CueLog cues;
    ScriptedDraws draws;
};

inline float worldClock(void* world) { return platform::readClock(static_cast<PlayWorld*>(world)->rt); }
inline float worldDraw(void* world) {
    PlayWorld& w = *static_cast<PlayWorld*>(world);
    return w.draws.next(w.rt.random);
}

inline platform::Runtime& worldRuntime(void* world) { return static_cast<PlayWorld*>(world)->rt; }
inline void worldClearScreen(void* world) { platform::clearScreen(worldRuntime(world)); }
inline void worldFlipPages(void* world) { platform::flipPages(worldRuntime(world)); }
inline void worldShowActivePage(void* world) { platform::showActivePage(worldRuntime(world)); }
inline platform::KeyRead worldReadKey(void* world, platform::KeyWait wait) {
    return platform::readKey(worldRuntime(world), wait);
}

// Play's services on the world: its clock, the scripted draws then its generator, its trap,
// its music queue and cue log, its screen, pages and keys.
inline play::Services servicesOf(PlayWorld& w) {
    return play::Services{.machine = &w,
                          .readClock = &worldClock,
                          .draw = &worldDraw,
                          .errorFlag = w.rt.errorFlag,
                          .cues = sound::cueSinkOf(w.rt, w.cues),
                          .text = platform::TextOut(w.rt),
                          .clearScreen = &worldClearScreen,
                          .flipPages = &worldFlipPages,
                          .showActivePage = &worldShowActivePage,
                          .readKey = &worldReadKey};
}

// A game as play starts it: lattice, plain preset, the player on its start cell, lives and
// difficulty at their start values.
inline void startPlay(PlayWorld& g) {
    g.rt.clock.fine = true;
    board::resetLattice(g.lattice);
    camera::applyStereoPresets(g.stereo, g.screen, camera::HeadsetKind::other);
    play::createEnemySlots(g.play.enemies);
    play::placePlayer(g.play, g.lattice);
    play::resetLivesAndDifficulty(g.play);
}

// An active enemy in a slot, with its marks, as a spawn leaves it.
inline void putEnemy(PlayWorld& g, int slot, float x, float y, float z) {
    g.play.enemies.slots[slot] = {x, y, z, true};
    board::codeAt(g.lattice, x, y, z) = board::code::enemy;
    board::codeAt(g.lattice, x, board::kFloorRowF, z) = board::code::shadow;
}

class PlayTest : public ::testing::Test {
protected:
    WorldFixture<PlayWorld> f;
    PlayWorld& g = f.g();

    void SetUp() override { startPlay(g); }

    // Draws handed out first by the random service, in order.
    void script(std::initializer_list<float> values) {
        g.draws.values.assign(values);
        g.draws.taken = 0;
    }
    std::size_t drawsTaken() const { return g.draws.taken; }
    play::Services sv() { return servicesOf(g); }

    std::int16_t& cell(float x, float y, float z) { return board::codeAt(g.lattice, x, y, z); }

    void putEnemy(int slot, float x, float y, float z) { testing_support::putEnemy(g, slot, x, y, z); }

    // The player moved to a cell with its marks (no camera change), from the start cell.
    void putPlayer(float x, float y, float z) {
        cell(g.play.player.x, g.play.player.y, g.play.player.z) = board::depthColourOf(g.lattice, g.play.player.z);
        cell(g.play.player.x, 6.0f, g.play.player.z) = board::code::hiddenFloor;
        cell(g.play.player.x, g.play.player.y, 8.0f) = board::depthColourOf(g.lattice, 8.0f);
        g.play.player.x = x;
        g.play.player.y = y;
        g.play.player.z = z;
        cell(x, y, z) = board::code::player;
        cell(x, 6.0f, z) = board::code::shadow;
        if (z != 8.0f) cell(x, y, 8.0f) = board::code::aimMarker;
    }

    // The cues started since the log stood at `from`.
    std::vector<sound::Cue> cuesSince(std::uint64_t from) const {
        std::vector<sound::Cue> out;
        for (std::uint64_t i = from; i < g.cues.total; ++i) out.push_back(g.cues.recent[i % sound::CueLog::kCapacity]);
        return out;
    }

    std::string row(int r) const { return platform::rowText(g.rt.screen.pages[0], r); }
};

// An 80-column row with texts placed at 1-based columns.
inline std::string rowWith(std::initializer_list<std::pair<int, std::string>> parts) {
    std::string r(80, ' ');
    for (const auto& [column, text] : parts) r.replace(static_cast<std::size_t>(column - 1), text.size(), text);
    return r;
}

}  // namespace testing_support
