// Play frames, measured against BM_Floor (bench_platform.cpp) in the same run: one complete
// frame in a busy state with the overlay off and on, and the whole frame loop through the
// services (app::runFrame on the headless host).
#include <benchmark/benchmark.h>

#include <memory>

#include "app/flow.hpp"
#include "app/game.hpp"
#include "machine/graphics.hpp"
#include "host/host_core.hpp"
#include "ports/headless/host_headless.hpp"
#include "machine/keys.hpp"
#include "play/play.hpp"
#include "board/lattice.hpp"
#include "render/renderer.hpp"
#include "camera/stereo.hpp"

namespace {

constexpr float kFloor = static_cast<float>(board::kFloorRow);

// The start-up of a run without the menu (the Other headset), then a game's set-up.
// One frame as a program of its own, for a host core to run.
platform::Task<> oneFrame(app::Game& g, bool& ended) { ended = co_await app::runFrame(g); }

void startGame(app::Game& g) {
    g.scores.save = false;
    app::startUpWithHeadset(g, screens::HeadsetKind::other);
    app::setUpGame(g);
}

// Ten enemies, a trail along the player's column, explosions at every stage, a score and
// lives on rows 20 and 21. trailExpired and enemyStepRan stay false, so drawing the frame
// changes nothing and every iteration draws the same state.
std::unique_ptr<app::Game> busyGame(bool overlay) {
    auto game = std::make_unique<app::Game>();
    app::Game& g = *game;
    startGame(g);
    board::Lattice& l = g.lattice;
    const float enemies[10][3] = {{1, 1, 8}, {2, 1, 8}, {6, 5, 8}, {5, 3, 7}, {1, 4, 6},
                                  {4, 4, 5}, {6, 1, 4}, {2, 5, 3}, {5, 2, 2}, {1, 2, 1}};
    for (int i = 0; i < 10; ++i) {
        play::EnemySlot& e = g.play.enemies.slots[i + 1];
        if (e.active) {  // a starting enemy leaves its cell first
            board::codeAt(l, e.x, e.y, e.z) = board::depthColourOf(l, e.z);
            board::codeAt(l, e.x, kFloor, e.z) = board::code::hiddenFloor;
        }
        e = {enemies[i][0], enemies[i][1], enemies[i][2], 1};
        board::codeAt(l, e.x, e.y, e.z) = board::code::enemy;
        board::codeAt(l, e.x, kFloor, e.z) = board::code::shadow;
    }
    const play::Player& p = g.play.player;
    for (float z = 1.0f; z <= 8.0f; z = z + 1.0f) {
        std::int16_t& c = board::codeAt(l, p.x, p.y, z);
        if (c < board::code::firstContent) c = board::code::shotTrail;
    }
    const int explosions[5][3] = {{4, 1, 8}, {2, 3, 6}, {5, 5, 4}, {3, 4, 2}, {6, 3, 1}};
    for (int i = 0; i < 5; ++i)
        l.cells[explosions[i][0]][explosions[i][1]][explosions[i][2]].code =
            static_cast<std::int16_t>(board::code::explosionFirst + i);
    g.colours.playerDotColour = g.colours.flashColour;
    g.colours.markerDotColour = static_cast<float>(g.colours.flashColour);
    g.play.scoring.score = 12350.0f;
    g.play.scoring.Kills = 41.0f;
    g.play.toggles.debugOverlayOn = overlay;
    g.play.timers.trailExpired = false;
    g.play.timers.enemyStepRan = false;
    return game;
}


void playFrame(benchmark::State& state, bool overlay) {
    auto game = busyGame(overlay);
    app::Game& g = *game;
    const play::Services services = play::machineServices(g.rt, g.cues);
    for (auto _ : state) {
        render::beginFrame(g.rt, g.framePages);
        render::drawFrame(g.rt, g.dotPlan, g.lattice, g.colours, g.stereo, g.screen, g.play.lives.deathCountdown == 0.0f,
                          &g.framePages);
        play::ageCells(g.play, g.lattice, g.stereo, g.screen);
        play::afterDrawing(g.play, g.lattice, g.colours);
        play::drawDebugOverlay(g.rt, g.play, g.stereo);
        play::drawPlayText(services, g.play, g.stereo);
        render::showFrame(g.rt, g.framePages, !overlay);
        benchmark::DoNotOptimize(platform::visiblePage(g.rt.screen).pixels.data());
        benchmark::ClobberMemory();
    }
}

void BM_PlayFrameBusy(benchmark::State& state) { playFrame(state, false); }
BENCHMARK(BM_PlayFrameBusy);

void BM_PlayFrameBusyOverlay(benchmark::State& state) { playFrame(state, true); }
BENCHMARK(BM_PlayFrameBusyOverlay);

// The busy frame's lattice drawing alone, over the picture it drew before (no clearing),
// so the page stays in the caches: what the drawing itself costs.
void BM_PlayDrawingOnly(benchmark::State& state) {
    auto game = busyGame(false);
    app::Game& g = *game;
    platform::clearScreen(g.rt);
    for (auto _ : state) {
        render::drawFrame(g.rt, g.dotPlan, g.lattice, g.colours, g.stereo, g.screen, true);
        benchmark::DoNotOptimize(platform::activePage(g.rt.screen).pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlayDrawingOnly);

// The frame loop as the program runs it: clock, key read through the headless host (no
// key, 1 ms of virtual time per read, music rendered), enemy steps and spawns. The player
// is kept in lives; the pause after a death is answered at once.
void BM_PlayFrameLoop(benchmark::State& state) {
    auto game = std::make_unique<app::Game>();
    app::Game& g = *game;
    platform::HeadlessOptions options;
    options.step = 0.001;
    options.mute = true;
    options.maxTime = 40000.0;
    platform::HeadlessHost host(g.rt, options);
    platform::HostCore core(g.rt, host, platform::headlessWindowOptions(options));
    startGame(g);
    bool ended = false;
    for (auto _ : state) {
        if (g.play.lives.deathCountdown == 5.0f && g.play.timers.enemyStepRan)
            platform::pushKey(g.rt.keys, platform::Key::ch(platform::kSpace));
        if (g.play.lives.lives < 2) g.play.lives.lives = 3;
        platform::Task<> frame = oneFrame(g, ended);
        core.run(frame);
        if (ended) {
            state.PauseTiming();
            app::setUpGame(g);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(platform::visiblePage(g.rt.screen).pixels.data());
    }
}
BENCHMARK(BM_PlayFrameLoop);

}  // namespace
