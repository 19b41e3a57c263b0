// Monkey test: random keys from the whole key set drive whole runs headless, in process,
// and the lattice invariants are checked after every frame. ZARN3D_SOAK_FRAMES sets the
// number of frames (default 200,000), ZARN3D_SOAK_SEED the seed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <thread>

#include "app/flow.hpp"
#include "app/game.hpp"
#include "machine/keys.hpp"
#include "play/play.hpp"
#include "test_host.hpp"
#include "board/lattice.hpp"
#include "render/frame_pages.hpp"

namespace {

using platform::Key;

std::uint64_t envNumber(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    return std::strtoull(text, nullptr, 10);
}

// --- keys -------------------------------------------------------------------------

// Random keys from the whole set, with runs of one key so the tuning reaches extremes.
// Uses its own generator: the game's generator stays the game's.
class KeyMonkey {
public:
    explicit KeyMonkey(std::uint32_t seed) : gen_(seed) {}

    Key next() {
        if (runLeft_ > 0) {
            --runLeft_;
            return run_;
        }
        static constexpr char kTuning[] = ".,[]()7098";
        static constexpr std::uint8_t kArrows[] = {72, 75, 77, 80};
        static constexpr char kDepth[] = "AZaz";
        const int u = below(10000);
        if (u < 3400) return Key::none();
        if (u < 5200) return Key::extended(kArrows[below(4)]);
        if (u < 6000) return Key::ch(kDepth[below(4)]);
        if (u < 7400) return Key::ch(platform::kSpace);
        if (u < 8400) return Key::ch(kTuning[below(10)]);
        if (u < 8402) {
            // Mostly 10..2560 presses; now and then enough to wrap the 16-bit RiftFudge.
            const int length = below(100) == 0 ? 20000 : 10 << below(9);
            return repeat(Key::ch(kTuning[below(10)]), length);
        }
        if (u < 8450) {
            const Key k = below(2) ? Key::ch(platform::kSpace) : Key::extended(kArrows[below(4)]);
            return repeat(k, 5 + below(60));
        }
        if (u < 8650) return Key::ch(below(2) ? '`' : '!');
        if (u < 9650) {
            // Any other single character (1..255 but Escape); table keys may come up too.
            int c = 1 + below(254);
            if (c >= platform::kEscape) ++c;
            return Key::ch(static_cast<char>(static_cast<unsigned char>(c)));
        }
        if (u < 9998) return Key::extended(static_cast<std::uint8_t>(below(256)));
        return Key::ch(platform::kEscape);
    }

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(gen_); }

private:
    Key repeat(Key k, int length) {
        run_ = k;
        runLeft_ = length - 1;
        return k;
    }

    std::mt19937 gen_;
    Key run_;
    int runLeft_ = 0;
};

// --- invariants -------------------------------------------------------------------

constexpr std::int16_t kDepthColours[board::kDepths + 1] = {0, 15, 11, 13, 7, 9, 3, 8, 1};

bool isExplosion(std::int16_t c) { return c >= board::code::explosionFirst && c <= board::code::explosionLast; }
bool whole(float v, float lo, float hi) { return v >= lo && v <= hi && v == static_cast<float>(static_cast<int>(v)); }
bool samePlace(const play::EnemySlot& a, const play::EnemySlot& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool at(const play::EnemySlot& e, float x, float y, float z) { return e.x == x && e.y == y && e.z == z; }

// What broke, for the failure message. Filled only on failure.
struct Broken {
    char text[200] = {};
};

// The state a frame starts from, and which enemies may legitimately show no enemy code.
// An enemy is excused when a rule of the game has written over its cell since that
// enemy's last step; its next step writes code 50 again.
struct Excuses {
    play::EnemySlot before[play::kMaxEnemies + 1]{};
    play::Player playerBefore;
    float countdownBefore = 0.0f;
    bool excused[play::kMaxEnemies + 1]{};

    void clear() {
        for (bool& e : excused) e = false;
    }

    void beforeFrame(const app::Game& g) {
        for (int i = 1; i <= play::kMaxEnemies; ++i) before[i] = g.play.enemies.slots[i];
        playerBefore = g.play.player;
        countdownBefore = g.play.lives.deathCountdown;
    }

    void excuseAt(const app::Game& g, float x, float y, float z) {
        for (int i = 1; i <= play::kMaxEnemies; ++i) {
            const play::EnemySlot& e = g.play.enemies.slots[i];
            if (e.active && at(e, x, y, z)) excused[i] = true;
        }
    }

    void afterFrame(const app::Game& g) {
        const play::EnemySlot* now = g.play.enemies.slots;
        if (g.play.timers.enemyStepRan) {
            // The step rewrites code 50 for every active enemy in slot order, so whatever
            // happened earlier in the frame is covered. Exception: two enemies shared a
            // cell and the one in the higher slot left it afterwards, emptying it (or
            // leaving the aim marker); the lower one shows nothing until its next step.
            for (int i = 1; i <= play::kMaxEnemies; ++i) {
                excused[i] = false;
                if (!now[i].active) continue;
                for (int j = i + 1; j <= play::kMaxEnemies; ++j) {
                    const bool wasThere = before[j].active && samePlace(before[j], now[i]);
                    const bool stillThere = now[j].active && samePlace(now[j], now[i]);
                    if (wasThere && !stillThere) excused[i] = true;
                }
            }
            return;
        }
        play::Player from = playerBefore;
        if (countdownBefore > 0.0f && g.play.lives.deathCountdown == 0.0f) {
            // The respawn empties the dying player's cell and its aim-marker cell and puts
            // the new aim marker on (3, 2, 8), over any enemy that moved there.
            excuseAt(g, from.x, from.y, from.z);
            excuseAt(g, from.x, from.y, 8.0f);
            excuseAt(g, 3.0f, 2.0f, 8.0f);
            from = play::Player{};
        }
        const play::Player& to = g.play.player;
        if (to.x != from.x || to.y != from.y || to.z != from.z) {
            // A move empties the cell left behind: an enemy that stepped onto the player
            // is still there when the player steps away before the hit test. (The aim
            // marker a move writes never covers an enemy code, and the old marker it
            // rewrites covers only an enemy excused already.)
            excuseAt(g, from.x, from.y, from.z);
        }
    }
};

__attribute__((format(printf, 2, 3))) bool fail(Broken& b, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(b.text, sizeof b.text, format, args);
    va_end(args);
    return false;
}

// Every invariant of the lattice and the slots. `excuses` null: the enemy-cell test is
// skipped (checks from inside a frame, where the bookkeeping does not apply).
bool latticeWhole(const app::Game& g, const Excuses* excuses, Broken& b) {
    const board::Lattice& l = g.lattice;
    const play::Player& p = g.play.player;
    if (!whole(p.x, 1, 6) || !whole(p.y, 1, 5) || !whole(p.z, 1, 8))
        return fail(b, "player out of range at (%g, %g, %g)", double(p.x), double(p.y),
                    double(p.z));
    const int px = static_cast<int>(p.x), py = static_cast<int>(p.y),
              pz = static_cast<int>(p.z);

    for (int z = 1; z <= board::kDepths; ++z)
        if (l.depthColour[z] != kDepthColours[z]) return fail(b, "depthColour[%d] is %d", z, l.depthColour[z]);

    for (int x = 0; x <= board::kColumns; ++x) {
        for (int y = 0; y <= board::kRows; ++y) {
            for (int z = 0; z <= board::kDepths; ++z) {
                const std::int16_t c = l.cells[x][y][z].code;
                if (x == 0 || y == 0 || z == 0) {
                    if (c != 0) return fail(b, "unused cell (%d, %d, %d) written: %d", x, y, z, c);
                    continue;
                }
                if (y == board::kFloorRow) {
                    if (c != board::code::hiddenFloor && c != board::code::shadow)
                        return fail(b, "floor cell (%d, %d, %d) holds %d", x, y, z, c);
                    continue;
                }
                if (c < board::code::firstContent) {
                    // 0 and 17 in rows 1 to 5 fail here too (17 below as a bad code).
                    if (c != kDepthColours[z]) return fail(b, "cell (%d, %d, %d) holds %d, not its depth colour", x, y, z, c);
                } else if (c == board::code::player) {
                    if (x != px || y != py || z != pz) return fail(b, "player code away from the player at (%d, %d, %d): %d", x, y, z, c);
                } else if (c == board::code::aimMarker) {
                    if (x != px || y != py || z != board::kBackPlane)
                        return fail(b, "aim marker outside the back cell of the player's column at (%d, %d, %d): %d", x, y, z, c);
                } else if (c == board::code::enemy) {
                    bool owned = false;
                    for (int i = 1; i <= play::kMaxEnemies; ++i) {
                        const play::EnemySlot& e = g.play.enemies.slots[i];
                        owned = owned || (e.active && at(e, float(x), float(y), float(z)));
                    }
                    if (!owned) return fail(b, "enemy code without an enemy at (%d, %d, %d): %d", x, y, z, c);
                } else if (c != board::code::shotTrail && !isExplosion(c)) {
                    return fail(b, "cell (%d, %d, %d) holds %d, not a code of the table", x, y, z, c);
                }
            }
        }
    }

    for (int i = 1; i <= play::kMaxEnemies; ++i) {
        const play::EnemySlot& e = g.play.enemies.slots[i];
        if (!e.active) {
            if (e.x != 0.0f || e.y != 0.0f || e.z != 0.0f)
                return fail(b, "free slot %d at (%g, %g, %g)", i, double(e.x), double(e.y), double(e.z));
            continue;
        }
        if (!whole(e.x, 1, 6) || !whole(e.y, 1, 5) || !whole(e.z, 1, 8))
            return fail(b, "enemy of slot %d out of range at (%g, %g, %g)", i, double(e.x), double(e.y), double(e.z));
        if (!excuses) continue;
        const std::int16_t c = l.cells[int(e.x)][int(e.y)][int(e.z)].code;
        const bool shows = c == board::code::enemy || c == board::code::player || isExplosion(c);
        // An excused enemy's cell was written by a rule since its last step: emptied (its
        // depth colour), the aim marker, or the trail that replaces a flashing marker.
        const bool overwritten = c < board::code::firstContent || c == board::code::aimMarker || c == board::code::shotTrail;
        if (!shows && !(excuses->excused[i] && overwritten)) {
            return fail(b, "enemy of slot %d at (%d, %d, %d): its cell holds %d", i, int(e.x), int(e.y), int(e.z), c);
        }
    }
    return true;
}

// --- the host ---------------------------------------------------------------------

// A virtual clock (1 ms per key read, now and then much more so enemy steps come) and
// random keys. A cap on reads per call turns a loop that never ends into a failure.
class MonkeyHost : public testing_support::ManualHost {
public:
    explicit MonkeyHost(std::uint32_t seed) : keys(seed ^ 0x9E3779B9u), time_(seed) {}

    KeyMonkey keys;
    std::uint64_t readsLeft = 0;
    std::uint64_t readsThisCall = 0;
    Key forced[4];  // handed out first, in order (the headset choice)
    int forcedCount = 0, forcedNext = 0;
    // Set while a whole game runs inside playOneGame: checks at each frame's key read.
    const app::Game* watched = nullptr;
    std::uint64_t watchedFrame = 0;
    bool watchBroken = false;
    Broken watchWhy;

    void service(platform::Runtime& rt, bool) override {
        if (readsLeft == 0) throw testing_support::RunStopped{98};
        --readsLeft;
        now += 0.001;
        const int u = std::uniform_int_distribution<int>(0, 9999)(time_);
        if (u < 1000) now += 0.02 + 0.001 * (u % 131);  // a slow frame: an enemy step is due
        if (u >= 9998) now += 0.5 + 2.0 * (u - 9998);   // a very slow one
        ++readsThisCall;
        if (forcedNext < forcedCount) {
            platform::pushKey(rt.keys, forced[forcedNext++]);
        } else if (!watched && readsThisCall > 1 && keys.below(50) == 0) {
            // A second read within one frame is the pause after a death: leave it with
            // Escape now and then, which ends the game as a quit.
            platform::pushKey(rt.keys, Key::ch(platform::kEscape));
        } else {
            platform::pushKey(rt.keys, keys.next());
        }
        if (watched && watched->frameRate.frameCount != watchedFrame) {
            watchedFrame = watched->frameRate.frameCount;
            if (!latticeWhole(*watched, nullptr, watchWhy)) {
                watchBroken = true;
                throw testing_support::RunStopped{97};
            }
        }
    }

private:
    std::mt19937 time_;
};

// Fails the whole process when no frame completes for a long time: a loop inside the
// game that reads no key would otherwise hang the test.
class Watchdog {
public:
    std::atomic<std::uint64_t> frames{0};

    explicit Watchdog(int limitSeconds)
        : thread_([this, limitSeconds] {
              std::uint64_t seen = frames.load();
              int still = 0;
              while (!stop_.load()) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
                  const std::uint64_t f = frames.load();
                  still = f == seen ? still + 1 : 0;
                  seen = f;
                  if (still > limitSeconds * 10) {
                      std::fprintf(stderr, "Monkey: no frame completed for %d s after frame %llu\n",
                                   limitSeconds, static_cast<unsigned long long>(f));
                      std::abort();
                  }
              }
          }) {}
    ~Watchdog() {
        stop_.store(true);
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

constexpr std::uint64_t kReadsPerFrame = 200000;    // the death pause reads until Space or Escape
constexpr std::uint64_t kReadsPerGame = 20000000;   // title, frames, game over, initials

// A new run: the start-up with the headset menu answered, a tick or a fine clock.
bool startRun(app::Game& g, MonkeyHost& host, std::mt19937& plan) {
    g.headsetKind = screens::HeadsetKind::none;
    host.forced[0] = Key::ch(static_cast<char>('1' + plan() % 3));
    host.forced[1] = Key::ch(platform::kSpace);
    host.forcedCount = 2;
    host.forcedNext = 0;
    host.readsLeft = kReadsPerFrame;
    g.rt.clock.fine = plan() % 2 == 0;
    return testing_support::run(g.rt, app::startUp(g));
}

}  // namespace

TEST(Monkey, RandomKeysKeepTheLatticeWhole) {
    const std::uint64_t frames = envNumber("ZARN3D_SOAK_FRAMES", 200000);
    const auto seed = static_cast<std::uint32_t>(envNumber("ZARN3D_SOAK_SEED", 6021));

    auto game = std::make_unique<app::Game>();
    app::Game& g = *game;
    MonkeyHost host(seed);
    testing_support::attach(g.rt, host);
    g.scores.path = "zarn3d-monkey-no-such-dir/ZARN3D.HI";
    g.scores.save = false;

    std::mt19937 plan(seed + 1);
    Excuses excuses;
    Broken why;
    Watchdog watchdog(120);
    std::uint64_t games = 0, fullGames = 0, runs = 0, steps = 0, pauses = 0, pauseQuits = 0;
    float mostKills = 0.0f;

    try {
        ASSERT_TRUE(startRun(g, host, plan));
        ++runs;
        while (g.record.framesDrawn < frames) {
            ++games;
            if (plan() % 12 == 0) {
                // A whole pass of the play-again loop: title, game, game over, initials.
                ++fullGames;
                host.watched = &g;
                host.watchedFrame = g.frameRate.frameCount;
                host.readsLeft = kReadsPerGame;
                const bool again = testing_support::run(g.rt, app::playOneGame(g));
                host.watched = nullptr;
                watchdog.frames.store(g.record.framesDrawn);
                ASSERT_TRUE(latticeWhole(g, nullptr, why))
                    << "after game " << games << ", frame " << g.record.framesDrawn << ", seed " << seed << ": " << why.text;
                if (!again) {
                    ASSERT_TRUE(startRun(g, host, plan));
                    ++runs;
                }
                continue;
            }
            app::setUpGame(g);
            excuses.clear();
            ASSERT_TRUE(latticeWhole(g, &excuses, why))
                << "after set-up of game " << games << ", seed " << seed << ": " << why.text;
            bool over = false;
            while (!over && g.record.framesDrawn < frames) {
                excuses.beforeFrame(g);
                host.readsLeft = kReadsPerFrame;
                host.readsThisCall = 0;
                over = testing_support::run(g.rt, app::runFrame(g));
                if (host.readsThisCall > 1) {
                    ++pauses;
                    if (over) ++pauseQuits;
                }
                if (g.play.timers.enemyStepRan) ++steps;
                excuses.afterFrame(g);
                if (!latticeWhole(g, &excuses, why)) {
                    FAIL() << "frame " << g.record.framesDrawn << " (game " << games << "), seed " << seed << ": "
                           << why.text;
                }
                watchdog.frames.store(g.record.framesDrawn);
            }
            if (g.play.scoring.Kills > mostKills) mostKills = g.play.scoring.Kills;
            if (over && plan() % 6 == 0) {
                ASSERT_TRUE(startRun(g, host, plan));
                ++runs;
            }
        }
    } catch (const testing_support::RunStopped& e) {
        if (host.watchBroken)
            FAIL() << "frame " << g.record.framesDrawn << " (game " << games << ", inside playOneGame), seed " << seed
                   << ": " << host.watchWhy.text;
        FAIL() << "the game stopped consuming frames (status " << e.status << ") after frame "
               << g.record.framesDrawn << ", seed " << seed;
    }

    std::printf("Monkey: %llu frames, %llu games (%llu with title and game over), %llu runs, %llu enemy steps, "
                "%llu pauses (%llu left with Escape), most kills in a game %.0f, %llu cues\n",
                static_cast<unsigned long long>(g.record.framesDrawn), static_cast<unsigned long long>(games),
                static_cast<unsigned long long>(fullGames), static_cast<unsigned long long>(runs),
                static_cast<unsigned long long>(steps), static_cast<unsigned long long>(pauses),
                static_cast<unsigned long long>(pauseQuits),
                static_cast<double>(mostKills), static_cast<unsigned long long>(g.cues.total));
    EXPECT_GE(g.record.framesDrawn, frames);
}

// Frames that erase only what their page's last frame drew show, frame after frame, the very
// pictures of frames that clear the whole page: two runs on the same keys and clocks, the
// second one's pages forgotten before every frame.
TEST(Monkey, FramesThatEraseWhatTheyDrewShowThePicturesOfWholeClears) {
    const std::uint64_t frames = envNumber("ZARN3D_SOAK_FRAMES", 200000) / 8;
    const auto seed = static_cast<std::uint32_t>(envNumber("ZARN3D_SOAK_SEED", 6021)) + 7;
    struct Run {
        std::unique_ptr<app::Game> game = std::make_unique<app::Game>();
        std::unique_ptr<MonkeyHost> host;
        std::mt19937 plan;
        Run(std::uint32_t seed) : host(std::make_unique<MonkeyHost>(seed)), plan(seed + 1) {
            game->scores.path = "zarn3d-monkey-no-such-dir/ZARN3D.HI";
            game->scores.save = false;
        }
        bool start() {
            testing_support::attach(game->rt, *host);
            return startRun(*game, *host, plan);
        }
        bool frame(bool forget) {
            testing_support::attach(game->rt, *host);
            if (forget) game->framePages = render::FramePages{};
            host->readsLeft = kReadsPerFrame;
            return testing_support::run(game->rt, app::runFrame(*game));
        }
    };
    Run erasing(seed), clearing(seed);
    std::uint64_t compared = 0, erased = 0;
    try {
        ASSERT_TRUE(erasing.start());
        ASSERT_TRUE(clearing.start());
        while (erasing.game->record.framesDrawn < frames) {
            app::setUpGame(*erasing.game);
            app::setUpGame(*clearing.game);
            for (bool over = false; !over && erasing.game->record.framesDrawn < frames;) {
                const bool known = erasing.game->framePages.pages[static_cast<std::size_t>(erasing.game->rt.screen.activePage)].known;
                over = erasing.frame(false);
                ASSERT_EQ(clearing.frame(true), over);
                const platform::Page& a = platform::visiblePage(erasing.game->rt.screen);
                const platform::Page& b = platform::visiblePage(clearing.game->rt.screen);
                ASSERT_EQ(std::memcmp(a.pixels.data(), b.pixels.data(), a.pixels.size()), 0)
                    << "frame " << erasing.game->record.framesDrawn << ", seed " << seed;
                ASSERT_TRUE(a.chars == b.chars);
                ++compared;
                erased += known ? 1 : 0;
            }
            const bool again = erasing.plan() % 6 == 0;
            clearing.plan();
            if (again) {
                ASSERT_EQ(erasing.start(), clearing.start());
            }
        }
    } catch (const testing_support::RunStopped& e) {
        FAIL() << "the game stopped consuming frames (status " << e.status << "), seed " << seed;
    }
    testing_support::detach(erasing.game->rt);
    EXPECT_GE(compared, frames);
    EXPECT_GT(erased, compared / 2) << "most frames erase only what was drawn";
}
