// A host for unit tests: time moves only when the test says so; keys come from a list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <vector>

#include "app/game.hpp"
#include "machine/clock.hpp"
#include "machine/keys.hpp"
#include "machine/random.hpp"
#include "machine/task.hpp"
#include "play/play.hpp"
#include "render/renderer.hpp"

namespace testing_support {

// Thrown by a test host to stop a game that would otherwise run on (a runaway loop).
struct RunStopped {
    int status = 0;
};

// The host's side for unit tests: the game's clock, and a turn at every key read that
// feeds the keys the test lists.
class ManualHost : public platform::TimeSource {
public:
    double now = 0.0;
    double stepPerRead = 0.0;  // seconds added at every key read
    std::deque<platform::Key> pending;  // fed one per key read into the buffer
    int reads = 0;
    int maxReads = 1000000;  // a runaway loop ends the test instead of hanging

    double elapsed() override { return now; }
    virtual void service(platform::Runtime& rt, bool idle) {
        (void)idle;
        ++reads;
        if (reads > maxReads) throw RunStopped{99};
        now += stepPerRead;
        if (!pending.empty()) {
            platform::pushKey(rt.keys, pending.front());
            pending.pop_front();
        }
    }
};

// The host a test attached to a runtime (its clock, and its turn at the key reads);
// without one no time passes and keys come only from the buffer.
inline ManualHost*& attachedHost() {
    static ManualHost* host = nullptr;
    return host;
}
inline void attach(platform::Runtime& rt, ManualHost& host) {
    rt.time = &host;
    attachedHost() = &host;
}
inline void detach(platform::Runtime& rt) {
    rt.time = nullptr;
    attachedHost() = nullptr;
}

// One key read, as a game coroutine makes it.
inline platform::Task<platform::Key> readOne(platform::Runtime& rt, platform::KeyWait wait = platform::KeyWait::busy) {
    co_return co_await platform::readKey(rt, wait);
}

// Runs a game coroutine to its end as a host steps it: the attached host takes its turn at
// every key read. Returns what the coroutine returns; what stops it propagates.
template <typename T>
T run(platform::Runtime& rt, platform::Task<T> task) {
    platform::coro::coroutine_handle<> next = task.handle();
    for (;;) {
        next.resume();
        if (task.done()) return task.result();
        next = rt.keyRead.resume;
        if (ManualHost* host = attachedHost()) host->service(rt, rt.keyRead.wait == platform::KeyWait::idle);
    }
}

// Draws handed out before the generator's own, in order, where a test hands the draws in
// (play's services, the jingle's choice).
struct ScriptedDraws {
    ScriptedDraws() = default;
    ScriptedDraws(std::initializer_list<float> draws) : values(draws) {}
    std::vector<float> values;
    std::size_t taken = 0;

    float next(platform::RandomState& generator) {
        if (taken < values.size()) return values[taken++];
        return platform::rnd(generator);
    }
};

// The first n draws of the generator from a seed, as the game's own draws will give them.
inline std::vector<float> drawsFrom(std::uint32_t seed, std::size_t n) {
    platform::RandomState twin;
    platform::seedRandom(twin, seed);
    std::vector<float> out(n);
    for (float& v : out) v = platform::rnd(twin);
    return out;
}

// The renderer's own state: the machine it draws on, the lattice, the camera, the colours
// and the frame's plan.
struct RenderWorld {
    platform::Runtime rt;
    camera::ScreenConstants screen;
    board::Lattice lattice;
    camera::Stereo stereo;
    board::RendererColours colours;
    render::DotPlan dotPlan;
};

// A fresh world (a whole game, or one layer's state with its run-time) with a manual host
// attached; heap-allocated (the pages are large).
template <typename World>
struct WorldFixture {
    std::unique_ptr<World> game = std::make_unique<World>();
    ManualHost host;
    WorldFixture() { attach(game->rt, host); }
    ~WorldFixture() { detach(game->rt); }
    WorldFixture(const WorldFixture&) = delete;
    WorldFixture& operator=(const WorldFixture&) = delete;
    World& g() { return *game; }
};
using Fixture = WorldFixture<app::Game>;

// The frame's drawing, then play's ageing of the cells the right half shows, as the frame
// loop runs them.
template <typename World>
void drawFrame(World& g) {
    render::drawFrame(g.rt, g.dotPlan, g.lattice, g.colours, g.stereo, g.screen, g.play.lives.deathCountdown == 0.0f);
    play::ageCells(g.play, g.lattice, g.stereo, g.screen);
}

}  // namespace testing_support
