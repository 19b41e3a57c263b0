// The help, the options menu, the notices and the calm title as a key script meets them: in
// the pictures its frame events write.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "png_reader.hpp"
#include "run_binary.hpp"

namespace {

using testing_support::Outcome;

class ShellE2E : public ::testing::Test {
protected:
    testpng::Decoded frame(const std::string& name) {
        testpng::Decoded d;
        EXPECT_TRUE(testpng::decode((dir / name).string(), d)) << name;
        return d;
    }
    // Non-black pixels of the notice's row (the 24th of the game's 25 rows).
    int noticeInk(const testpng::Decoded& d) {
        int ink = 0;
        for (int y = 23 * 14; y < 24 * 14 && y < d.height; ++y) {
            for (int x = 0; x < d.width; ++x) ink += d.at(x, y) != 0 ? 1 : 0;
        }
        return ink;
    }
    // Frames every 50 ms for 2 s of the title; how many differ.
    std::size_t titlePictures(const std::string& extra) {
        std::string script = "0.5 space\n";
        char line[64];
        for (int i = 0; i < 40; ++i) {
            std::snprintf(line, sizeof line, "%.2f frame t%02d.png\n", 3.0 + i * 0.05, i);
            script += line;
        }
        script += "5.1 quit\n";
        dir.write("calm.keys", script);
        const Outcome r = dir.run("--headless --keys calm.keys --view mono " + extra);
        EXPECT_EQ(r.status, 0) << r.err;
        std::set<std::string> distinct;
        for (int i = 0; i < 40; ++i) {
            std::snprintf(line, sizeof line, "t%02d.png", i);
            distinct.insert(dir.read(line));
        }
        return distinct.size();
    }

    testing_support::RunDir dir;
};

TEST_F(ShellE2E, AHelpEventShowsTheHelpOverThePausedGameAndAKeyClosesIt) {
    // Over the title and over play the help covers the mono picture alike; the space that
    // closes it does not begin the game, the next one does; f1 stays a game key.
    // (After the first picture's notice has gone.)
    dir.write("help.keys",
              "0.5 space\n2.8 help\n2.9 frame title_help.png\n3.0 space\n3.1 frame closed.png\n3.15 text title.txt\n"
              "3.2 f1\n3.3 frame f1.png\n3.4 space\n5.0 help\n5.1 frame play_help.png\n5.2 quit\n");
    const Outcome r = dir.run("--headless --keys help.keys --view mono");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(dir.read("title_help.png") == dir.read("play_help.png"));
    EXPECT_FALSE(dir.read("title_help.png") == dir.read("closed.png"));
    EXPECT_FALSE(dir.read("title_help.png") == dir.read("f1.png"));
    EXPECT_NE(dir.read("title.txt").find("SPACEBAR TO BEGIN"), std::string::npos);
}

TEST_F(ShellE2E, AnOptionsEventShowsTheMenuAndItsChangeShowsAtOnce) {
    // The first item is the view mode: Right turns mono into sbs, a picture twice as wide.
    dir.write("options.keys",
              "0.5 space\n1.0 options\n1.1 frame menu.png\n1.2 right\n1.3 frame changed.png\n1.4 esc\n"
              "1.5 frame after.png\n1.6 quit\n");
    const Outcome r = dir.run("--headless --keys options.keys --view mono");
    ASSERT_EQ(r.status, 0) << r.err;
    const testpng::Decoded menu = frame("menu.png");
    const testpng::Decoded changed = frame("changed.png");
    EXPECT_EQ(menu.width, 320);
    EXPECT_EQ(changed.width, 640);
    // Both halves show the menu alike.
    bool same = true;
    for (int y = 0; y < changed.height; ++y) {
        for (int x = 0; x < 320; ++x) same = same && changed.at(x, y) == changed.at(x + 320, y);
    }
    EXPECT_TRUE(same);
    EXPECT_FALSE(dir.read("after.png") == dir.read("changed.png"));
    EXPECT_NE(r.err.find("view sbs"), std::string::npos) << r.err;
}

TEST_F(ShellE2E, NoticesAppearAndGoAfterAboutTwoSeconds) {
    // The first stereo picture names the view mode and the help key; a pause says how to go on.
    dir.write("notices.keys",
              "0.5 space\n0.7 frame first.png\n2.9 frame gone.png\n3.0 pause\n3.2 frame paused.png\n"
              "5.5 frame paused_later.png\n5.6 quit\n");
    const Outcome r = dir.run("--headless --keys notices.keys --view mono");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_GT(noticeInk(frame("first.png")), 100);
    EXPECT_EQ(noticeInk(frame("gone.png")), 0);
    EXPECT_GT(noticeInk(frame("paused.png")), 100);
    EXPECT_EQ(noticeInk(frame("paused_later.png")), 0);
}

TEST_F(ShellE2E, ASettingsTypoIsNoticedForFiveSecondsAndTheGameGoesOn) {
    // On the headset notes, which stand still: the bad line's notice is the only difference
    // from a run with a clean file, in its row alone, until it goes after 5 s.
    dir.write("notes.keys", "0.3 3\n3.0 frame shown.png\n4.6 frame late.png\n5.6 frame gone.png\n5.7 quit\n");
    dir.write("typo.conf", "viwe = mono\n");
    dir.write("clean.conf", "");
    struct Run {
        testpng::Decoded shown, late, gone;
        std::string err;
    };
    const auto run = [&](const std::string& conf) {
        const Outcome r = dir.run("--headless --keys notes.keys --view mono --config " + conf);
        EXPECT_EQ(r.status, 0) << r.err;
        return Run{frame("shown.png"), frame("late.png"), frame("gone.png"), r.err};
    };
    const Run typo = run("typo.conf");
    const Run clean = run("clean.conf");
    EXPECT_NE(typo.err.find("typo.conf:1: unknown setting 'viwe', did you mean view? (ignored)"), std::string::npos)
        << typo.err;
    EXPECT_EQ(clean.err, "");
    EXPECT_GT(noticeInk(typo.shown), 100);
    EXPECT_GT(noticeInk(typo.late), 100);
    EXPECT_EQ(noticeInk(typo.gone), 0);
    EXPECT_EQ(noticeInk(clean.shown), 0);
    ASSERT_EQ(typo.shown.width, clean.shown.width);
    ASSERT_EQ(typo.shown.height, clean.shown.height);
    bool othersSame = true;
    for (int y = 0; y < typo.shown.height; ++y) {
        if (y >= 23 * 14 && y < 24 * 14) continue;
        for (int x = 0; x < typo.shown.width; ++x) othersSame = othersSame && typo.shown.at(x, y) == clean.shown.at(x, y);
    }
    EXPECT_TRUE(othersSame) << "the notice covers its row alone";
    EXPECT_TRUE(typo.gone.rgb == clean.gone.rgb);
    EXPECT_EQ(dir.read("typo.conf"), "viwe = mono\n") << "the file stays as it was";
}

TEST_F(ShellE2E, TheTitleChangesAtMostThreeTimesASecondUnlessCalmFlashingIsOff) {
    EXPECT_LE(titlePictures(""), 7u);
    dir.write("flashing.conf", "calm_flashing = false\n");
    EXPECT_GT(titlePictures("--config flashing.conf"), 7u);
}

}  // namespace
