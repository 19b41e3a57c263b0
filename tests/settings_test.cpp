// The settings file's text, its values, the write-back edit, the kept tuning and the
// user's folders.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/game.hpp"
#include "app/settings.hpp"
#include "host/host_core.hpp"
#include "machine/runtime.hpp"
#include "files/user_dirs.hpp"
#include "camera/stereo.hpp"

namespace {

namespace fs = std::filesystem;

// Parsing here is purely about the shape of lines: values come back as plain strings, with the
// spaces around them, a trailing comment and the line end removed. No file is opened; the name
// passed in serves to prefix the error, as in f.conf:2 for a fault on the second line.
TEST(SettingsText, LinesCommentsAndErrors) {
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, std::string>> entries;
        const char* error;  // "" when the text is good
    };
    const Case cases[] = {
        {"", {}, ""},
        {"# only a comment\n\n   \t\n", {}, ""},
        {"volume = 50\n", {{"volume", "50"}}, ""},
        {"  volume=50  \r\nmute = true # quiet nights\r\n", {{"volume", "50"}, {"mute", "true"}}, ""},
        {"view = swap", {{"view", "swap"}}, ""},              // the last line may lack its end
        {"other.zoom = -150\n", {{"other.zoom", "-150"}}, ""},
        {"window =\n", {{"window", ""}}, ""},                  // an empty value is the key's to judge
        {"volume 50\n", {}, "f.conf:1: expected key = value"},
        {"# fine\n= 3\n", {}, "f.conf:2: no key before '='"},
        // A bad line is passed over: the lines around it still count.
        {"ok = 1\nVolume = 3\nmute = on\n", {{"ok", "1"}, {"mute", "on"}},
         "f.conf:2: a key is lower-case letters, digits, '_' and '.'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const app::SettingsText s = app::parseSettingsText(c.text, "f.conf");
        EXPECT_EQ(s.error, c.error);
        // A bad line shows up in two places: the error text and one entry in skipped. No case here
        // holds more than one bad line, so the count is 0 or 1.
        EXPECT_EQ(s.skipped.size(), std::string(c.error).empty() ? 0u : 1u);
        // This has to stop the test on a mismatch, because the loop below indexes s.entries by the
        // length of the expected list.
        ASSERT_EQ(s.entries.size(), c.entries.size());
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            EXPECT_EQ(s.entries[i].key, c.entries[i].first);
            EXPECT_EQ(s.entries[i].value, c.entries[i].second);
        }
    }
}

// Each key takes the command line's values with its checks; a bad value names its line.
TEST(SettingsValues, EachKeyAndItsChecks) {
    struct Case {
        const char* line;
        const char* error;  // "" when good
        // A plain function pointer is enough because the lambdas in the table capture nothing. It
        // is nullptr for bad values, where the loop checks the warning and the default volume
        // instead.
        bool (*check)(const app::Options&);
    };
    // Limits are tested on both sides where it matters: volume 100 is taken and 101 refused, and
    // fps_limit 0 means no limit while -1 is an error. A refused value is quoted in the warning as
    // the user wrote it.
    const Case cases[] = {
        {"volume = 100", "", [](const app::Options& o) { return o.window.volume == 100; }},
        {"volume = 101", "s.conf:1: volume: bad value '101' (expected an integer from 0 to 100)", nullptr},
        {"mute = yes", "", [](const app::Options& o) { return o.window.mute; }},
        {"mute = maybe", "s.conf:1: mute: bad value 'maybe' (expected true or false)", nullptr},
        {"fullscreen = on", "", [](const app::Options& o) { return o.window.fullscreen; }},
        {"filter = smooth", "", [](const app::Options& o) { return o.window.filter == platform::ScaleFilter::smooth; }},
        {"filter = blurry", "s.conf:1: filter: bad value 'blurry' (expected nearest, sharp or smooth)", nullptr},
        {"aspect = square", "", [](const app::Options& o) { return o.window.aspect == platform::AspectMode::square; }},
        {"view = swap", "", [](const app::Options& o) { return o.window.view == platform::ViewMode::swap; }},
        {"view = 3d", "s.conf:1: view: bad value '3d' (expected sbs, swap, anaglyph or mono)", nullptr},
        {"fps_limit = 60", "", [](const app::Options& o) { return o.window.fpsLimit == 60; }},
        {"fps_limit = 0", "", [](const app::Options& o) { return o.window.fpsLimit == platform::kFpsUnthrottled; }},
        {"fps_limit = -1", "s.conf:1: fps_limit: bad value '-1' (expected an integer from 0 (no limit) to 1000)",
         nullptr},
        {"window = 800x600", "", [](const app::Options& o) { return o.window.width == 800 && o.window.height == 600; }},
        {"window = 800", "s.conf:1: window: bad value '800' (expected width x height, such as 1280x960, from "
                         "160x87 to 16384x16384)",
         nullptr},
        {"window = 100x100", "s.conf:1: window: bad value '100x100' (expected width x height, such as 1280x960, "
                             "from 160x87 to 16384x16384)",
         nullptr},
        {"keep_tuning = true", "", [](const app::Options& o) { return o.window.keepTuning; }},
        {"pause_on_focus_loss = off", "", [](const app::Options& o) { return !o.window.pauseOnFocusLoss; }},
        {"pause_on_focus_loss = 2", "s.conf:1: pause_on_focus_loss: bad value '2' (expected true or false)", nullptr},
        // Written the way people write them: flags and choices in any case.
        {"mute = TRUE", "", [](const app::Options& o) { return o.window.mute; }},
        {"fullscreen = On", "", [](const app::Options& o) { return o.window.fullscreen; }},
        {"keep_tuning = Yes", "", [](const app::Options& o) { return o.window.keepTuning; }},
        {"pause_on_focus_loss = OFF", "", [](const app::Options& o) { return !o.window.pauseOnFocusLoss; }},
        {"pause_on_focus_loss = False", "", [](const app::Options& o) { return !o.window.pauseOnFocusLoss; }},
        {"view = Anaglyph", "", [](const app::Options& o) { return o.window.view == platform::ViewMode::anaglyph; }},
        {"filter = SMOOTH", "", [](const app::Options& o) { return o.window.filter == platform::ScaleFilter::smooth; }},
        {"window = 800 X 600", "", [](const app::Options& o) { return o.window.width == 800 && o.window.height == 600; }},
        {"mute = truly", "s.conf:1: mute: bad value 'truly' (expected true or false)", nullptr},
        // Key bindings.
        {"keys.fire = x, Enter", "", [](const app::Options& o) {
             // The names read back in lower case although the file said Enter. Pressing x must
             // then arrive as a space, since mapKey turns the player's key into the key the game
             // itself reads for the action.
             return platform::boundKeysText(o.window.bindings, platform::Action::fire) == "x, enter" &&
                    platform::mapKey(o.window.bindings, platform::Key::ch('x')) == platform::Key::ch(' ');
         }},
        {"keys.zoom_in = hash", "", [](const app::Options& o) {
             // The key has to be spelled 'hash' in the file, because a '#' there starts a comment
             // and the value would be empty.
             return platform::mapKey(o.window.bindings, platform::Key::ch('#')) == platform::Key::ch('.');
         }},
        {"keys.fire = spacebar", "s.conf:1: keys.fire: unknown key 'spacebar'", nullptr},
        {"keys.fire =", "s.conf:1: keys.fire: expected key names separated by commas, such as 'x, space'", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Fresh options for each case, so that a value set by an earlier line cannot make a later
        // check pass.
        app::Options o;
        std::vector<std::string> warnings;
        app::applySettings(app::parseSettingsText(c.line, "s.conf"), "s.conf", o, warnings);
        if (std::string(c.error).empty()) {
            EXPECT_TRUE(warnings.empty());
        } else {
            ASSERT_EQ(warnings.size(), 1u);
            // The table holds the bare reason; applySettings adds the ' (ignored)' ending.
            EXPECT_EQ(warnings[0], std::string(c.error) + " (ignored)");
            // This matters most for 'volume = 101': the value is dropped altogether, not clamped
            // to 100.
            EXPECT_EQ(o.window.volume, platform::kDefaultVolume) << "the value passed over leaves the default";
        }
        if (c.check) {
            EXPECT_TRUE(c.check(o));
        }
    }
}

// Two actions the player bound to one key: the later line is passed over, naming the first;
// the lines after it still apply.
TEST(SettingsValues, AKeyBoundTwiceIsPassedOver) {
    app::Options o;
    std::vector<std::string> warnings;
    const auto text = app::parseSettingsText("keys.fire = x\nkeys.jump = y\nkeys.in = X\nvolume = 9\n", "s.conf");
    app::applySettings(text, "s.conf", o, warnings);
    ASSERT_EQ(warnings.size(), 2u);
    // 'jump' becomes 'up' by dropping j and m, so two edits are still near enough for a suggestion
    // in a key of this length.
    EXPECT_EQ(warnings[0], "s.conf:2: unknown setting 'keys.jump', did you mean keys.up? (ignored)");
    EXPECT_EQ(warnings[1], "s.conf:3: keys.in: 'X' is already the key of fire (ignored)");
    EXPECT_EQ(o.window.volume, 9);
    // The clash is settled in favour of the earlier line: x still reaches the game as fire's
    // space.
    EXPECT_EQ(platform::mapKey(o.window.bindings, platform::Key::ch('x')), platform::Key::ch(' '));
}

// An unknown key a letter or two away from a real one is told the real one.
TEST(SettingsValues, AnUnknownKeyNearARealOneSaysWhichItMeant) {
    struct Case {
        const char* key;
        const char* near;  // "" when none is near
    };
    // Swapped letters ('viwe'), a missing letter ('volum') and an extra one ('mutes') are all
    // matched. 'vue' is not: it needs u changed to i and a w added, too much for so short a word.
    const Case cases[] = {
        {"viwe", "view"}, {"vue", ""}, {"volum", "volume"}, {"fps_limt", "fps_limit"}, {"keys.fier", "keys.fire"},
        {"calm_flashng", "calm_flashing"}, {"colour", ""}, {"mutes", "mute"}, {"zzzz", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(app::nearestSettingKey(c.key), c.near);
        app::Options o;
        std::vector<std::string> warnings;
        // The value 1 plays no part, because an unknown key is reported before its value could
        // mean anything. It is there to make the line well formed.
        app::applySettings(app::parseSettingsText(std::string(c.key) + " = 1\n", "s.conf"), "s.conf", o, warnings);
        ASSERT_EQ(warnings.size(), 1u);
        // The suggestion sits between the quoted key and ' (ignored)', and its comma belongs to
        // it, so a key with no near match leaves no stray punctuation.
        const std::string said = std::string(c.near).empty() ? "" : std::string(", did you mean ") + c.near + "?";
        EXPECT_EQ(warnings[0], "s.conf:1: unknown setting '" + std::string(c.key) + "'" + said + " (ignored)");
    }
}

// The file's bindings as a whole: an action left without a key, or no key to end a game,
// passes the latest binding line over; a swap over two lines is whole and kept.
TEST(SettingsValues, BindingsThatLeaveAnActionKeylessArePassedOver) {
    using platform::Action;
    struct Case {
        const char* text;
        const char* warning;  // "" for none
        Action action;
        const char* keys;  // the action's keys after the file
    };
    const Case cases[] = {
        {"keys.left = up\n", "s.conf:1: keys.left: Move up would have no key (ignored)", Action::left, "left"},
        {"keys.left = up\nkeys.up = left\n", "", Action::left, "up"},
        {"keys.fire = esc\n", "s.conf:1: keys.fire: no key would end a game (ignored)", Action::fire, "space"},
        {"keys.escape = space\n", "s.conf:1: keys.escape: Fire would have no key (ignored)", Action::escape, "esc"},
        {"keys.escape = q\nkeys.fire = esc\n", "", Action::fire, "esc"},
        {"keys.fire = x\nkeys.in = space\n", "", Action::in, "space"},
        {"keys.fire = x\nkeys.out = a\n", "s.conf:2: keys.out: Move in would have no key (ignored)", Action::in, "a"},
        {"keys.fire = f2\n", "s.conf:1: keys.fire: F2 is the window's own key (ignored)", Action::fire, "space"},
        {"keys.fire = x, f12\n", "s.conf:1: keys.fire: F12 is the window's own key (ignored)", Action::fire, "space"},
        {"keys.escape = pause\n", "s.conf:1: keys.escape: Pause is the window's own key (ignored)", Action::escape,
         "esc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        app::Options o;
        std::vector<std::string> warnings;
        app::applySettings(app::parseSettingsText(c.text, "s.conf"), "s.conf", o, warnings);
        if (std::string(c.warning).empty()) {
            // The streamed front() is evaluated only when the expectation fails, which means there
            // is a warning to show, so it does not touch an empty vector.
            EXPECT_TRUE(warnings.empty()) << warnings.front();
        } else {
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_EQ(warnings[0], c.warning);
        }
        // Whatever was passed over, the bindings that remain must pass the full check, so a game
        // can start from any of these files.
        EXPECT_TRUE(platform::checkBindings(o.window.bindings).ok());
        // The whole list of keys is compared, not just the presence of one. This shows that a
        // binding replaces the action's default keys instead of adding to them: left ends up with
        // 'up', not with both.
        EXPECT_EQ(platform::boundKeysText(o.window.bindings, c.action), c.keys);
    }
}

TEST(SettingsValues, UnknownKeysWarnOnceEachAndLaterLinesWin) {
    app::Options o;
    std::vector<std::string> warnings;
    // Repeating a known key is no fault and gives no warning; the second volume simply overwrites
    // the first, 10 then 20. The unknown key between them must not disturb that.
    const auto text = app::parseSettingsText("volume = 10\ncolour = pink\nvolume = 20\n", "s.conf");
    app::applySettings(text, "s.conf", o, warnings);
    EXPECT_EQ(o.window.volume, 20);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "s.conf:2: unknown setting 'colour' (ignored)");
}

// A settings file the program cannot use: a desktop's is left as it is and not written in
// that run; a page's (its storage the program's alone) is set aside as FILE.bad and the file
// starts afresh. Either way the run starts, on the defaults, and the window says so.
TEST(SettingsRun, AnUnusableFileIsLeftAloneOrSetAside) {
    using namespace std::string_literals;
    // The process id keeps two test runs at the same time out of each other's folder.
    const auto folder = fs::temp_directory_path() / ("zarn3d_unusable_" + std::to_string(::getpid()));
    // Clears what a run that stopped early may have left under the same process id.
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string path = (folder / "zarn3d.conf").string();
    // UTF-16 text with its byte-order mark, ten bytes in all. The s suffix is needed: built from a
    // plain char pointer, the string would end at the first NUL, right after the v.
    const std::string binary = "\xFF\xFEv\0i\0e\0w\0"s;
    struct Case {
        app::UnusableSettings unusable;
        const char* notice;
        bool keptPath;  // the run may still write the file
    };
    const Case cases[] = {
        {app::UnusableSettings::kept, "zarn3d.conf not used: see stderr", false},
        {app::UnusableSettings::setAside, "zarn3d.conf set aside as .bad", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice);
        // Needed so that the check for a missing .bad file speaks of this case alone. Removing a
        // file that is not there is no error.
        fs::remove(folder / "zarn3d.conf.bad");
        std::ofstream(path, std::ios::binary) << binary;
        // The argument count passed to parseRunOptions below must match the length of this array.
        // The pointer into path stays good because path outlives the loop and is not changed.
        const char* argv[] = {"zarn3d", "--headless", "--volume", "20", "--config", path.c_str()};
        app::RunFiles files;
        testing::internal::CaptureStderr();
        const auto parsed = app::parseRunOptions(6, argv, files, c.unusable);
        // The capture is ended before the first ASSERT, since a failing ASSERT returns from the
        // test and would otherwise leave stderr redirected.
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(parsed.ok()) << parsed.reason();
        EXPECT_EQ(parsed.value().window.volume, 20) << "the command line still applies";
        // stderr carries the full path and the reason, while the notice for the window is a short
        // text without the folder.
        EXPECT_NE(err.find(path + ": not a text file"), std::string::npos) << err;
        EXPECT_EQ(files.settingsNotice, c.notice);
        // An empty settingsPath is how the rest of the run learns that the file must not be
        // written.
        EXPECT_EQ(files.settingsPath.empty(), !c.keptPath);
        const auto read = [](const fs::path& p) {
            std::ifstream in(p, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        };
        if (c.unusable == app::UnusableSettings::setAside) {
            EXPECT_EQ(read(folder / "zarn3d.conf.bad"), binary);
            // read gives an empty string both for an empty file and for a missing one, so this
            // accepts either way of starting afresh.
            EXPECT_EQ(read(path), "");
        } else {
            // Compared byte for byte, NULs included, because the user's file must come through the
            // run untouched.
            EXPECT_EQ(read(path), binary);
            EXPECT_FALSE(fs::exists(folder / "zarn3d.conf.bad"));
        }
    }
    fs::remove_all(folder);
}

// The window's notice about the lines passed over: the line when there is one, else how many.
TEST(SettingsRun, TheNoticeNamesTheLineOrCountsThem) {
    const auto folder = fs::temp_directory_path() / ("zarn3d_notice_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string path = (folder / "zarn3d.conf").string();
    // A null text means that no file exists, which differs from an empty text: only the former
    // counts as a first run.
    struct Case {
        const char* text;
        const char* notice;
        bool firstRun;
    };
    const Case cases[] = {
        {"# mine\nviwe = mono\n", "zarn3d.conf line 2 ignored", false},
        {"volume = loud\nmute\nkeys.fire = f1\n", "zarn3d.conf: 3 lines ignored", false},
        {"volume = 20\n", "", false},
        {"", "", false},  // an empty file is a returning player's
        {nullptr, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "no file");
        // Without this the null case would find the file written by the case before it and would
        // not be a first run.
        fs::remove(path);
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the options are read.
        if (c.text) std::ofstream(path, std::ios::binary) << c.text;
        const char* argv[] = {"zarn3d", "--config", path.c_str()};
        app::RunFiles files;
        testing::internal::CaptureStderr();
        const auto parsed = app::parseRunOptions(3, argv, files);
        (void)testing::internal::GetCapturedStderr();
        ASSERT_TRUE(parsed.ok()) << parsed.reason();
        EXPECT_EQ(files.settingsNotice, c.notice);
        EXPECT_EQ(files.firstRun, c.firstRun);
    }
    fs::remove_all(folder);
}

// Bytes that are no text at all: NUL bytes, a UTF-16 byte-order mark.
TEST(SettingsText, ATextFileHasNoNulAndNoUtf16Mark) {
    using namespace std::string_literals;
    EXPECT_TRUE(app::isTextFile("view = sbs\n"));
    // A UTF-8 mark is accepted, unlike the UTF-16 marks below, as the text after it is ordinary
    // bytes.
    EXPECT_TRUE(app::isTextFile("\xEF\xBB\xBFview = sbs\n"));
    EXPECT_TRUE(app::isTextFile(""));
    // The s suffix keeps the NUL bytes in the string; a plain literal converted to a string would
    // lose everything from the first one on.
    EXPECT_FALSE(app::isTextFile("\xFF\xFEv\0i\0"s));
    EXPECT_FALSE(app::isTextFile("\xFE\xFF\0v"s));
    // The literal is split because E is a hex digit and would otherwise be read as part of the
    // \x7F escape. These bytes carry no UTF-16 mark, so it is the NULs that give them away.
    EXPECT_FALSE(app::isTextFile("\x7F" "ELF\x02\x01\x01\0\0"s));
}

// The command line overrides the file, whatever the order of values.
TEST(SettingsValues, CommandLineOverridesTheFile) {
    app::Options fromFile;
    std::vector<std::string> warnings;
    app::applySettings(app::parseSettingsText("volume = 90\nfilter = smooth\n", "s.conf"), "s.conf", fromFile, warnings);
    ASSERT_TRUE(warnings.empty());
    const std::vector<std::string_view> args = {"--volume", "20"};
    // The options read from the file serve as the starting values, and the arguments overwrite
    // just what they name. Volume goes from 90 to 20, while filter, not mentioned in the
    // arguments, stays smooth.
    const platform::Result<app::Options> r = app::parseOptions(args, fromFile);
    ASSERT_TRUE(r.ok()) << r.reason();
    EXPECT_EQ(r.value().window.volume, 20);
    EXPECT_EQ(r.value().window.filter, platform::ScaleFilter::smooth);
}

TEST(SettingsEdit, ValueReplacedCommentsAndOtherLinesKept) {
    struct Case {
        const char* text;
        const char* key;
        const char* value;
        const char* expected;
    };
    // A setting already present is changed in place, and of two equal keys the last is changed, as
    // that is the one that counts when reading. A new setting goes to the end, after closing a
    // last line that lacks its end. A comment glued to the value gets a space before it: 'false#x'
    // becomes 'true #x'.
    const Case cases[] = {
        {"", "mute", "true", "mute = true\n"},
        {"# mine\nvolume = 50", "mute", "true", "# mine\nvolume = 50\nmute = true\n"},
        {"mute = false   # at night\nvolume = 5\n", "mute", "true", "mute = true   # at night\nvolume = 5\n"},
        {"mute=false#x\n", "mute", "true", "mute=true #x\n"},
        {"mute = false\r\nx = 1\r\n", "mute", "true", "mute = true\r\nx = 1\r\n"},
        {"x = 1\r\ny = 2\r\n", "mute", "true", "x = 1\r\ny = 2\r\nmute = true\r\n"},  // CR LF kept
        {"x = 1\r\ny = 2", "mute", "true", "x = 1\r\ny = 2\r\nmute = true\r\n"},
        {"window = 1x1\n# again\nwindow = 2x2\n", "window", "800x600", "window = 1x1\n# again\nwindow = 800x600\n"},
        {"bad line\nmute = true\n", "fullscreen", "false", "bad line\nmute = true\nfullscreen = false\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(app::withSetting(c.text, c.key, c.value), c.expected);
    }
}

TEST(SettingsEdit, DroppingASettingKeepsEveryOtherLine) {
    // Unlike a change, a drop takes out all lines with the key, since an earlier duplicate left
    // behind would come into force. The key must match as a whole, so fps_limit_x stays, and so
    // does a setting that is commented out. A last line without an end is not given one.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"fps_limit = 30\n", ""},
        {"# mine\nfps_limit = 30 # cap\nvolume = 5\nfps_limit=60", "# mine\nvolume = 5\n"},
        {"x = 1\r\nfps_limit = 30\r\ny = 2", "x = 1\r\ny = 2"},
        {"fps_limit_x = 1\n# fps_limit = 30\n", "fps_limit_x = 1\n# fps_limit = 30\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(app::withoutSetting(c.text, "fps_limit"), c.expected);
    }
}

TEST(SettingsEdit, OnlyWhatThePlayerChangedIsWrittenBack) {
    platform::WindowOptions start;
    start.width = 800;
    start.height = 600;
    // The copy makes the two states equal, so whatever is reported later comes from the
    // assignments below.
    platform::WindowOptions end = start;
    EXPECT_TRUE(app::changedSettings(start, end).empty());
    end.mute = true;
    end.fullscreen = true;
    end.width = 1024;
    end.height = 768;
    end.volume = 99;  // the options menu changes it
    end.view = platform::ViewMode::anaglyph;
    end.fpsLimit = platform::kFpsFollowDisplay;  // the page's pace is never written
    const auto changed = app::changedSettings(start, end);
    // The comparison depends on order, and the order is that of changedSettings, not of the
    // assignments above. Width and height come out as a single window entry, and fps_limit is
    // absent although fpsLimit was changed.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"mute", "true"}, {"volume", "99"}, {"fullscreen", "true"}, {"view", "anaglyph"}, {"window", "1024x768"}};
    EXPECT_EQ(changed, expected);
}

// A tuning written and read again is the same to the last bit; a bad entry leaves its
// preset out, the others are kept.
TEST(KeptTuning, RoundTripAndBadEntries) {
    // 0.1 has no exact binary form, so the written text needs enough digits to give back the same
    // float. The comparisons below are exact and would show a lost bit.
    const camera::Tuning tuning{-150.0f, -5.0f, -6, 0.1f, -5.0f, -3.0f};
    const camera::Tuning other{-400.0f, 2.0f, 20, 8.0f, 0.0f, 1.0f};
    std::string text = "# kept\n";
    // Preset 2 is written before preset 1, which shows that a tuning finds its slot by the name in
    // its keys and not by its place in the file. Slot 1 is written as dk1 and slot 2 as other.
    text = app::withKeptTuning(text, 2, tuning);
    text = app::withKeptTuning(text, 1, other);
    std::vector<std::string> warnings;
    auto kept = app::parseKeptTuning(app::parseSettingsText(text, "t.conf"), "t.conf", warnings);
    EXPECT_TRUE(warnings.empty());
    EXPECT_FALSE(kept[0]);
    ASSERT_TRUE(kept[1] && kept[2]);
    EXPECT_EQ(*kept[2], tuning);
    EXPECT_EQ(*kept[1], other);
    // Searching backwards from position 0 can match only at the very start, so this says that the
    // comment is still the first line.
    EXPECT_EQ(text.rfind("# kept\n", 0), 0u);

    // Changing one preset's tuning leaves the other's lines alone.
    const std::string again = app::withKeptTuning(text, 2, other);
    EXPECT_NE(again.find("dk1.zoom = -400"), std::string::npos);
    EXPECT_EQ(again.find("other.zoom = -150"), std::string::npos);

    struct Bad {
        const char* line;
        const char* warning;
    };
    // Three kinds of bad value: nan, which is no usable number; 1.5 for a field that takes whole
    // numbers; and 40000, which is whole but out of range. The last two entries are unknown names,
    // which get their own wording and do not speak of the preset.
    const Bad bad[] = {
        {"other.zoom = nan", "t.conf:1: other.zoom: bad value 'nan'; the other preset starts as it is"},
        {"other.balance = 1.5", "t.conf:1: other.balance: bad value '1.5'; the other preset starts as it is"},
        {"other.balance = 40000", "t.conf:1: other.balance: bad value '40000'; the other preset starts as it is"},
        {"other.colour = 1", "t.conf:1: unknown tuning 'other.colour' ignored"},
        {"rift.zoom = 1", "t.conf:1: unknown tuning 'rift.zoom' ignored"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.line);
        // The vector is shared by all the cases, so it is emptied for the count below to be that
        // of this case.
        warnings.clear();
        // The good dk1 line comes after the bad one, to show that a fault in one preset neither
        // stops the reading nor spoils another preset.
        kept = app::parseKeptTuning(app::parseSettingsText(std::string(b.line) + "\ndk1.zoom = -350\n", "t.conf"),
                                    "t.conf", warnings);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0], b.warning);
        EXPECT_FALSE(kept[2]);
        ASSERT_TRUE(kept[1]);
        EXPECT_EQ(kept[1]->Zoom, -350.0f);
        EXPECT_EQ(kept[1]->RiftFudge, 20) << "a key left out keeps the preset's value";
    }
}

// Applying a kept tuning gives the state the tuning keys leave: eyes and text columns too.
TEST(KeptTuning, AppliedAsTheTuningKeysLeaveIt) {
    const camera::ScreenConstants c;
    for (camera::HeadsetKind kind : {camera::HeadsetKind::forteVfx1, camera::HeadsetKind::oculusDk1, camera::HeadsetKind::other}) {
        SCOPED_TRACE(static_cast<int>(kind));
        camera::Stereo tuned;
        // Both sides start from the same preset for the kind, so that any difference at the end
        // comes from applyTuning.
        camera::applyStereoPresets(tuned, c, kind);
        camera::zoomIn(tuned);
        camera::spacingUp(tuned);
        EXPECT_TRUE(camera::fudgeOut(tuned));
        EXPECT_TRUE(camera::shiftLeft(tuned, c));  // after the balance: the columns follow it
        EXPECT_TRUE(camera::shiftLeft(tuned, c));
        camera::shiftDown(tuned);
        // Called on the tuned side alone. The other side gets no such call, so applyTuning has to
        // bring the eyes up to date itself.
        camera::updateEyes(tuned);

        camera::Stereo applied;
        camera::applyStereoPresets(applied, c, kind);
        // The tuning is all that passes from one side to the other. The eyes, text columns and
        // camera positions compared below must follow from it and the preset.
        EXPECT_TRUE(camera::applyTuning(applied, c, camera::tuningOf(tuned)));
        EXPECT_EQ(camera::tuningOf(applied), camera::tuningOf(tuned));
        EXPECT_EQ(applied.LeyeX, tuned.LeyeX);
        EXPECT_EQ(applied.ReyeX, tuned.ReyeX);
        EXPECT_EQ(applied.leftTextColumn, tuned.leftTextColumn);
        EXPECT_EQ(applied.rightTextColumn, tuned.rightTextColumn);
        EXPECT_EQ(applied.cameraX, tuned.cameraX);
        EXPECT_EQ(applied.homeCameraY, tuned.homeCameraY);
    }
}

TEST(UserFolders, FromTheEnvironmentTheFreedesktopWay) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // The first value wins if it is an absolute path; empty counts as unset. Otherwise the home
    // folder is used, with .config added, and with neither usable the result is empty. A slash at
    // the end is not doubled: '/x/conf/' gives '/x/conf/zarn3d' and '/' gives '/zarn3d'.
    const Case cases[] = {
        {"/x/conf", "/home/u", "/x/conf/zarn3d"},
        {"/x/conf/", "/home/u", "/x/conf/zarn3d"},
        {nullptr, "/home/u", "/home/u/.config/zarn3d"},
        {"", "/home/u/", "/home/u/.config/zarn3d"},
        {"relative/conf", "/home/u", "/home/u/.config/zarn3d"},  // a relative value is ignored
        {nullptr, nullptr, ""},
        {nullptr, "relative", ""},
        {"/", nullptr, "/zarn3d"},
    };
    for (const Case& c : cases) {
        // A null pointer must not be turned into a std::string, so an unset variable is shown as a
        // word.
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
        EXPECT_EQ(platform::userFolder(c.xdg, c.home, ".config"), c.expected);
    }
}

// Gives each test its own new folder and removes it afterwards with all that was put in it, so the
// tests may create files freely and do not depend on their order.
class FolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Not const, because mkdtemp writes the chosen name over the six X's in place; dir can be
        // set from it only after the call has succeeded.
        std::string pattern = (fs::temp_directory_path() / "zarn3d_folders_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }
    // Gives the permission bits alone, without the file type. A path that cannot be examined gives
    // 0, so a folder that was not made fails a comparison with 0700.
    static unsigned mode(const fs::path& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 0777u) : 0u;
    }
    fs::path dir;
};

TEST_F(FolderTest, MissingFoldersArePrivateAndExistingOnesUntouched) {
    fs::create_directory(dir / "shared");
    // Set explicitly, because the mode given at creation depends on the umask of whoever runs the
    // test.
    fs::permissions(dir / "shared", fs::perms(0755));
    // Under umask 022 a folder made with the usual 0777 would come out as 0755, so finding 0700
    // below shows that the private mode was asked for. The umask belongs to the whole process and
    // is put back after the call.
    const mode_t old = ::umask(022);
    const platform::Status made = platform::makePrivateFolders((dir / "shared" / "a" / "b").string());
    // An EXPECT and not an ASSERT, so that a failure still reaches the line that restores the
    // umask.
    EXPECT_TRUE(made.ok()) << made.reason();
    ::umask(old);
    EXPECT_EQ(mode(dir / "shared"), 0755u);
    EXPECT_EQ(mode(dir / "shared" / "a"), 0700u);
    EXPECT_EQ(mode(dir / "shared" / "a" / "b"), 0700u);
    EXPECT_TRUE(platform::makePrivateFolders((dir / "shared" / "a" / "b").string()).ok()) << "twice is fine";

    std::ofstream(dir / "file") << "x";
    const platform::Status underFile = platform::makePrivateFolders((dir / "file" / "sub").string());
    EXPECT_FALSE(underFile.ok());
    EXPECT_NE(underFile.reason().find("not a folder"), std::string::npos) << underFile.reason();
}

// A host port that only reports the window the player left (its size when resized).
class WindowPort : public platform::HostPort {
public:
    // Width alone decides whether a size is reported, so a test that sets one must set both.
    int width = 0, height = 0;  // 0: not resized

    // The clock stands still and is not real time, so nothing in these tests depends on how long
    // they take.
    std::int64_t ticks() override { return 0; }
    double secondsPerTick() const override { return 1.0; }
    bool realTime() const override { return false; }
    void pump(platform::HostCore&) override {}
    void present(const platform::Page&, platform::ViewMode, bool, bool) override {}
    void reportWindow(platform::WindowOptions& state) const override {
        // Leaving the state alone keeps the size it came with, so a window that was not resized
        // does not count as a change.
        if (width == 0) return;
        state.width = width;
        state.height = height;
    }
};

// The host's report of what the player changed (muted with the host's key, the window
// resized) goes back into the settings file at the end of the run, beside the user's own
// lines; the tuning goes to its own file.

TEST_F(FolderTest, ChangesAndTuningAreWrittenBackAtTheEnd) {
    app::RunFiles files;
    files.settingsPath = (dir / "conf" / "zarn3d.conf").string();
    files.tuningPath = (dir / "data" / "zarn3d" / "tuning.conf").string();
    // The settings folder is made here but the data folder is not, so the save has to create the
    // latter; its mode is checked further down.
    fs::create_directory(dir / "conf");
    std::ofstream(files.settingsPath) << "# my settings\nvolume = 50  # loud enough\nmute = false\n";
    app::Options options;
    options.window.keepTuning = true;
    // This snapshot is what the save compares against, so it must be taken before the host changes
    // anything.
    files.windowAtStart = app::windowOptions(options);
    auto g = std::make_unique<app::Game>();
    g->headsetKind = screens::HeadsetKind::oculusDk1;
    camera::applyStereoPresets(g->stereo, g->screen, g->headsetKind);
    // Moves the tuning off the preset, so that reading it back shows that the player's tuning was
    // saved and not just the preset's values.
    camera::zoomIn(g->stereo);

    WindowPort port;
    port.width = 900;
    port.height = 700;
    platform::HostCore host(g->rt, port, files.windowAtStart);
    host.action(platform::HostAction::mute);
    app::saveAtExit(options, files, &host, *g);
    std::ifstream in(files.settingsPath, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Turning CR into a space lets the searches below work whichever line ends the file has.
    for (char& ch : text) {
        if (ch == '\r') ch = ' ';
    }
    EXPECT_NE(text.find("# my settings"), std::string::npos) << text;
    // The file's 50 was never read into the options here, yet it stays: a value is written when it
    // changed during the run, not when it differs from the file.
    EXPECT_NE(text.find("volume = 50  # loud enough"), std::string::npos) << text;
    EXPECT_NE(text.find("mute = true"), std::string::npos) << text;
    EXPECT_NE(text.find("window = 900x700"), std::string::npos) << text;
    EXPECT_EQ(text.find("fullscreen"), std::string::npos) << "unchanged: not written";
    EXPECT_EQ(mode(dir / "data"), 0700u);

    std::vector<std::string> warnings;
    std::ifstream tin(files.tuningPath, std::ios::binary);
    const std::string tuning{std::istreambuf_iterator<char>(tin), std::istreambuf_iterator<char>()};
    const auto kept = app::parseKeptTuning(app::parseSettingsText(tuning, "t"), "t", warnings);
    ASSERT_TRUE(kept[1]);
    EXPECT_EQ(*kept[1], camera::tuningOf(g->stereo));
    EXPECT_FALSE(kept[0] || kept[2]);

    // Without keep_tuning (here a run without a window host, whose options menu could turn
    // it on), or in a replay, no tuning is written.
    fs::remove(files.tuningPath);
    // Two saves follow, one with the switch off and one with it on but a replay file set. The
    // single check at the end covers both, since a file written by either would still be there.
    options.window.keepTuning = false;
    app::saveAtExit(options, files, nullptr, *g);
    options.window.keepTuning = true;
    options.replayFile = "x.demo";
    app::saveAtExit(options, files, &host, *g);
    EXPECT_FALSE(fs::exists(files.tuningPath));
}

// The write-back keeps a file's byte-order mark and its CR LF line ends; a file that cannot be
// read back whole (grown past the limit) is left as it is, not replaced by the changed keys.
TEST_F(FolderTest, TheWriteBackKeepsTheFileAsWrittenOrLeavesIt) {
    app::RunFiles files;
    files.settingsPath = (dir / "zarn3d.conf").string();
    files.windowAtStart = app::windowOptions(app::Options{});
    const auto read = [&] {
        std::ifstream in(files.settingsPath, std::ios::binary);
        return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    };
    // Binary mode keeps the CR LF pairs exactly as given, which the byte-for-byte comparison below
    // relies on.
    std::ofstream(files.settingsPath, std::ios::binary) << "\xEF\xBB\xBFvolume = 50\r\nmute = false\r\n";
    auto g = std::make_unique<app::Game>();
    WindowPort port;
    port.width = 900;
    port.height = 700;
    platform::HostCore host(g->rt, port, files.windowAtStart);
    host.action(platform::HostAction::mute);
    app::saveHostSettings(files, host);
    // The mark appears once, at the front. The mute line is changed in place, volume is untouched,
    // and the new window line takes the CR LF ending of the others.
    EXPECT_EQ(read(), "\xEF\xBB\xBFvolume = 50\r\nmute = true\r\nwindow = 900x700\r\n");

    // The first line is 13 bytes and the last newline 1, so subtracting 14 makes the whole text
    // exactly 1100035 bytes, nearly all of it one long comment.
    const std::string big = "mute = false\n" + std::string(1100035 - 14, '#') + "\n";
    std::ofstream(files.settingsPath, std::ios::binary) << big;
    // The save above moved the snapshot forward to the host's state. Without this reset there
    // would be no change to write, and the file would stay the same for the wrong reason.
    files.windowAtStart = app::windowOptions(app::Options{});
    app::saveHostSettings(files, host);
    EXPECT_EQ(read(), big);
}

// A host whose program may never end (a page) says when the player switched something; each
// switch is written at once, including one switched back.

TEST_F(FolderTest, SwitchesAreWrittenWhenTheHostSaysTheyChanged) {
    app::RunFiles files;
    files.settingsPath = (dir / "conf" / "zarn3d.conf").string();
    files.windowAtStart = app::windowOptions(app::Options{});
    const auto read = [&] {
        std::ifstream in(files.settingsPath, std::ios::binary);
        return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    };
    auto rt = std::make_unique<platform::Runtime>();
    WindowPort port;
    platform::HostCore host(*rt, port, files.windowAtStart);
    // The listener is a plain function with a void pointer, so its lambda can capture nothing and
    // gets what it needs through this struct. The struct must live as long as the host may call
    // back.
    struct Context {
        app::RunFiles* files;
        platform::HostCore* host;
    } context{&files, &host};
    host.listenForState([](void* c) {
        auto* s = static_cast<Context*>(c);
        app::saveHostSettings(*s->files, *s->host);
    }, &context);

    // The conf folder does not exist yet either; it is up to the first real save to create it.
    app::saveHostSettings(files, host);
    EXPECT_FALSE(fs::exists(files.settingsPath)) << "nothing changed: nothing written";
    // The file is read straight after the action, so the listener must have run, and the save
    // finished, before action returns.
    host.action(platform::HostAction::mute);
    EXPECT_NE(read().find("mute = true"), std::string::npos) << read();
    host.action(platform::HostAction::nextView);  // side by side to swapped
    EXPECT_NE(read().find("view = swap"), std::string::npos) << read();
    host.action(platform::HostAction::nextView);
    ASSERT_EQ(host.view(), platform::ViewMode::anaglyph);
    // Mute is now back to its value at the start of the run. It is written all the same because
    // each save moves windowAtStart on; compared with the first snapshot it would look unchanged
    // and the file would keep 'mute = true'.
    host.action(platform::HostAction::mute);
    const std::string text = read();
    EXPECT_NE(text.find("mute = false"), std::string::npos) << text;
    // The old value has to be gone, which shows that the line was replaced and not followed by a
    // second one.
    EXPECT_EQ(text.find("mute = true"), std::string::npos) << text;
    EXPECT_NE(text.find("view = anaglyph"), std::string::npos) << text;
    EXPECT_TRUE(files.windowAtStart.mute == false && files.windowAtStart.view == platform::ViewMode::anaglyph);
}

}  // namespace
