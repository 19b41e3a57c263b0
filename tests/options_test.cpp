// Command-line parsing and applying the options to a game.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "app/options.hpp"
#include "app/settings_table.hpp"
#include "test_host.hpp"

namespace {

// Builds the argument list that parseOptions wants as a span. The vector lives only for the length
// of the call, but the views in it point at string literals in the tests, which last for the whole
// program.
platform::Result<app::Options> parse(std::initializer_list<std::string_view> args) {
    const std::vector<std::string_view> v(args);
    return app::parseOptions(std::span<const std::string_view>(v));
}

TEST(Options, Defaults) {
    const platform::Result<app::Options> r = parse({});
    // A failed result has no options to read, so the test stops here instead of going on to
    // value().
    ASSERT_TRUE(r.ok());
    const app::Options& o = r.value();
    EXPECT_FALSE(o.headless);
    EXPECT_TRUE(o.keysFile.empty());
    // Neither startTime nor seed may look set when its option is absent; applying the options
    // later relies on that to choose between a given start and the wall clock or noon.
    EXPECT_FALSE(o.startTime);
    EXPECT_EQ(o.step, 0.001);
    EXPECT_EQ(o.maxTime, 3600.0);
    EXPECT_EQ(o.scoresFile, "ZARN3D.HI");
    EXPECT_FALSE(o.seed);
    EXPECT_FALSE(o.fineClock);
    EXPECT_FALSE(o.window.mute);
    EXPECT_EQ(o.window.volume, 35);
    EXPECT_EQ(o.window.filter, platform::ScaleFilter::sharp);
    EXPECT_EQ(o.window.aspect, platform::AspectMode::classic);
    EXPECT_EQ(o.window.fpsLimit, platform::kFpsFollowDisplay);
    // A width of 0 stands for no --window given; the smallest sizes a user can type are refused
    // further down.
    EXPECT_EQ(o.window.width, 0);
    EXPECT_TRUE(o.window.pauseOnFocusLoss);
    // These flags share one check, so a failure says that one of them is on but not which.
    EXPECT_FALSE(o.help || o.version || o.window.fullscreen || o.window.keepTuning || o.resetTuning);
}

// Both spellings of a value are covered: "--step=0.02" in one argument, the others in two. Several
// values sit on the edge of their range: 86399.5 is just under the refused 86400, 16777215 is one
// below the refused 16777216, and volume 0 is one above the refused -1. The --keys script is
// accepted because --headless is on the same line.
TEST(Options, EveryOptionIsRead) {
    const platform::Result<app::Options> r =
        parse({"--headless", "--keys", "k.txt", "--start-time", "86399.5", "--step=0.02", "--max-time", "10",
               "--wav", "out.wav", "--scores", "S.HI", "--seed", "16777215", "--fine-clock", "--mute",
               "--volume", "0", "--fullscreen", "--filter", "smooth", "--aspect", "square", "--fps-limit", "60",
               "--view", "anaglyph", "--window", "800x600", "--config", "my.conf", "--reset-tuning",
               "--no-focus-pause", "--headset", "dk1"});
    ASSERT_TRUE(r.ok()) << r.reason();
    const app::Options& o = r.value();
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.keysFile, "k.txt");
    EXPECT_EQ(o.startTime, 86399.5);
    EXPECT_EQ(o.step, 0.02);
    EXPECT_EQ(o.maxTime, 10.0);
    EXPECT_EQ(o.wavFile, "out.wav");
    EXPECT_EQ(o.scoresFile, "S.HI");
    EXPECT_EQ(o.seed, 16777215u);
    EXPECT_TRUE(o.fineClock && o.window.mute && o.window.fullscreen);
    EXPECT_EQ(o.window.volume, 0);
    EXPECT_EQ(o.window.filter, platform::ScaleFilter::smooth);
    EXPECT_EQ(o.window.aspect, platform::AspectMode::square);
    EXPECT_EQ(o.window.fpsLimit, 60);
    EXPECT_EQ(o.window.view, platform::ViewMode::anaglyph);
    // The view has to survive the conversion for either kind of run, since windowOptions and
    // headlessOptions each build their own structure from the parsed options.
    EXPECT_EQ(app::windowOptions(o).view, platform::ViewMode::anaglyph);
    EXPECT_EQ(app::headlessOptions(o).view, platform::ViewMode::anaglyph);
    EXPECT_EQ(o.window.width, 800);
    EXPECT_EQ(o.window.height, 600);
    EXPECT_EQ(app::windowOptions(o).width, 800);
    EXPECT_EQ(o.configFile, "my.conf");
    EXPECT_TRUE(o.resetTuning);
    EXPECT_FALSE(o.window.pauseOnFocusLoss);
    EXPECT_FALSE(app::windowOptions(o).pauseOnFocusLoss);
    EXPECT_EQ(o.headset, screens::HeadsetKind::oculusDk1);
    // A fresh parse with no arguments shows that the headset comes from the option and is none
    // otherwise.
    EXPECT_EQ(parse({}).value().headset, screens::HeadsetKind::none);
    EXPECT_EQ(parse({"--headset", "forte"}).value().headset, screens::HeadsetKind::forteVfx1);

    EXPECT_TRUE(parse({"--help"}).value().help);
    EXPECT_TRUE(parse({"--version"}).value().version);
    EXPECT_EQ(parse({"--filter", "nearest"}).value().window.filter, platform::ScaleFilter::nearest);
}

// Each row is a complete command line that must be refused. They cover a missing value, another
// option where the value belongs ("--keys" followed by "--mute"), numbers out of range or
// malformed, unknown words, empty file names, a value glued to a plain switch ("--mute=1"), and
// options that may not be combined. Rows must not be empty, because the first argument labels a
// failure.
TEST(Options, BadCommandLinesGiveStatusTwoAndOneLine) {
    const std::vector<std::vector<std::string_view>> bad = {
        {"--bogus"}, {"stray"}, {"--keys"}, {"--headless", "--keys", "--mute"},
        {"--volume", "101"}, {"--volume", "-1"}, {"--volume", "loud"}, {"--seed", "16777216"},
        {"--seed", "-3"}, {"--seed", "1.5"}, {"--start-time", "86400"}, {"--start-time", "nan"},
        {"--headless", "--step", "0"}, {"--headless", "--max-time", "-1"}, {"--filter", "blurry"},
        {"--aspect", "wide"}, {"--view", "3d"}, {"--fps-limit", "x"}, {"--mute=1"}, {"--scores", ""},
        {"--window", "800"}, {"--window", "80x600"}, {"--window", "800x99999"}, {"--config", ""},
        {"--reset-tuning=1"}, {"--headset", "vr"},
        // A demo holds the menu's choice: a headset given beside one would not replay.
        {"--headset", "other", "--record", "d.demo"}, {"--headless", "--headset", "other", "--replay", "d.demo"},
        {"--keys", "k.txt"},  // a script needs --headless
    };
    for (const auto& args : bad) {
        const platform::Result<app::Options> r = app::parseOptions(std::span<const std::string_view>(args));
        EXPECT_FALSE(r.ok()) << args[0];
        EXPECT_FALSE(r.reason().empty()) << args[0];
        // The reason has to fit on one line, so no newline may appear in it.
        EXPECT_EQ(r.reason().find('\n'), std::string::npos) << r.reason();
    }
    // The message must name the option at fault, so that a user with a long command line can find
    // it.
    EXPECT_NE(parse({"--volume", "101"}).reason().find("--volume"), std::string::npos);
}

// The usage is searched for a sample of names, which leaves its layout free to change. The version
// text is compared whole, final newline included, so a new version number has to be entered here
// too.
TEST(Options, UsageListsTheOptionsAndVersionIsOneLine) {
    const std::string usage = app::usageText();
    for (const char* name : {"--headless", "--keys", "--wav", "--scores", "--seed", "--filter", "--fps-limit"}) {
        EXPECT_NE(usage.find(name), std::string::npos) << name;
    }
    EXPECT_EQ(app::versionText(), "zarn3d 1.2.0\n");
}

TEST(Options, ApplyingSetsClockSeedAndScoreFile) {
    testing_support::Fixture f;
    const platform::Result<app::Options> r = parse({"--seed", "42", "--fine-clock", "--scores", "X.HI"});
    // The last argument is the time of day in seconds. It is used here because the options give no
    // start time.
    app::applyOptions(r.value(), f.g(), 1234.5);
    EXPECT_EQ(f.g().rt.clock.startSecondsSinceMidnight, 1234.5);  // windowed: the wall clock
    EXPECT_TRUE(f.g().rt.clock.fine);
    EXPECT_TRUE(f.g().rt.random.fixedSeed);
    EXPECT_EQ(f.g().rt.random.fixedSeedValue, 42u);
    EXPECT_EQ(f.g().scores.path, "X.HI");

    // A second fixture gives an untouched game, so the seed and clock set above cannot carry over.
    testing_support::Fixture h;
    app::applyOptions(parse({"--headless"}).value(), h.g(), 1234.5);
    // A headless run ignores the 1234.5 passed in and starts at noon, 12 * 3600 = 43200, which
    // keeps it independent of the hour at which it is run.
    EXPECT_EQ(h.g().rt.clock.startSecondsSinceMidnight, 43200.0);
    // An explicit start time takes the place of noon.
    EXPECT_EQ(app::headlessOptions(parse({"--headless", "--start-time", "5"}).value()).startTime, 5.0);
}

// What a page's address may give: the page's own options are taken; anything that names a
// file or asks for a headless run is refused with its name and what the address may give;
// what is not an option is left to the parser.
TEST(Options, PageAddress) {
    struct Case {
        std::vector<std::string_view> args;
        std::string_view refused;  // the option named; empty: taken
    };
    // A refused option is named without its value, even when written as "--record=...". The last
    // two rows pass this check although one is unknown and the other out of range: judging those
    // is the parser's work, so passing here does not mean the line will parse.
    const Case cases[] = {
        {{"--seed", "7", "--mute", "--view", "mono", "--volume=40", "--fps-limit", "30", "--filter", "smooth",
          "--aspect", "square", "--fine-clock", "--start-time", "100", "--no-focus-pause", "--reset-tuning",
          "--headset", "other"},
         ""},
        {{"--help"}, ""},
        {{"--record", "/zarn3d/data/zarn3d/ZARN3D.HI"}, "--record"},
        {{"--seed", "7", "--record=/zarn3d/config/zarn3d/zarn3d.conf"}, "--record"},
        {{"--scores", "f"}, "--scores"},
        {{"--config", "f"}, "--config"},
        {{"--keys", "f"}, "--keys"},
        {{"--replay", "f"}, "--replay"},
        {{"--wav", "f"}, "--wav"},
        {{"--headless"}, "--headless"},
        {{"--benchmark"}, "--benchmark"},
        {{"--max-time", "3"}, "--max-time"},
        {{"--step=0.01"}, "--step"},
        {{"--window", "640x480"}, "--window"},
        {{"--fullscreen"}, "--fullscreen"},
        {{"--bogus", "x"}, ""},
        {{"--volume", "-5"}, ""},
    };
    for (const Case& c : cases) {
        const platform::Status got = app::checkPageOptions(c.args);
        SCOPED_TRACE(c.args.front());
        if (c.refused.empty()) {
            EXPECT_TRUE(got.ok()) << got.reason();
            continue;
        }
        ASSERT_FALSE(got.ok());
        EXPECT_TRUE(got.reason().starts_with(std::string(c.refused) + " cannot come from the page's address"))
            << got.reason();
        // The refusal also lists what an address may give; --view stands for that list.
        EXPECT_NE(got.reason().find("--view"), std::string::npos) << got.reason();
        // For --record the name must open the message, at position 0. For the others it must be
        // absent, which shows that the list of permitted options does not offer it.
        EXPECT_EQ(got.reason().find("--record"), c.refused == "--record" ? 0 : std::string::npos) << got.reason();
    }
    // Whatever the table holds, no option naming a file reaches a page.
    for (const app::Setting& s : app::settingsTable()) {
        // Skips rows with no command-line option, and those that neither name a file nor belong to
        // headless runs only. New table rows of the refused kinds are therefore tested without a
        // change here.
        if (s.option.empty() || (s.kind != app::SettingKind::file && !s.headlessOnly)) continue;
        // The name goes in without a value, so the refusal has to rest on the name alone.
        const std::string_view one[] = {s.option};
        EXPECT_FALSE(app::checkPageOptions(one).ok()) << s.option;
    }
}

}  // namespace

namespace {

// The board's address and the player's name: what is taken, what is refused and why.
TEST(Options, LeaderboardAddressAndPlayerName) {
    // The defaults are expectations too: a row that is taken and gives only a name must leave the
    // leaderboard empty. Refused rows never have these two fields compared.
    struct Case {
        std::vector<std::string_view> args;
        bool taken;
        std::string_view leaderboard = "";
        std::string_view name = "";
    };
    // The scheme is matched without regard to case, and the address is kept as typed. Names may
    // have 16 characters but not 17, may go beyond ASCII, and may not hold control characters or
    // bytes that are not valid UTF-8. The headless row that is taken gives name, session and seed;
    // the same line without --seed is refused.
    const Case cases[] = {
        {{"--leaderboard", "http://127.0.0.1:8080/"}, true, "http://127.0.0.1:8080/"},
        {{"--leaderboard", "HTTPS://board.example/zarn"}, true, "HTTPS://board.example/zarn"},
        {{"--leaderboard", ""}, true},
        {{"--leaderboard", "ftp://127.0.0.1/"}, false},
        {{"--leaderboard", "file:///etc/passwd"}, false},
        {{"--leaderboard", "127.0.0.1:8080"}, false},
        {{"--leaderboard", "http://"}, false},
        {{"--leaderboard", "http://a b/"}, false},
        {{"--leaderboard", "http://a\nb/"}, false},
        {{"--player-name", "Ada"}, true, "", "Ada"},
        {{"--player-name", "\xc3\x89milie \xe2\x98\x85"}, true, "", "\xc3\x89milie \xe2\x98\x85"},
        {{"--player-name", "sixteen chars ok"}, true, "", "sixteen chars ok"},
        {{"--player-name", "seventeen chars!!"}, false},
        {{"--player-name", "bell\a"}, false},
        {{"--player-name", "tab\there"}, false},
        {{"--player-name", "\xff"}, false},
        {{"--player-name", "\xc0\xaf"}, false},
        {{"--session", "abc"}, false},  // without a board
        {{"--headless", "--leaderboard", "http://127.0.0.1:1/"}, false},  // a headless run needs a name
        {{"--headless", "--leaderboard", "http://127.0.0.1:1/", "--player-name", "A", "--session", "0123abcd", "--seed", "5"},
         true, "http://127.0.0.1:1/", "A"},
        {{"--headless", "--leaderboard", "http://127.0.0.1:1/", "--player-name", "A", "--session", "0123abcd"}, false},
        {{"--headless", "--leaderboard", "http://127.0.0.1:1/", "--player-name", "A", "--session", "a/b"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const platform::Result<app::Options> r = app::parseOptions(std::span<const std::string_view>(c.args));
        // Stops on a mismatch in either direction, because what follows reads a reason or a value
        // according to c.taken.
        ASSERT_EQ(r.ok(), c.taken) << r.reason();
        if (!c.taken) {
            EXPECT_EQ(r.reason().find('\n'), std::string::npos) << "one line";
            continue;
        }
        EXPECT_EQ(r.value().leaderboard, c.leaderboard);
        EXPECT_EQ(r.value().playerName, c.name);
    }
    // Both are settings-file keys, listed in the usage.
    EXPECT_NE(app::usageText().find("\n  leaderboard = URL"), std::string::npos);
    // The leading newline and two spaces tie the match to the start of a line, and the underscore
    // tells this settings-file key from the --player-name option.
    EXPECT_NE(app::usageText().find("\n  player_name = NAME"), std::string::npos);
}

}  // namespace
