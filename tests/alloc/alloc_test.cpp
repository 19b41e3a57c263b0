// Nothing is allocated in the frame loop: a replacement global operator new counts every
// allocation made while app::runFrame runs (its coroutine started and stepped to its end by
// the headless host's core), over scripted games with moves, shots, kills,
// deaths with the "YOU DIED" pause, every message, the tuning keys and the overlay. Its
// own executable, so the replacement touches no other test.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/flow.hpp"
#include "app/game.hpp"
#include "host/host_core.hpp"
#include "ports/headless/host_headless.hpp"
#include "machine/keys.hpp"
#include "machine/task.hpp"
#include "play/play.hpp"
#include "sound/cues.hpp"
#include "board/lattice.hpp"
#include "camera/stereo.hpp"

namespace {

std::atomic<bool> counting{false};
std::atomic<std::uint64_t> allocations{0};

void* allocate(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    void* p = std::malloc(size != 0 ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    std::size_t a = static_cast<std::size_t>(alignment);
    if (a < sizeof(void*)) a = sizeof(void*);
    void* p = nullptr;
    if (posix_memalign(&p, a, size != 0 ? size : 1) != 0) throw std::bad_alloc();
    return p;
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    try {
        return allocateAligned(size, a);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    try {
        return allocateAligned(size, a);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using platform::Key;

const Key kSpace = Key::ch(platform::kSpace);
const Key kEscape = Key::ch(platform::kEscape);

platform::ScriptEvent keyAt(double t, Key k) {
    platform::ScriptEvent e;
    e.time = t;
    e.key = k;
    return e;
}

// One frame, as the frame loop awaits it.
platform::Task<> oneFrame(app::Game& g, bool& over) { over = co_await app::runFrame(g); }

// Runs frames of one game with counting on around each app::runFrame only, and answers
// the pause after a death: in the frame that brings the player back it types a key the
// pause drops, then the chosen answer.
struct Frames {
    app::Game& g;
    platform::HeadlessHost& host;
    platform::HostCore& core;
    Key pauseAnswer = kSpace;
    std::uint64_t frames = 0;
    std::uint64_t firstAllocatingFrame = 0;
    std::uint64_t allocated = 0;  // allocations inside runFrame
    std::uint64_t pauses = 0;
    std::uint64_t overlayFrames = 0;
    std::uint64_t steps = 0;
    bool over = false;

    void frame() {
        const play::Lives& lv = g.play.lives;
        const bool respawnDue = lv.deathCountdown == 5.0f && g.play.timers.enemyStepRan && lv.lives > 0;
        if (respawnDue) {
            platform::pushKey(g.rt.keys, Key::ch('x'));
            platform::pushKey(g.rt.keys, pauseAnswer);
        }
        const std::uint64_t readsBefore = host.reads();
        const std::uint64_t before = allocations.load();
        if (g.play.toggles.debugOverlayOn) ++overlayFrames;
        counting.store(true);
        platform::Task<> task = oneFrame(g, over);
        const platform::HostEnd end = core.run(task);
        counting.store(false);
        if (end.byHost || !task.done()) {  // the time limit: no more frames
            ADD_FAILURE() << "the host ended the run at frame " << frames << ", status " << end.status;
            over = true;
            return;
        }
        ++frames;
        const std::uint64_t made = allocations.load() - before;
        allocated += made;
        if (made != 0 && firstAllocatingFrame == 0) firstAllocatingFrame = frames;
        if (host.reads() - readsBefore > 1) ++pauses;
        if (g.play.timers.enemyStepRan) ++steps;
    }
    void run(int n) {
        for (int i = 0; i < n && !over; ++i) frame();
    }
    void runSteps(std::uint64_t n) {
        const std::uint64_t until = steps + n;
        while (steps < until && !over) frame();
    }
    // A key typed between two frames, read by the next one.
    void type(Key k) { platform::pushKey(g.rt.keys, k); }
};

constexpr float kFloor = static_cast<float>(board::kFloorRow);

// The enemy of a slot off its cell and its slot freed (nothing when the slot is free).
void takeEnemyAway(app::Game& g, int slot) {
    const play::EnemySlot& e = g.play.enemies.slots[slot];
    if (!e.active) return;
    board::codeAt(g.lattice, e.x, e.y, e.z) = board::depthColourOf(g.lattice, e.z);
    board::codeAt(g.lattice, e.x, kFloor, e.z) = board::code::hiddenFloor;
    play::freeSlot(g.play.enemies, slot);
}

// An enemy written straight into its slot and the lattice, as a step would leave it.
void putEnemy(app::Game& g, int slot, float x, float y, float z) {
    takeEnemyAway(g, slot);
    g.play.enemies.slots[slot] = {x, y, z, 1};
    board::codeAt(g.lattice, x, y, z) = board::code::enemy;
    board::codeAt(g.lattice, x, kFloor, z) = board::code::shadow;
}

// n enemies in the player's column, away from the player's own depth, in slots 1..n;
// every other enemy taken away, so the shot's kills are known.
void fillPlayersColumn(app::Game& g, int n) {
    for (int slot = 1; slot <= play::kMaxEnemies; ++slot) takeEnemyAway(g, slot);
    const play::Player& p = g.play.player;
    float z = 8.0f;
    for (int slot = 1; slot <= n; ++slot) {
        if (z == p.z) z = z - 1.0f;
        if (z < 1.0f) z = 8.0f;
        if (z == p.z) z = z - 1.0f;
        putEnemy(g, slot, p.x, p.y, z);
        z = z - 1.0f;
    }
}

// Among the cues still in the log (the newest kCapacity).
bool cueStarted(const sound::CueLog& log, sound::Cue cue) {
    const std::uint64_t n = log.total < sound::CueLog::kCapacity ? log.total : sound::CueLog::kCapacity;
    for (std::uint64_t i = 0; i < n; ++i)
        if (log.recent[i] == cue) return true;
    return false;
}

// The start-up of a run without the menu: the Other headset.
void startRun(app::Game& g) {
    g.scores.save = false;
    app::startUpWithHeadset(g, screens::HeadsetKind::other);
}

}  // namespace

TEST(Alloc, CounterSeesAllocations) {
    const std::uint64_t before = allocations.load();
    counting.store(true);
    void* p = ::operator new(24);
    auto text = std::make_unique<std::string>(100, 'x');
    counting.store(false);
    ::operator delete(p);
    EXPECT_GE(allocations.load() - before, 2u);
    EXPECT_EQ(text->size(), 100u);
}

TEST(Alloc, FrameLoopAllocatesNothing) {
    auto game = std::make_unique<app::Game>();
    app::Game& g = *game;

    // Keys typed on the virtual clock through the headless host's script: the overlay, every
    // tuning key and toggle (there and back), every move. One frame reads one key every 5 ms.
    const Key script[] = {Key::ch('`'), Key::ch('.'), Key::ch(','), Key::ch('['), Key::ch(']'),
                          Key::ch('('), Key::ch(')'), Key::ch('7'), Key::ch('0'), Key::ch('9'),
                          Key::ch('8'), Key::ch('!'), Key::ch('!'), Key::extended(platform::scan::right),
                          Key::extended(platform::scan::down), Key::ch('A'), Key::ch('a'), Key::ch('Z'),
                          Key::extended(platform::scan::left), Key::extended(platform::scan::up), Key::ch('z'),
                          Key::ch('q'), Key::extended(platform::scan::f1), kSpace};
    platform::HeadlessOptions options;
    options.step = 0.005;
    options.mute = true;
    for (std::size_t i = 0; i < std::size(script); ++i) options.events.push_back(keyAt(0.1 + 0.02 * double(i), script[i]));
    platform::HeadlessHost host(g.rt, options);
    platform::HostCore core(g.rt, host, platform::headlessWindowOptions(options));
    startRun(g);

    Frames p{g, host, core};

    // Game 1: the scripted keys, kills that bring every message, a death with its pause,
    // then the loss of the last life.
    app::setUpGame(g);
    p.run(200);
    ASSERT_FALSE(p.over);
    ASSERT_TRUE(g.play.toggles.debugOverlayOn);
    for (int shot = 0; shot < 3; ++shot) {
        fillPlayersColumn(g, 3);
        p.type(kSpace);
        p.run(3);
    }
    ASSERT_EQ(g.play.scoring.Kills, 9.0f);
    fillPlayersColumn(g, 8);  // kills 10, 12 and 17 in one shot, past a 16-bit kill value
    p.type(kSpace);
    p.run(3);
    ASSERT_EQ(g.play.scoring.Kills, 17.0f);
    EXPECT_TRUE(cueStarted(g.cues, sound::Cue::spawnRateCue));
    EXPECT_TRUE(cueStarted(g.cues, sound::Cue::extraLifeCue));
    EXPECT_TRUE(cueStarted(g.cues, sound::Cue::fasterEnemiesCue));
    p.runSteps(25);  // the three messages run out: the one on row 21 waits for the other
    putEnemy(g, 9, g.play.player.x, g.play.player.y, g.play.player.z);
    p.runSteps(8);   // the hit, the dying period, the return and the pause
    ASSERT_GE(p.pauses, 1u);
    ASSERT_FALSE(p.over);
    g.play.lives.lives = 1;
    putEnemy(g, 9, g.play.player.x, g.play.player.y, g.play.player.z);
    p.run(2000);
    ASSERT_TRUE(p.over);
    EXPECT_EQ(g.play.lives.deathCountdown, 5.0f);

    // Game 2: the pause after a death left with Escape ends the game.
    app::setUpGame(g);
    p.over = false;
    p.pauseAnswer = kEscape;
    p.type(Key::ch('`'));
    p.run(5);
    putEnemy(g, 9, g.play.player.x, g.play.player.y, g.play.player.z);
    p.run(2000);
    ASSERT_TRUE(p.over);
    EXPECT_TRUE(g.frame.frameKey.is(platform::kEscape));

    // Game 3: plain Escape.
    app::setUpGame(g);
    p.over = false;
    p.run(20);
    p.type(kEscape);
    p.run(2);
    ASSERT_TRUE(p.over);

    EXPECT_EQ(p.allocated, 0u) << "first allocating frame: " << p.firstAllocatingFrame << " of " << p.frames;
    EXPECT_GE(p.pauses, 2u);
    EXPECT_GT(p.overlayFrames, 100u);
}
