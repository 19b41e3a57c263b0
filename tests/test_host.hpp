// A host for unit tests: time moves only when the test says so; keys come from a list.
#pragma once

#include <cstddef>
#include <deque>
#include <initializer_list>
#include <memory>
#include <vector>

#include "app/game.hpp"
#include "platform/host.hpp"
#include "play/play.hpp"
#include "view/renderer.hpp"

namespace testing_support {

class ManualHost : public platform::Host {
public:
    double now = 0.0;
    double stepPerRead = 0.0;  // seconds added at every key read
    std::deque<platform::Key> pending;  // fed one per key read into the buffer
    int reads = 0;
    int maxReads = 1000000;  // a runaway loop ends the test instead of hanging

    double elapsed() override { return now; }
    void service(platform::Runtime& rt, bool) override {
        ++reads;
        if (reads > maxReads) throw platform::ProgramExit{99};
        now += stepPerRead;
        if (!pending.empty()) {
            platform::pushKey(rt.keys, pending.front());
            pending.pop_front();
        }
    }
};

// Draws handed out before the generator's own, in order: attach with
// rt.random.source = &draws.
class ScriptedDraws : public platform::RandomSource {
public:
    ScriptedDraws() = default;
    ScriptedDraws(std::initializer_list<float> draws) : values(draws) {}
    std::vector<float> values;
    std::size_t taken = 0;

    bool next(float& value) override {
        if (taken >= values.size()) return false;
        value = values[taken++];
        return true;
    }
};

// A fresh game with a manual host attached; heap-allocated (the pages are large).
struct Fixture {
    std::unique_ptr<app::Game> game = std::make_unique<app::Game>();
    ManualHost host;
    Fixture() { game->rt.host = &host; }
    app::Game& g() { return *game; }
};

// The frame's drawing, then play's ageing of the cells the right half shows, as the frame
// loop runs them.
inline void drawFrame(app::Game& g) {
    view::drawFrame(g.rt, g.lattice, g.colours, g.stereo, g.screen, g.play.lives.deathCountdown == 0.0f);
    play::ageCells(g.play, g.lattice, g.stereo, g.screen);
}

}  // namespace testing_support
