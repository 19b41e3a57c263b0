// Key buffer, clock, random numbers and sequential text files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/runtime.hpp"
#include "platform/services.hpp"
#include "test_host.hpp"

namespace {

using platform::Key;
namespace fs = std::filesystem;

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
    testing_support::Fixture f;
    f.host.pending = {Key::ch('x'), Key::extended(platform::scan::left)};
    EXPECT_EQ(platform::readKey(f.g().rt), Key::ch('x'));
    EXPECT_EQ(platform::readKey(f.g().rt, platform::KeyWait::idle), Key::extended(platform::scan::left));
    EXPECT_TRUE(platform::readKey(f.g().rt).empty());
    EXPECT_EQ(f.host.reads, 3);
}

// --- clock ----------------------------------------------------------------------

TEST(ServicesClock, TickClockRoundsDownToWholeTicks) {
    auto rt = freshRuntime();
    testing_support::ManualHost clock;
    rt->host = &clock;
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
    rt->host = &clock;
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

TEST(ServicesRandom, ScriptedDrawsComeFirst) {
    auto rt = freshRuntime();
    testing_support::ScriptedDraws draws{0.25f, 0.999f};
    rt->random.source = &draws;
    EXPECT_EQ(platform::rnd(*rt), 0.25f);
    EXPECT_EQ(platform::rnd(*rt), 0.999f);
    EXPECT_EQ(platform::rnd(*rt), 11837123.0f / 16777216.0f);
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

// --- files ----------------------------------------------------------------------

class ServicesFiles : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() / (std::string("zarn3d_services_") + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        target = (dir / "SCORES.HI").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    static std::string slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void spit(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // Nothing but the named files is left in the folder: no temporary file survives.
    std::size_t filesInDir() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }
    bool saveTwoLines() {
        if (!platform::openForOutput(*rt, target)) return false;
        platform::writeLine(*rt, " 15000");
        platform::writeLine(*rt, " 9000");
        return platform::closeFile(*rt);
    }

    std::unique_ptr<platform::Runtime> rt = freshRuntime();
    fs::path dir;
    std::string target;
};

TEST_F(ServicesFiles, MissingFileIsErrorFiftyThree) {
    EXPECT_FALSE(platform::openForInput(*rt, (dir / "NOPE.HI").string()));
    EXPECT_EQ(rt->errorFlag, platform::err::fileNotFound);
    EXPECT_TRUE(platform::closeFile(*rt));  // closing with nothing open is harmless
}

TEST_F(ServicesFiles, WritesCrLfAndReplacesTheTargetAtClose) {
    spit(target, "old\r\n");
    ASSERT_TRUE(platform::openForOutput(*rt, target));
    platform::writeLine(*rt, " 15000");
    EXPECT_EQ(slurp(target), "old\r\n");  // untouched until the close
    platform::writeLine(*rt, "");
    EXPECT_TRUE(platform::closeFile(*rt));
    EXPECT_EQ(slurp(target), " 15000\r\n\r\n");
    EXPECT_EQ(filesInDir(), 1u);
    EXPECT_EQ(rt->errorFlag, 0);
}

TEST_F(ServicesFiles, ReadLineStripsCrLfOrLfAndEndsAtEndOfFile) {
    spit(target, " 1\r\n 2\n\r\n x\ry\r\nlast");
    ASSERT_TRUE(platform::openForInput(*rt, target));
    std::string line;
    const char* expected[] = {" 1", " 2", "", " x\ry", "last"};
    for (const char* e : expected) {
        EXPECT_FALSE(platform::atEndOfFile(*rt));
        ASSERT_TRUE(platform::readLine(*rt, line));
        EXPECT_EQ(line, e);
    }
    EXPECT_TRUE(platform::atEndOfFile(*rt));
    EXPECT_FALSE(platform::readLine(*rt, line));
    EXPECT_TRUE(platform::closeFile(*rt));
    EXPECT_EQ(rt->errorFlag, 0);
}

TEST_F(ServicesFiles, NoOpenFileIsErrorFiftyTwo) {
    std::string line;
    EXPECT_FALSE(platform::readLine(*rt, line));
    EXPECT_EQ(rt->errorFlag, platform::err::badFileNumber);
    rt->errorFlag = 0;
    platform::writeLine(*rt, "x");
    EXPECT_EQ(rt->errorFlag, platform::err::badFileNumber);
    rt->errorFlag = 0;
    EXPECT_TRUE(platform::atEndOfFile(*rt));
    EXPECT_EQ(rt->errorFlag, platform::err::badFileNumber);
}

TEST_F(ServicesFiles, UnwritablePlaceIsErrorSeventyFive) {
    EXPECT_FALSE(platform::openForOutput(*rt, (dir / "missing" / "X.HI").string()));
    EXPECT_EQ(rt->errorFlag, platform::err::pathFileAccess);
    rt->errorFlag = 0;
    EXPECT_FALSE(platform::openForOutput(*rt, dir.string()));  // a directory
    EXPECT_EQ(rt->errorFlag, platform::err::pathFileAccess);
}

TEST_F(ServicesFiles, AFailureAtAnyStepLeavesTheOldFileWhole) {
    using platform::FileStep;
    struct Case { FileStep step; int occurrence; bool openFails; };
    const Case cases[] = {
        {FileStep::open, 1, true},      {FileStep::writeLine, 1, false}, {FileStep::writeLine, 2, false},
        {FileStep::flush, 1, false},    {FileStep::close, 1, false},     {FileStep::rename, 1, false},
    };
    for (const Case& c : cases) {
        spit(target, " 1\r\n 2\r\n");
        rt->errorFlag = 0;
        rt->files.failStep = c.step;
        rt->files.failOccurrence = c.occurrence;
        rt->files.stepCounter = 0;
        if (c.openFails) {
            EXPECT_FALSE(platform::openForOutput(*rt, target));
        } else {
            EXPECT_FALSE(saveTwoLines()) << static_cast<int>(c.step);
        }
        EXPECT_NE(rt->errorFlag, 0) << static_cast<int>(c.step);
        EXPECT_EQ(slurp(target), " 1\r\n 2\r\n") << static_cast<int>(c.step);
        EXPECT_EQ(filesInDir(), 1u) << static_cast<int>(c.step);
        EXPECT_EQ(rt->files.handle, nullptr);
    }
    // With the fault gone, the next save goes through.
    rt->files.failStep = FileStep::none;
    rt->errorFlag = 0;
    EXPECT_TRUE(saveTwoLines());
    EXPECT_EQ(slurp(target), " 15000\r\n 9000\r\n");
}

TEST_F(ServicesFiles, SavingSparesNeighboursFollowsLinksAndKeepsTheMode) {
    const std::string neighbour = target + ".tmp";  // a file of the user's, not ours
    spit(neighbour, "keep me");
    const std::string real = (dir / "real.hi").string();
    spit(real, " 1\r\n");
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(real, target);
    EXPECT_TRUE(saveTwoLines());
    EXPECT_EQ(slurp(neighbour), "keep me");
    EXPECT_TRUE(fs::is_symlink(target));  // the link stays and the file it names is replaced
    EXPECT_EQ(slurp(real), " 15000\r\n 9000\r\n");
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(filesInDir(), 3u);
}

TEST_F(ServicesFiles, OnlyPlainFilesAreRead) {
    EXPECT_FALSE(platform::openForInput(*rt, "/dev/zero"));
    EXPECT_EQ(rt->errorFlag, platform::err::pathFileAccess);
    EXPECT_FALSE(platform::openForInput(*rt, dir.string()));
}

TEST_F(ServicesFiles, ASecondOpenClosesTheFirstFile) {
    ASSERT_TRUE(platform::openForOutput(*rt, target));
    platform::writeLine(*rt, "a");
    ASSERT_TRUE(platform::openForInput(*rt, target));  // the output is committed first
    std::string line;
    ASSERT_TRUE(platform::readLine(*rt, line));
    EXPECT_EQ(line, "a");
    platform::writeLine(*rt, "b");  // writing an input file
    EXPECT_EQ(rt->errorFlag, platform::err::badFileMode);
    EXPECT_TRUE(platform::closeFile(*rt));
}

}  // namespace
