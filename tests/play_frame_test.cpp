// Play's frame reaches the machine's pages and keys only through its services and the
// renderer's imports, in the frame's order: entries that log each call see every one.
#include <string>
#include <vector>

#include "machine/graphics.hpp"
#include "machine/keys.hpp"
#include "play/game.hpp"
#include "play_support.hpp"

namespace {

using platform::Key;
using platform::KeyWait;

// The services of a play world whose page and key entries write to a log before they
// reach the world's machine.
struct LoggedWorld : testing_support::PlayWorld {
    std::vector<std::string> log;
};

LoggedWorld& loggedOf(void* world) { return *static_cast<LoggedWorld*>(world); }

play::Services loggedServices(LoggedWorld& w) {
    play::Services sv = testing_support::servicesOf(w);
    sv.clearScreen = [](void* m) {
        loggedOf(m).log.push_back("clear");
        platform::clearScreen(loggedOf(m).rt);
    };
    sv.flipPages = [](void* m) {
        loggedOf(m).log.push_back("flip");
        platform::flipPages(loggedOf(m).rt);
    };
    sv.showActivePage = [](void* m) {
        loggedOf(m).log.push_back("show");
        platform::showActivePage(loggedOf(m).rt);
    };
    sv.readKey = [](void* m, KeyWait wait) {
        loggedOf(m).log.push_back(wait == KeyWait::busy ? "key busy" : "key idle");
        return platform::readKey(loggedOf(m).rt, wait);
    };
    return sv;
}

class PlayFrame : public ::testing::Test {
protected:
    testing_support::WorldFixture<LoggedWorld> f;
    LoggedWorld& g = f.g();

    void SetUp() override {
        testing_support::startPlay(g);
        g.play.difficulty.SpawnP = 1.0f;  // the enemy step spawns and moves nothing
        g.play.difficulty.MoveP = 0.0f;
    }

    play::FrameEnd frame(const std::vector<Key>& keys) {
        f.host.pending.assign(keys.begin(), keys.end());
        play::GameParts parts{loggedServices(g), g.play, g.lattice, g.colours, g.stereo, g.screen};
        // The frame's page is begun and shown by the renderer, handed in with the drawing.
        const play::FrameImports imports{[](void* m, bool) { loggedOf(m).log.push_back("draw"); }, &g,
                                         [](void* m) {
                                             loggedOf(m).log.push_back("clear");
                                             platform::clearScreen(loggedOf(m).rt);
                                         },
                                         [](void* m, bool) {
                                             loggedOf(m).log.push_back("flip");
                                             platform::flipPages(loggedOf(m).rt);
                                         }};
        return testing_support::run(g.rt, play::runFrame(parts, imports, 0.0f));
    }
};

TEST_F(PlayFrame, AFrameClearsDrawsFlipsAndReadsOneBusyKey) {
    const play::FrameEnd end = frame({Key::ch('z')});
    EXPECT_EQ(g.log, (std::vector<std::string>{"clear", "draw", "flip", "key busy"}));
    EXPECT_TRUE(end.key.is('Z'));  // upper case
    EXPECT_FALSE(end.gameOver);
}

TEST_F(PlayFrame, ThePauseAfterADeathShowsItsPageAndWaitsOnIdleReads) {
    struct Case {
        const char* name;
        std::vector<Key> keys;
        std::vector<std::string> log;
        bool gameOver;
    };
    const std::vector<Case> cases = {
        // Other keys are dropped; Space ends the pause and the frame goes on to its own read.
        {"space", {Key::ch('x'), Key::ch(platform::kSpace), Key::ch('a')},
         {"clear", "draw", "show", "key idle", "key idle", "flip", "key busy"}, false},
        // Escape ends the pause and the game: the frame reads no key of its own.
        {"escape", {Key::ch(platform::kEscape)}, {"clear", "draw", "show", "key idle"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g.log.clear();
        g.play.lives.deathPhase = 2;  // the player has just come back
        const play::FrameEnd end = frame(c.keys);
        EXPECT_EQ(g.log, c.log);
        EXPECT_EQ(end.gameOver, c.gameOver);
    }
}

}  // namespace
