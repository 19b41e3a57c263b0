// The high-score file, the qualifying test, the insertion and the new-high-score screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <cmath>
#include <vector>

#include "file_faults.hpp"
#include "machine/graphics.hpp"
#include "machine/text.hpp"
#include "screens/screens.hpp"
#include "test_host.hpp"

namespace {

namespace fs = std::filesystem;
using platform::Key;
using Table = std::vector<std::int32_t>;

// The table a load falls back to as a whole when the file is missing or gives fewer than five
// usable lines. It runs from highest to lowest, so its last entry, 1000, is the score a new game
// has to beat.
const Table kDefaults = {15000, 9000, 5000, 2000, 1000};

// Copies the game's fixed array into a vector, so that one EXPECT_EQ compares the five entries and
// prints both tables when they differ.
Table tableOf(const app::Game& g) { return Table(std::begin(g.scores.highScores), std::end(g.scores.highScores)); }

// Copies exactly five entries without looking at the size of t, so a shorter table would be read
// past its end.
void setTable(app::Game& g, const Table& t) {
    for (std::size_t i = 0; i < 5; ++i) g.scores.highScores[i] = t[i];
}

// Gives each test a game whose score file lies in a directory named after the test. Tests of this
// suite can therefore run side by side without sharing a file, and a test may count the
// directory's entries.
struct HighScoresTest : ::testing::Test {
    testing_support::Fixture f;
    fs::path dir;
    fs::path file;

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() / (std::string("zarn3d_hs_") + info->name());
        // A run that was killed never reached TearDown, so anything it left behind goes before the
        // directory is made anew.
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / "ZARN3D.HI";
        f.g().scores.path = file.string();
        // With these two columns the same text appears twice on a row, 40 cells apart, as the
        // expected rows of the screen tests show.
        f.g().stereo.leftTextColumn = 20.0f;
        f.g().stereo.rightTextColumn = 60;
        // Bounds the key reads, so a screen still waiting after its queued keys are used up ends
        // the test instead of hanging it.
        f.host.maxReads = 500;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Opening truncates the old contents, and binary mode keeps CR LF as given. The stream closes
    // on return, so the bytes are in the file before the code under test opens it.
    void write(const std::string& bytes) {
        std::ofstream out(file, std::ios::binary);
        out << bytes;
    }
    // Reads in binary so that line endings are compared too. A file that cannot be opened gives an
    // empty string, not an error.
    std::string read() {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Four initials and one key for the final wait.
    void runWithScore(float score) {
        // The score is set before the screen runs because it is passed on from here. Of the five
        // queued keys, the first four go to the initials, ESC and space among them, and the last
        // one ends the wait.
        f.g().play.scoring.score = score;
        for (char c : {'J', '\x1b', ' ', 'x', 'y'}) f.host.pending.push_back(Key::ch(c));
        platform::setScreen(f.g().rt, platform::ScreenMode::ega, 0, 1);
        // The run's result is the key that ended the final wait, kept as the prompt key.
        f.g().frame.promptKey = testing_support::run(f.g().rt, screens::runNewHighScore(f.g().rt, f.g().scores, f.g().stereo, f.g().play.scoring.score));
    }
};

TEST_F(HighScoresTest, LoadingTheFile) {
    struct Case {
        const char* name;
        const char* bytes;  // nullptr: no file
        Table want;
    };
    // Numbers outside the 32-bit range are expected to stop at these limits rather than wrap:
    // 99999999999 becomes 2147483647 and -99999999999 becomes -2147483648.
    const std::int32_t maxEntry = std::numeric_limits<std::int32_t>::max();
    const std::int32_t minEntry = std::numeric_limits<std::int32_t>::min();
    // Too few lines cost the whole table, while a line without a number costs just its own entry.
    // An empty line is not read as 0: with 100, 90, empty, 70, 60, 50 the result is the defaults,
    // although five numbers are there. Ties round to the even neighbour, so 12.5 gives 12 and 13.5
    // gives 14.
    const Case cases[] = {
        {"no file", nullptr, kDefaults},
        {"five lines", " 100\r\n 90\r\n 80\r\n 70\r\n 60\r\n", {100, 90, 80, 70, 60}},
        {"fewer than five lines", " 100\r\n 90\r\n 80\r\n 70\r\n", kDefaults},
        {"empty line among the five", " 100\r\n 90\r\n\r\n 70\r\n 60\r\n 50\r\n", kDefaults},
        {"a sixth line is ignored", " 100\r\n 90\r\n 80\r\n 70\r\n 60\r\n 999999\r\n", {100, 90, 80, 70, 60}},
        {"letters give 0", " 100\r\nabc\r\n 80\r\n 70\r\n 60\r\n", {100, 0, 80, 70, 60}},
        {"spaces give 0", " 100\r\n   \r\n 80\r\n 70\r\n 60\r\n", {100, 0, 80, 70, 60}},
        {"negative values", "-5\r\n -7\r\n 80\r\n 70\r\n 60\r\n", {-5, -7, 80, 70, 60}},
        {"beyond 32 bits clamps", " 99999999999\r\n-99999999999\r\n 2147483647\r\n 1E300\r\n 60\r\n",
         {maxEntry, minEntry, maxEntry, maxEntry, 60}},
        {"fractions round to nearest, ties to even", " 12.5\r\n 13.5\r\n 1.5E3\r\n+42\r\n 7abc\r\n",
         {12, 14, 1500, 42, 7}},
        {"LF alone and no ending on the last line", " 5\n 4\n 3\n 2\n 1", {5, 4, 3, 2, 1}},
        {"blanks inside a number are ignored", " 1 2\r\n- 5\r\n\t3\t0\r\n 1 E 2\r\n 60\r\n", {12, -5, 30, 100, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's file has to go, or the case without a file would load it.
        fs::remove(file);
        if (c.bytes) write(c.bytes);
        // A table equal to none of the expected ones, so a load that leaves the entries alone is
        // caught, also where the defaults are wanted.
        setTable(f.g(), {1, 2, 3, 4, 5});
        // Cleared first, so the check after the load shows that malformed numbers and a missing
        // file do not raise the flag.
        f.g().rt.errorFlag = 0;
        screens::loadHighScores(f.g().rt, f.g().scores);
        EXPECT_EQ(tableOf(f.g()), c.want);
        EXPECT_EQ(f.g().rt.errorFlag, 0);
        if (c.bytes) {
            EXPECT_EQ(read(), c.bytes);  // loading never touches the file
        }
    }
}

TEST_F(HighScoresTest, SaveWritesTheExactBytes) {
    // Covers both forms of a number: zero and positive values are written with a leading blank, a
    // negative one has its minus sign in that place. The last entry is the largest 32-bit value.
    setTable(f.g(), {15000, 9000, -5, 0, 2147483647});
    EXPECT_TRUE(screens::saveHighScores(f.g().rt, f.g().scores));
    EXPECT_EQ(read(), " 15000\r\n 9000\r\n-5\r\n 0\r\n 2147483647\r\n");
    // A file with six lines is replaced by five.
    write(" 1\r\n 2\r\n 3\r\n 4\r\n 5\r\n 6\r\n");
    // The load takes the first five lines and drops the sixth. The save must then shorten the
    // file, since a plain overwrite from the start would leave the old sixth line behind.
    screens::loadHighScores(f.g().rt, f.g().scores);
    EXPECT_TRUE(screens::saveHighScores(f.g().rt, f.g().scores));
    EXPECT_EQ(read(), " 1\r\n 2\r\n 3\r\n 4\r\n 5\r\n");
}

TEST_F(HighScoresTest, ReplayKeepsTheTableInMemoryOnly) {
    // With saving off the new score still enters the table: 20000 goes above 15000 and pushes out
    // 1000, but no file appears.
    f.g().scores.save = false;
    runWithScore(20000.0f);
    EXPECT_EQ(tableOf(f.g()), (Table{20000, 15000, 9000, 5000, 2000}));
    EXPECT_FALSE(fs::exists(file));
    // A save that is turned off counts as done, so a caller does not take it for a failure.
    EXPECT_TRUE(screens::saveHighScores(f.g().rt, f.g().scores));
}

// Any failing step of either way of saving (by rename, or rewriting in place when no new
// file can be made beside it) leaves the old file whole, keeps the table and says so on
// stderr; the next save then writes the new table whole.
TEST_F(HighScoresTest, FailedSaveKeepsTheOldFile) {
    using platform::FileStep;
    using Fault = testing_support::FailAt::Fault;
    // The old and the new contents differ in every line, so a file mixed from both cannot pass for
    // either.
    const std::string old = " 100\r\n 90\r\n 80\r\n 70\r\n 60\r\n";
    const std::string saved = " 500\r\n 400\r\n 300\r\n 200\r\n 100\r\n";
    // Failing the first create forces the save onto its second way, rewriting in place. It is
    // paired below with a fault inside that way.
    const Fault noNewFile{FileStep::create, 1};
    // Each inner list is one set of faults injected together, and the number says at which
    // occurrence of the step it strikes. The five writeLine cases stop the save at each of the
    // five table lines in turn.
    const std::vector<std::vector<Fault>> cases = {
        {{FileStep::open, 1}},      {{FileStep::writeLine, 1}}, {{FileStep::writeLine, 2}},
        {{FileStep::writeLine, 3}}, {{FileStep::writeLine, 4}}, {{FileStep::writeLine, 5}},
        {{FileStep::flush, 1}},     {{FileStep::close, 1}},     {{FileStep::rename, 1}},
        {noNewFile, {FileStep::rewrite, 1}}, {noNewFile, {FileStep::flush, 1}},
    };
    for (const std::vector<Fault>& faults : cases) {
        // Names the last fault, since that is the one under test. The size tells the two ways
        // apart: 1 for the rename, 2 for the rewrite in place.
        SCOPED_TRACE(testing::Message() << "step " << static_cast<int>(faults.back().step) << " #"
                                        << faults.back().occurrence << " of " << faults.size());
        // The round before ended with a successful save, so the old contents must be put back.
        write(old);
        testing_support::FailAt injected(faults);
        // The runtime holds a bare pointer to a local of this loop body. It has to be reset before
        // the round ends, or it would point to a destroyed object.
        f.g().rt.files.faults = &injected;
        setTable(f.g(), {500, 400, 300, 200, 100});
        testing::internal::CaptureStderr();
        EXPECT_FALSE(screens::saveHighScores(f.g().rt, f.g().scores));
        const std::string message = testing::internal::GetCapturedStderr();
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix. The reason that follows the path is left open.
        EXPECT_EQ(message.rfind("zarn3d: cannot save the high scores to " + file.string() + ": ", 0), 0u) << message;
        // One newline means the failure is told in a single line.
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        EXPECT_EQ(read(), old);
        EXPECT_EQ(tableOf(f.g()), (Table{500, 400, 300, 200, 100}));
        // A failed save is reported through the return value and stderr, not through the runtime's
        // error flag.
        EXPECT_EQ(f.g().rt.errorFlag, 0);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // no temp file
        f.g().rt.files.faults = nullptr;
        // The same table is saved again with the faults lifted, which shows that the failure left
        // nothing behind that blocks a later save.
        EXPECT_TRUE(screens::saveHighScores(f.g().rt, f.g().scores));
        EXPECT_EQ(read(), saved);
    }
    // Nothing but the score file is left in the directory.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(HighScoresTest, UnwritableLocationIsReported) {
    write("not a directory");
    // A plain file used as a directory makes the save fail for every user, while a directory
    // without write permission would not stop root.
    f.g().scores.path = (file / "ZARN3D.HI").string();  // a path below a plain file
    testing::internal::CaptureStderr();
    EXPECT_FALSE(screens::saveHighScores(f.g().rt, f.g().scores));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot save the high scores"), std::string::npos);
    EXPECT_EQ(read(), "not a directory");
}

// The default file's folder is made private when the first save needs it; a named file's
// folder must exist already.
TEST_F(HighScoresTest, SavingMakesTheDataFolderOnlyForTheDefaultFile) {
    // Neither of these two levels exists yet, so the save has to make both.
    const fs::path folder = dir / "data" / "zarn3d";
    f.g().scores.path = (folder / "ZARN3D.HI").string();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(screens::saveHighScores(f.g().rt, f.g().scores));
    // The text is dropped, but the capture must be ended: gtest allows one stderr capture at a
    // time.
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(fs::exists(dir / "data"));

    // Naming the folder is what allows the save to create it; the path itself stays the same.
    f.g().scores.folder = folder.string();
    EXPECT_TRUE(screens::saveHighScores(f.g().rt, f.g().scores));
    // The mask leaves out the set-id and sticky bits. What remains must be 0700 on both levels,
    // not just on the innermost one.
    EXPECT_EQ((fs::status(dir / "data").permissions() & fs::perms::all), fs::perms::owner_all);
    EXPECT_EQ((fs::status(folder).permissions() & fs::perms::all), fs::perms::owner_all);
    EXPECT_TRUE(fs::is_regular_file(folder / "ZARN3D.HI"));
}

TEST_F(HighScoresTest, FirstQualifyingGameCreatesTheFile) {
    // Loading without a file gives the defaults and must not create one; the file first appears
    // when a score is entered.
    screens::loadHighScores(f.g().rt, f.g().scores);
    EXPECT_EQ(tableOf(f.g()), kDefaults);
    EXPECT_FALSE(fs::exists(file));
    runWithScore(20000.0f);
    EXPECT_EQ(read(), " 20000\r\n 15000\r\n 9000\r\n 5000\r\n 2000\r\n");
    // Puts other values in memory, so the table checked next can only have come from the file.
    setTable(f.g(), kDefaults);
    screens::loadHighScores(f.g().rt, f.g().scores);
    EXPECT_EQ(tableOf(f.g()), (Table{20000, 15000, 9000, 5000, 2000}));
}

TEST_F(HighScoresTest, QualifyingAndInsertion) {
    struct Case {
        float score;
        bool qualifies;
        Table after;
    };
    // A score qualifies when it is greater than the fifth entry, and the comparison uses the
    // fraction. 1000.75 beats 1000, yet it is entered as 1000 in place of the old 1000, so the
    // table looks unchanged. Exactly 1000 is turned away.
    const Case cases[] = {
        {20000.0f, true, {20000, 15000, 9000, 5000, 2000}},  // top: the old fifth is lost
        {6000.0f, true, {15000, 9000, 6000, 5000, 2000}},    // middle
        {9000.0f, true, {15000, 9000, 9000, 5000, 2000}},    // equal to an entry: below it
        {1000.75f, true, {15000, 9000, 5000, 2000, 1000}},   // floor of the score goes in
        {1000.0f, false, kDefaults},                         // equal to the fifth
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        // Each case starts from the defaults, because the insertion of the one before has changed
        // the table.
        setTable(f.g(), kDefaults);
        f.g().play.scoring.score = c.score;
        EXPECT_EQ(screens::scoreQualifies(f.g().scores, f.g().play.scoring.score), c.qualifies);
        if (c.qualifies) {
            runWithScore(c.score);
            EXPECT_EQ(tableOf(f.g()), c.after);
        }
    }
}

// A host that notes row 16 and the colour of row 10 of page 1 at every key read.
class InitialsHost : public testing_support::ManualHost {
public:
    // The three lists grow together, one entry per key read, so the same index in each describes
    // the same moment.
    std::vector<std::string> initialsRow;
    std::vector<int> congratulationsColour;
    std::vector<int> shown;
    // The page is noted before the base class deals with the read, so entry i shows the effect of
    // the keys before it and not of its own.
    void service(platform::Runtime& rt, bool idle) override {
        initialsRow.push_back(platform::rowText(rt.screen.pages[1], 16));
        congratulationsColour.push_back(platform::cellColour(rt.screen.pages[1], 10, 14));
        shown.push_back(rt.screen.visiblePage);
        ManualHost::service(rt, idle);
    }
};

// Builds the expected 80-cell row from texts at columns counted from 1: column 18 starts at offset
// 17. Each text replaces as many blanks as it is long, so the row keeps its length while the text
// fits.
std::string rowWith(std::initializer_list<std::pair<int, std::string_view>> items) {
    std::string row(80, ' ');
    for (const auto& [column, text] : items) row.replace(static_cast<std::size_t>(column - 1), text.size(), text);
    return row;
}

TEST(NewHighScoreScreen, InitialsThenTableAndWait) {
    auto game = std::make_unique<app::Game>();
    InitialsHost host;
    app::Game& g = *game;
    testing_support::attach(g.rt, host);
    g.scores.save = false;
    g.stereo.leftTextColumn = 20.0f;
    g.stereo.rightTextColumn = 60;
    g.play.scoring.score = 12345.0f;
    constexpr std::uint32_t kSeed = 12345;
    // The same seed yields in advance the numbers the screen will draw, which makes its random
    // colours predictable. The generator has to be seeded before the screen runs.
    const std::vector<float> draws = testing_support::drawsFrom(kSeed, 4);
    platform::seedRandom(g.rt.random, kSeed);
    host.maxReads = 100;
    // The empty key stands for a read that finds nothing: it costs a pass but adds no letter. The
    // letters shown do not follow the keys typed, as B, ESC and space bring up A, S and S.
    host.pending = {Key::ch('B'), Key::none(), Key::ch(27), Key::ch(' '), Key::ch('z'), Key::ch('n')};
    platform::setScreen(g.rt, platform::ScreenMode::ega, 0, 1);
    g.frame.promptKey = testing_support::run(g.rt, screens::runNewHighScore(g.rt, g.scores, g.stereo, g.play.scoring.score));

    // Reads 1 to 5 are the initials (the second finds no key), the sixth ends the wait.
    ASSERT_EQ(host.initialsRow.size(), 6u);
    EXPECT_EQ(host.initialsRow[0], rowWith({{18, ">"}, {58, ">"}}));
    EXPECT_EQ(host.initialsRow[1], rowWith({{18, "> A"}, {58, "> A"}}));
    EXPECT_EQ(host.initialsRow[2], rowWith({{18, "> A"}, {58, "> A"}}));
    EXPECT_EQ(host.initialsRow[3], rowWith({{18, "> AS"}, {58, "> AS"}}));
    EXPECT_EQ(host.initialsRow[4], rowWith({{18, "> ASS"}, {58, "> ASS"}}));
    std::vector<int> colours;  // each pass's colour: floor(r * 15) + 1
    // For r = 0.5 this is floor(7.5) + 1 = 8. The added 1 keeps colour 0 out.
    for (float r : draws) colours.push_back(static_cast<int>(std::floor(r * 15.0f)) + 1);
    EXPECT_EQ((std::vector<int>(host.congratulationsColour.begin(), host.congratulationsColour.begin() + 4)), colours);
    EXPECT_EQ(host.shown[0], 1);
    EXPECT_EQ(host.shown[5], 1);  // the wait starts on the table page
    EXPECT_EQ(g.frame.promptKey, Key::ch('n'));
    // 12345 lies between 15000 and 9000, so it takes the second place.
    EXPECT_EQ(g.scores.highScores[1], 12345);

    const platform::Page& page = g.rt.screen.pages[1];
    EXPECT_EQ(platform::rowText(page, 10), rowWith({}));  // cleared before the table
    EXPECT_EQ(platform::rowText(page, 11), rowWith({{16, "HIGH SCORES"}, {56, "HIGH SCORES"}}));
    // Row 14 holds the second entry and row 17 the fifth, which is 2000 now that the insertion has
    // pushed 1000 out.
    EXPECT_EQ(platform::rowText(page, 14), rowWith({{16, "ASS - 12345 "}, {56, "ASS - 12345 "}}));
    EXPECT_EQ(platform::rowText(page, 17), rowWith({{16, "BUT - 2000 "}, {56, "BUT - 2000 "}}));
    EXPECT_EQ(platform::rowText(page, 19), rowWith({{13, "(press ESC to quit)"}, {53, "(press ESC to quit)"}}));
    EXPECT_EQ(platform::cellColour(page, 19, 13), 2);
}

TEST(NewHighScoreScreen, ResultRowsBeforeTheInitials) {
    testing_support::Fixture f;
    app::Game& g = f.g();
    g.scores.save = false;
    g.stereo.leftTextColumn = 20.0f;
    g.stereo.rightTextColumn = 60;
    g.play.scoring.score = 20000.0f;
    // Stop at the first read of the initials to look at the page as it stands then.
    f.host.maxReads = 0;
    platform::setScreen(g.rt, platform::ScreenMode::ega, 0, 1);
    // With no reads allowed, the host stops the run by throwing at the first one, so the page
    // keeps what was drawn before any initial.
    EXPECT_THROW(testing_support::run(g.rt, screens::runNewHighScore(g.rt, g.scores, g.stereo, g.play.scoring.score)), testing_support::RunStopped);
    const platform::Page& page = g.rt.screen.pages[1];
    EXPECT_EQ(g.rt.screen.activePage, 1);
    EXPECT_EQ(g.rt.screen.visiblePage, 1);
    EXPECT_EQ(platform::rowText(page, 10), rowWith({{14, "CONGRATULATIONS!"}, {54, "CONGRATULATIONS!"}}));
    EXPECT_EQ(platform::rowText(page, 12), rowWith({{15, "You got a high"}, {55, "You got a high"}}));
    EXPECT_EQ(platform::rowText(page, 13), rowWith({{14, "score of 20000 !"}, {54, "score of 20000 !"}}));
    EXPECT_EQ(platform::rowText(page, 15), rowWith({{12, "Enter your initials!"}, {52, "Enter your initials!"}}));
    EXPECT_EQ(platform::cellColour(page, 12, 15), 15);
}

}  // namespace
