// The fuzz targets' checks on their seed corpora and on seeded mutations of them, so every
// build runs what the fuzzers run, reproducibly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_checks.hpp"
#include "machine/demo.hpp"
#include "machine/music.hpp"

namespace {

namespace fs = std::filesystem;

// Each target gets its seeds as they stand and then up to this many mutants; runTarget stops
// sooner once three mutants have failed.
constexpr int kMutantsPerTarget = 3000;

struct Seed {
    std::string name;
    std::string bytes;
};

// Every entry of the target's corpus folder is read whole in binary mode, so CR, NUL and high
// bytes arrive unchanged. A missing folder makes directory_iterator throw, which fails the test.
std::vector<Seed> seedsOf(fuzz::Target target) {
    std::vector<Seed> seeds;
    const fs::path dir = fs::path(ZARN3D_FUZZ_CORPUS) / std::string(fuzz::targetName(target));
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        seeds.push_back({e.path().filename().string(), bytes.str()});
    }
    // Directory order varies between file systems; the mutants must not.
    std::sort(seeds.begin(), seeds.end(), [](const Seed& a, const Seed& b) { return a.name < b.name; });
    return seeds;
}

// Bytes the formats give meaning to, so mutations reach past the first check.
constexpr char kInteresting[] = {'\n', '\r', ' ', '\t', '\0', '0', '1', '9', '-', '+', '.', '#', 'x',
                                 'e', 'E', '<', '>', 'c', 'k', 's', 'o', 'l', 't', 'p', 'n', 'm', '\x7f', '\xff'};

struct Mutator {
    std::mt19937 rng;
    // A plain modulo of mt19937, whose sequence the standard fixes; the standard distributions may
    // give other numbers in another library. For n = 0 it returns 0 without drawing, so callers
    // must still check for emptiness before they index.
    std::size_t below(std::size_t n) { return n == 0 ? 0 : rng() % n; }
    char byte() {
        // Half the bytes come from the table, the rest from the whole range 0 to 255. The table is
        // a char array without a terminator, so sizeof is its exact length.
        return below(2) == 0 ? kInteresting[below(sizeof kInteresting)] : static_cast<char>(rng() & 0xFF);
    }

    // Stacks one to four random edits on a copy of one seed. The seeds must not be empty, which
    // runTarget asserts first.
    std::string mutate(const std::vector<Seed>& seeds) {
        std::string s = seeds[below(seeds.size())].bytes;
        const std::size_t steps = 1 + below(4);
        for (std::size_t i = 0; i < steps; ++i) {
            // May equal s.size(), so inserts can also append; insert, erase and substr all accept
            // that position.
            const std::size_t at = below(s.size() + 1);
            switch (below(7)) {
                case 0:  // flip one bit
                    if (!s.empty()) s[below(s.size())] = static_cast<char>(s[below(s.size())] ^ (1 << below(8)));
                    break;
                case 1:  // overwrite one byte
                    if (!s.empty()) s[below(s.size())] = byte();
                    break;
                case 2:  // insert a few bytes
                    // The iterator is made anew on each pass because an insertion may reallocate
                    // the string.
                    for (std::size_t n = 1 + below(8); n > 0; --n) s.insert(s.begin() + static_cast<long>(at), byte());
                    break;
                case 3:  // insert a long run of one byte (long numbers, many dots, long lines)
                    s.insert(at, 1 + below(400), byte());
                    break;
                case 4:  // erase a range
                    // A count that runs past the end is cut to what is left.
                    s.erase(at, 1 + below(16));
                    break;
                case 5:  // truncate
                    // Can leave nothing, which is why the steps that index into s test for empty
                    // first.
                    s.resize(below(s.size() + 1));
                    break;
                default: {  // splice: this prefix, another seed's suffix
                    const std::string& other = seeds[below(seeds.size())].bytes;
                    s = s.substr(0, at) + other.substr(below(other.size() + 1));
                    break;
                }
            }
        }
        return s;
    }
};

std::string escaped(const std::string& bytes) {
    std::string out;
    char hex[5];
    for (const char byte : bytes) {
        // Without the unsigned step a byte such as 0xFF could be negative and print as more than
        // two hex digits.
        const auto c = static_cast<unsigned char>(byte);
        if (c >= ' ' && c < 127 && c != '\\') {
            out += static_cast<char>(c);
        } else {
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

// One generator serves all mutants, so mutant i depends on every draw before it: repeating a
// failure takes the same seed and the same corpus, run from the start.
void runTarget(fuzz::Target target, std::uint32_t seed) {
    const std::vector<Seed> seeds = seedsOf(target);
    ASSERT_FALSE(seeds.empty());
    for (const Seed& s : seeds) EXPECT_EQ(fuzz::check(target, s.bytes), "") << "seed " << s.name;
    Mutator m{std::mt19937(seed)};
    int failures = 0;
    for (int i = 0; i < kMutantsPerTarget && failures < 3; ++i) {
        const std::string input = m.mutate(seeds);
        const std::string failure = fuzz::check(target, input);
        if (!failure.empty()) {
            ++failures;
            ADD_FAILURE() << "mutant " << i << ": " << failure << "\n  input: \"" << escaped(input) << "\"";
        }
    }
}

TEST(FuzzInputs, ScoreFile) { runTarget(fuzz::Target::scores, 1001); }
TEST(FuzzInputs, MusicStrings) { runTarget(fuzz::Target::music, 1002); }
TEST(FuzzInputs, KeyScripts) { runTarget(fuzz::Target::keyscript, 1003); }
TEST(FuzzInputs, Demos) { runTarget(fuzz::Target::demo, 1004); }
TEST(FuzzInputs, SettingsFiles) { runTarget(fuzz::Target::settings, 1005); }
TEST(FuzzInputs, TuningDrawn) { runTarget(fuzz::Target::tuning, 1006); }

// What the fuzzers found stays refused: a note dotted past any finite length, a clock
// reading beyond single precision, and a NUL that cut a number short.
TEST(FuzzInputs, FindingsStayRefused) {
    using namespace std::string_literals;
    platform::MusicSettings settings;
    std::vector<platform::Note> notes(platform::kMaxNotesPerString);
    // Starts nonzero so that the check below proves the failed parse set it to 0.
    std::size_t count = 7;
    EXPECT_FALSE(platform::parseMusic("c" + std::string(300, '.'), settings, notes.data(), count));
    EXPECT_EQ(count, 0u);

    const std::string header = "zarn3d-demo 1\nstart-time 1\nfine-clock 0\nscores 1 2 3 4 5\n";
    struct Case { std::string text; std::string error; };
    const Case cases[] = {
        {header + "c 1e39\nend\n", "d:5: bad clock reading"},
        {header + "c -4e38\nend\n", "d:5: bad clock reading"},
        {"zarn3d-demo 1\nstart-time 1\0 9\nfine-clock 0\nscores 1 2 3 4 5\nend\n"s, "d:2: bad character in the line"},
    };
    for (const Case& c : cases) {
        platform::Demo demo;
        const platform::Status parsed = platform::parseDemo(c.text, "d", demo);
        EXPECT_FALSE(parsed.ok()) << escaped(c.text);
        EXPECT_EQ(parsed.reason(), c.error);
    }
    platform::Demo demo;
    // The largest float is about 3.4028e38, so 3.4e38 still fits while 1e39 and -4e38 above do
    // not.
    const platform::Status parsed = platform::parseDemo(header + "c 3.4e38\nend\n", "d", demo);
    EXPECT_TRUE(parsed.ok()) << parsed.reason();
}

}  // namespace
