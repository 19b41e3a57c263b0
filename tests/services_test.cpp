// Key buffer, clock and random numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "machine/runtime.hpp"
#include "machine/clock.hpp"
#include "machine/keys.hpp"
#include "machine/random.hpp"
#include "test_host.hpp"

namespace {

// The machine alone, with the test's host attached.
struct MachineWorld {
    platform::Runtime rt;
};

using platform::Key;

std::unique_ptr<platform::Runtime> freshRuntime() { return std::make_unique<platform::Runtime>(); }

// --- keys -----------------------------------------------------------------------

TEST(ServicesKeys, BufferKeepsOrderAndDropsTheSixteenthKey) {
    platform::KeyBuffer b;
    for (int i = 0; i < 15; ++i) EXPECT_TRUE(platform::pushKey(b, Key::ch(static_cast<char>('a' + i))));
    EXPECT_FALSE(platform::pushKey(b, Key::ch('z')));
    for (int i = 0; i < 15; ++i) EXPECT_EQ(platform::popKey(b), Key::ch(static_cast<char>('a' + i)));
    EXPECT_TRUE(platform::popKey(b).empty());
    // The ring wraps: space freed at the head is usable again.
    EXPECT_TRUE(platform::pushKey(b, Key::extended(platform::scan::up)));
    EXPECT_EQ(platform::popKey(b), Key::extended(platform::scan::up));
}

TEST(ServicesKeys, ReadKeyGivesTheHostItsTurnFirst) {
    testing_support::WorldFixture<MachineWorld> f;
    f.host.pending = {Key::ch('x'), Key::extended(platform::scan::left)};
    EXPECT_EQ(testing_support::run(f.g().rt, testing_support::readOne(f.g().rt)), Key::ch('x'));
    EXPECT_EQ(testing_support::run(f.g().rt, testing_support::readOne(f.g().rt, platform::KeyWait::idle)), Key::extended(platform::scan::left));
    EXPECT_TRUE(testing_support::run(f.g().rt, testing_support::readOne(f.g().rt)).empty());
    EXPECT_EQ(f.host.reads, 3);
}

// Auto-repeated keys reach busy reads only: an idle read drops them, both those waiting
// and those the host brings in, and keeps the order of the pressed keys among them.
TEST(ServicesKeys, IdleReadsDropRepeatedKeysBusyReadsTakeThem) {
    using platform::KeyOrigin;
    using platform::KeyWait;
    struct Pushed { char c; KeyOrigin origin; };
    struct Case {
        const char* name;
        KeyWait wait;
        std::vector<Pushed> waiting;
        std::string expected;  // the keys the reads return, in order
    };
    const Case cases[] = {
        {"busy takes all", KeyWait::busy,
         {{'a', KeyOrigin::press}, {'b', KeyOrigin::repeat}, {'c', KeyOrigin::repeat}}, "abc"},
        {"idle keeps presses", KeyWait::idle,
         {{'r', KeyOrigin::repeat}, {'a', KeyOrigin::press}, {'r', KeyOrigin::repeat},
          {'b', KeyOrigin::press}, {'r', KeyOrigin::repeat}}, "ab"},
        {"idle, repeats only", KeyWait::idle, {{'r', KeyOrigin::repeat}, {'r', KeyOrigin::repeat}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::WorldFixture<MachineWorld> f;
        // Start the ring part-way, so the kept keys wrap around its end.
        f.g().rt.keys.head = 13;
        for (const Pushed& p : c.waiting) platform::pushKey(f.g().rt.keys, Key::ch(p.c), p.origin);
        std::string got;
        for (Key k = testing_support::run(f.g().rt, testing_support::readOne(f.g().rt, c.wait)); !k.empty(); k = testing_support::run(f.g().rt, testing_support::readOne(f.g().rt, c.wait)))
            got += k.bytes[0];
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(f.g().rt.keys.count, 0u);
    }
    // A repeat the host brings in during an idle read is dropped at once.
    class RepeatingHost : public testing_support::ManualHost {
    public:
        void service(platform::Runtime& rt, bool) override {
            platform::pushKey(rt.keys, Key::ch(' '), KeyOrigin::repeat);
        }
    } repeating;
    auto rt = freshRuntime();
    testing_support::attach(*rt, repeating);
    EXPECT_TRUE(testing_support::run(*rt, testing_support::readOne(*rt, KeyWait::idle)).empty());
    EXPECT_EQ(testing_support::run(*rt, testing_support::readOne(*rt, KeyWait::busy)), Key::ch(' '));
}

// --- clock ----------------------------------------------------------------------

TEST(ServicesClock, TickClockRoundsDownToWholeTicks) {
    auto rt = freshRuntime();
    testing_support::ManualHost clock;
    rt->time = &clock;
    rt->clock.startSecondsSinceMidnight = 43200.0;
    struct Case { double elapsed; double expected; };
    const Case cases[] = {
        {0.0, 786240.0 / 18.2},    // 43200 s is exactly tick 786240
        {0.05, 786240.0 / 18.2},   // less than one tick later: same reading
        {1.0, 786258.0 / 18.2},    // floor(43201 * 18.2) = 786258
        {2.5, std::floor(43202.5 * 18.2) / 18.2},
    };
    for (const Case& c : cases) {
        clock.now = c.elapsed;
        EXPECT_EQ(platform::readClock(*rt), static_cast<float>(c.expected)) << c.elapsed;
    }
}

TEST(ServicesClock, FineClockIsContinuousAndNeitherRestartsAtMidnight) {
    auto rt = freshRuntime();
    testing_support::ManualHost clock;
    rt->time = &clock;
    rt->clock.startSecondsSinceMidnight = 86399.0;
    clock.now = 1.5;
    EXPECT_EQ(platform::readClock(*rt), static_cast<float>(std::floor(86400.5 * 18.2) / 18.2));
    EXPECT_GT(platform::readClock(*rt), 86400.0f);
    rt->clock.fine = true;
    EXPECT_EQ(platform::readClock(*rt), 86400.5f);
    clock.now = 1.52;
    EXPECT_EQ(platform::readClock(*rt), static_cast<float>(86400.52));
}

// --- random ---------------------------------------------------------------------

TEST(ServicesRandom, DefaultSeedGivesTheClassicFirstDraws) {
    auto rt = freshRuntime();
    EXPECT_EQ(platform::rnd(*rt), 11837123.0f / 16777216.0f);
    EXPECT_EQ(platform::rnd(*rt), 8949370.0f / 16777216.0f);
}

TEST(ServicesRandom, LargestSeedStillDrawsBelowOne) {
    auto rt = freshRuntime();
    // The seed whose successor is 2^24 - 1, the largest value the generator can give.
    std::uint32_t seed = 0;
    for (std::uint32_t x = 0; x < (1u << 24); ++x) {
        if (((x * 16598013u + 12820163u) & 0xFFFFFFu) == 0xFFFFFFu) { seed = x; break; }
    }
    platform::seedRandom(rt->random, seed);
    const float v = platform::rnd(*rt);
    EXPECT_EQ(v, 16777215.0f / 16777216.0f);
    EXPECT_LT(v, 1.0f);
}

TEST(ServicesRandom, RandomizeDependsOnTheClockUnlessTheSeedIsFixed) {
    auto a = freshRuntime();
    auto b = freshRuntime();
    platform::randomize(*a, 43200.0f);
    platform::randomize(*b, 43201.0f);
    EXPECT_NE(platform::rnd(*a), platform::rnd(*b));

    a->random.fixedSeed = true;
    a->random.fixedSeedValue = 777;
    platform::randomize(*a, 43200.0f);
    const float first = platform::rnd(*a);
    const float second = platform::rnd(*a);
    platform::randomize(*a, 50000.0f);  // another clock, the same sequence again
    EXPECT_EQ(platform::rnd(*a), first);
    EXPECT_EQ(platform::rnd(*a), second);
    EXPECT_EQ(first, static_cast<float>((777u * 16598013u + 12820163u) & 0xFFFFFFu) / 16777216.0f);
}

// A reseed from the clock sets the upper two bytes of the seed from the reading and keeps
// the low byte the generator stood at: the same reading after different draws gives
// different sequences. Expected values are the generator's outputs times 2^24.
TEST(ServicesRandom, ReseedFromTheClockKeepsTheSeedsLowByte) {
    struct Case {
        std::uint32_t seedBefore;
        float clock;
        std::uint32_t draws[3];
    };
    const Case cases[] = {
        {0x050000u, 43200.0f, {13510339u, 6026874u, 12198741u}},  // low byte 0x00: seed 0x872800
        {0x1234ABu, 43200.0f, {16421058u, 95357u, 3765580u}},     // low byte 0xAB: seed 0x8728AB
        {0xFFFF5Au, 50000.5f, {5389493u, 13499556u, 8992983u}},   // low byte 0x5A: seed 0x17C35A
    };
    for (const Case& c : cases) {
        auto rt = freshRuntime();
        platform::seedRandom(rt->random, c.seedBefore);
        platform::randomize(*rt, c.clock);
        for (std::uint32_t want : c.draws) {
            EXPECT_EQ(platform::rnd(*rt), static_cast<float>(want) / 16777216.0f)
                << std::hex << "seed before " << c.seedBefore;
        }
    }
}

}  // namespace
