// The game-over screen: the result rows, the table page and the alternating wait.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/flow.hpp"
#include "machine/graphics.hpp"
#include "machine/text.hpp"
#include "screens/screens.hpp"
#include "test_host.hpp"

namespace {

using platform::Key;

// A manual host that notes the page shown at every key read; an empty key in `pending`
// stands for a read that finds no key.
class PageHost : public testing_support::ManualHost {
public:
    std::vector<int> shown;
    void service(platform::Runtime& rt, bool idle) override {
        shown.push_back(rt.screen.visiblePage);
        if (!pending.empty() && pending.front().empty()) {
            pending.pop_front();
            if (++reads > maxReads) throw testing_support::RunStopped{99};
            now += stepPerRead;
            return;
        }
        ManualHost::service(rt, idle);
    }
};

std::string rowWith(std::initializer_list<std::pair<int, std::string_view>> items) {
    std::string row(80, ' ');
    for (const auto& [column, text] : items) row.replace(static_cast<std::size_t>(column - 1), text.size(), text);
    return row;
}

struct GameOverTest : ::testing::Test {
    std::unique_ptr<app::Game> game = std::make_unique<app::Game>();
    PageHost host;
    app::Game& g = *game;
    void SetUp() override {
        testing_support::attach(g.rt, host);
        g.rt.clock.fine = true;
        host.maxReads = 200;
        g.stereo.leftTextColumn = 20.0f;
        g.stereo.rightTextColumn = 60;
        platform::setScreen(g.rt, platform::ScreenMode::ega, 0, 1);  // as the frame loop leaves it
        g.play.scoring.score = 900.0f;
        g.play.scoring.Kills = 7.0f;
    }
    std::string row(int page, int r) { return platform::rowText(g.rt.screen.pages[static_cast<std::size_t>(page)], r); }
};

TEST_F(GameOverTest, ResultRowsForBothEyes) {
    struct Case { float countdown; std::string_view result; };
    for (const Case& c : {Case{5.0f, "YOU DIED"}, Case{4.0f, "YOU QUIT"}, Case{0.0f, "YOU QUIT"}}) {
        SCOPED_TRACE(c.countdown);
        SetUp();
        g.play.lives.deathCountdown = c.countdown;
        host.pending = {Key::ch(' ')};
        g.frame.promptKey = testing_support::run(g.rt, screens::showGameOver(g.rt, g.stereo, g.play, g.scores, g.frameRate));
        EXPECT_EQ(row(0, 11), rowWith({{17, c.result}, {57, c.result}}));
        EXPECT_EQ(row(0, 12), rowWith({{16, "Score 900 "}, {56, "Score 900 "}}));
        EXPECT_EQ(row(0, 13), rowWith({{12, " 7 enemies killed!"}, {52, " 7 enemies killed!"}}));
        EXPECT_EQ(row(0, 16), rowWith({{12, "SPACE - PLAY AGAIN"}, {52, "SPACE - PLAY AGAIN"}}));
        EXPECT_EQ(row(0, 17), rowWith({{17, "Q TO QUIT"}, {57, "Q TO QUIT"}}));
        EXPECT_EQ(platform::cellColour(g.rt.screen.pages[0], 11, 17), 15);
        EXPECT_EQ(row(0, 2), rowWith({}));  // no frame-rate line unless asked for
        EXPECT_EQ(g.frame.promptKey, Key::ch(' '));
    }
}

// A score that does not qualify gets the table on page 1, in its colours.
TEST_F(GameOverTest, TablePageWhenTheScoreDoesNotQualify) {
    host.pending = {Key::ch(27)};
    g.frame.promptKey = testing_support::run(g.rt, screens::showGameOver(g.rt, g.stereo, g.play, g.scores, g.frameRate));
    const platform::Page& page = g.rt.screen.pages[1];
    EXPECT_EQ(row(1, 11), rowWith({{16, "HIGH SCORES"}, {56, "HIGH SCORES"}}));
    const std::string_view entries[] = {"ASS - 15000 ", "ASS - 9000 ", "ASS - 5000 ", "ASS - 2000 ", "BUT - 1000 "};
    const int colours[] = {15, 11, 10, 2, 8};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(row(1, 13 + i), rowWith({{16, entries[i]}, {56, entries[i]}}));
        EXPECT_EQ(platform::cellColour(page, 13 + i, 16), colours[i]);
        EXPECT_EQ(platform::cellColour(page, 13 + i, 56), colours[i]);
    }
    EXPECT_EQ(row(1, 12), rowWith({}));  // the result rows stay on page 0
    EXPECT_EQ(row(0, 14), rowWith({}));
}

TEST_F(GameOverTest, NoTableWhenTheScoreQualifies) {
    g.play.scoring.score = 1000.5f;
    host.pending = {Key::ch('q')};
    g.frame.promptKey = testing_support::run(g.rt, screens::showGameOver(g.rt, g.stereo, g.play, g.scores, g.frameRate));
    for (int r = 11; r <= 17; ++r) EXPECT_EQ(row(1, r), rowWith({})) << r;
    EXPECT_EQ(g.frame.promptKey, Key::ch('q'));
}

TEST_F(GameOverTest, FrameRateLineOnBothPagesWhenAskedFor) {
    g.play.toggles.showFpsAtEnd = true;
    g.frameRate.framesPerSecond = 30.0f;
    host.pending = {Key::ch(' ')};
    g.frame.promptKey = testing_support::run(g.rt, screens::showGameOver(g.rt, g.stereo, g.play, g.scores, g.frameRate));
    EXPECT_EQ(row(0, 2), rowWith({{70, "30.00 FPS"}}));
    EXPECT_EQ(row(1, 2), rowWith({{70, "30.00 FPS"}}));
    EXPECT_EQ(platform::cellColour(g.rt.screen.pages[1], 2, 70), 8);  // the table's last colour
}

// More than 2 seconds on each page; other keys neither end the wait nor delay a switch.
TEST_F(GameOverTest, PagesAlternateEveryTwoSeconds) {
    host.stepPerRead = 0.5;
    for (int i = 0; i < 11; ++i) host.pending.push_back(Key::ch('x'));
    host.pending.push_back(Key::ch('q'));
    g.frame.promptKey = testing_support::run(g.rt, screens::showGameOver(g.rt, g.stereo, g.play, g.scores, g.frameRate));
    // At 2.0 s the page stays (strictly greater is needed); the fifth read, at 2.5 s, switches.
    EXPECT_EQ(host.shown, (std::vector<int>{0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0}));
    EXPECT_EQ(g.frame.promptKey, Key::ch('q'));
}

TEST_F(GameOverTest, EndsOnSpaceEscapeOrQOnly) {
    const Key enders[] = {Key::ch(' '), Key::ch(27), Key::ch('q'), Key::ch('Q')};
    for (const Key& k : enders) {
        host.shown.clear();
        host.pending = {Key::ch('w'), Key::ch(13), Key::extended(platform::scan::up), k};
        g.frame.promptKey = testing_support::run(g.rt, screens::waitAlternatingPages(g.rt, 0, false));
        EXPECT_EQ(host.shown.size(), 4u);
        EXPECT_EQ(g.frame.promptKey, k);
    }
}

// The wait of the new-high-score sequence starts on page 1 and ends on any key.
TEST_F(GameOverTest, HighScoreWaitStartsOnTheTableAndEndsOnAnyKey) {
    host.stepPerRead = 1.0;
    host.pending = {Key::none(), Key::none(), Key::none(), Key::ch('k')};
    g.frame.promptKey = testing_support::run(g.rt, screens::waitAlternatingPages(g.rt, 1, true));
    EXPECT_EQ(host.shown, (std::vector<int>{1, 1, 1, 0}));
    EXPECT_EQ(g.frame.promptKey, Key::ch('k'));
}

// A game started with the plain preset on a page host, the score file left alone.
std::unique_ptr<app::Game> gameOn(PageHost& host) {
    auto game = std::make_unique<app::Game>();
    testing_support::attach(game->rt, host);
    game->scores.load = false;
    game->scores.save = false;
    app::startUpWithHeadset(*game, screens::HeadsetKind::other);
    return game;
}

// Escape in the pause after a death ends the game over the pause's two lines: with a score
// of 0 the result row keeps the last letter of "YOU DIED", and the table page shows the line
// under "HIGH SCORES" (the result reads as a quit: the countdown stands at 0).
TEST(GameOverAfterPlay, EscapeInTheDeathPauseLeavesItsLinesShowing) {
    PageHost host;
    auto game = gameOn(host);
    app::Game& g = *game;
    g.play.lives.deathPhase = 2;  // as a respawn leaves it: the pause is due in the next frame
    host.pending = {Key::ch(' '), Key::ch(27), Key::ch('q')};  // title, pause, game over
    EXPECT_FALSE(testing_support::run(g.rt, app::playOneGame(g)));
    EXPECT_EQ(g.record.framesDrawn, 1u);
    const auto row = [&](int page, int r) { return platform::rowText(g.rt.screen.pages[static_cast<std::size_t>(page)], r); };
    EXPECT_EQ(row(0, 11), rowWith({{17, "YOU QUIT"}, {57, "YOU QUIT"}}));
    EXPECT_EQ(row(0, 12), rowWith({{16, "Score 0 D"}, {56, "Score 0 D"}}));
    EXPECT_EQ(row(0, 13), rowWith({{12, " 0 enemies killed!"}, {52, " 0 enemies killed!"}}));
    EXPECT_EQ(row(1, 11), rowWith({{16, "HIGH SCORES"}, {56, "HIGH SCORES"}}));
    EXPECT_EQ(row(1, 12), rowWith({{17, "YOU DIED"}, {57, "YOU DIED"}}));
    EXPECT_EQ(row(1, 13), rowWith({{16, "ASS - 15000 "}, {56, "ASS - 15000 "}}));
}

// The frames draw on the pages in turn; whichever page the last one drew on, the result
// page and the table page are both written over the last picture.
TEST(GameOverAfterPlay, BothPagesStartFromTheLastPicture) {
    for (int frames = 1; frames <= 3; ++frames) {
        SCOPED_TRACE(frames);
        PageHost host;
        auto game = gameOn(host);
        app::Game& g = *game;
        host.pending = {Key::ch(' ')};  // the title
        for (int i = 1; i < frames; ++i) host.pending.push_back(Key::none());
        host.pending.push_back(Key::ch(27));  // ends the game in its last frame
        host.pending.push_back(Key::ch('q'));  // and the game-over wait
        EXPECT_FALSE(testing_support::run(g.rt, app::playOneGame(g)));
        EXPECT_EQ(g.record.framesDrawn, static_cast<std::uint64_t>(frames));

        // Rows 3 to 10 and 18 to 25 carry neither the result nor the table.
        const auto& pages = g.rt.screen.pages;
        int lit = 0;
        for (int y = 2 * platform::kCellHeight; y < platform::kScreenHeight; ++y) {
            if (y >= 10 * platform::kCellHeight && y < 17 * platform::kCellHeight) continue;
            for (int x = 0; x < platform::kScreenWidth; ++x) {
                const std::size_t i = static_cast<std::size_t>(y * platform::kScreenWidth + x);
                ASSERT_EQ(pages[0].pixels[i], pages[1].pixels[i]) << x << ", " << y;
                lit += pages[1].pixels[i] != 0;
            }
        }
        EXPECT_GT(lit, 1000);  // the lattice and the score and lives rows
    }
}

}  // namespace
