// Settings and stereo tuning carried from one headless run of the built program to the
// next, as a user's runs carry them: through the files in the user's folders.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "run_binary.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::Outcome;
using testing_support::RunDir;

// Menu: Other, its notes, then the title: play starts at 0.9 s.
const std::string kStartGame = "0.3 3\n0.6 space\n0.9 space\n";

void writeSettings(const RunDir& dir, const std::string& text) {
    fs::create_directories(dir.configFolder());
    dir.write("config/zarn3d/zarn3d.conf", text);
}

// A headless run reads the user's settings file only when it is named.
const std::string kUserSettings = " --config config/zarn3d/zarn3d.conf";

// The loudest sample of the opening jingle, as heard in the WAV (0..32767).
int jinglePeak(const RunDir& dir, const std::string& args) {
    dir.write("jingle.keys", kStartGame + "3.5 quit\n");
    const Outcome r = dir.run("--headless --seed 1 --keys jingle.keys --wav jingle.wav " + args);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string wav = dir.read("jingle.wav");
    int peak = 0;
    for (std::size_t i = 44; i + 1 < wav.size(); i += 2) {
        const auto v = static_cast<std::int16_t>(static_cast<unsigned char>(wav[i]) |
                                                 static_cast<unsigned char>(wav[i + 1]) << 8);
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    }
    return peak;
}

// The file's values are used; the command line overrides them; --config names another file.
TEST(SettingsE2E, FileValuesAndTheCommandLineOverThem) {
    RunDir dir;
    const int quiet = jinglePeak(dir, "--volume 10");
    const int normal = jinglePeak(dir, "");
    ASSERT_GT(normal, 2 * quiet);
    writeSettings(dir, "# mine\nvolume = 10\n");
    EXPECT_EQ(jinglePeak(dir, kUserSettings), quiet);
    EXPECT_EQ(jinglePeak(dir, "--volume 35" + kUserSettings), normal);
    writeSettings(dir, "mute = true\n");
    EXPECT_EQ(jinglePeak(dir, kUserSettings), 0);
    // Unnamed, the user's file is not read: a mute set in the window does not silence a WAV.
    EXPECT_EQ(jinglePeak(dir, "--volume 35"), normal);
    EXPECT_EQ(jinglePeak(dir, ""), normal);
    dir.write("other.conf", "volume = 35\n");
    EXPECT_EQ(jinglePeak(dir, "--config other.conf"), normal);
    EXPECT_EQ(jinglePeak(dir, "--config none-yet.conf"), normal) << "a file not made yet is empty";
    EXPECT_FALSE(fs::exists(dir / "none-yet.conf")) << "nothing changed: nothing written";
}

// A settings file never stops the game: each line it cannot use is one line on standard
// error and is passed over, the rest applies, and the file is left as it was.
TEST(SettingsE2E, BadLinesArePassedOverAndKeptAsTheyAre) {
    RunDir dir;
    dir.write("quit.keys", "0.1 quit\n");
    struct Case {
        const char* text;
        const char* message;  // after the file's path
    };
    const Case cases[] = {
        {"viwe = mono\n", ":1: unknown setting 'viwe', did you mean view? (ignored)\n"},
        {"# mine\nvolume = loud\n", ":2: volume: bad value 'loud' (expected an integer from 0 to 100) (ignored)\n"},
        {"fullscreen = sometimes\n", ":1: fullscreen: bad value 'sometimes' (expected true or false) (ignored)\n"},
        {"volume\n", ":1: expected key = value (ignored)\n"},
        {"volume = 20\ncolour = pink\n", ":2: unknown setting 'colour' (ignored)\n"},
        {"keys.fire = f1\n", ":1: keys.fire: F1 is the window's own key (ignored)\n"},
    };
    const std::string path = (dir.configFolder() / "zarn3d.conf").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        writeSettings(dir, c.text);
        const Outcome r = dir.run("--headless --keys quit.keys --config " + path);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "zarn3d: " + path + c.message) << "one line, no usage";
        EXPECT_EQ(dir.read("config/zarn3d/zarn3d.conf"), c.text) << "the file stays as it was";
        const Outcome unnamed = dir.run("--headless --keys quit.keys");
        EXPECT_EQ(unnamed.status, 0) << "a headless run without --config reads no settings file";
        EXPECT_EQ(unnamed.err, "");
    }
    // The lines around a bad one still apply: a mute after it silences the WAV.
    writeSettings(dir, "volume = loud\nmute = true\n");
    EXPECT_EQ(jinglePeak(dir, kUserSettings), 0);
    // The command line still refuses a bad option, with the usage.
    const Outcome bad = dir.run("--headless --volume loud");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("usage:"), std::string::npos);
}

// A settings file that cannot be one (a folder, a binary, UTF-16 text) is said so in one
// line, the run starts on the defaults and the file is left alone; --help never reads it.
TEST(SettingsE2E, AFileThatIsNoSettingsFileIsLeftAloneAndTheRunStarts) {
    using namespace std::string_literals;
    RunDir dir;
    dir.write("quit.keys", "0.1 quit\n");
    const std::string path = (dir.configFolder() / "zarn3d.conf").string();
    struct Case {
        std::string bytes;  // empty: a folder
        const char* says;
    };
    const Case cases[] = {
        {"", ": a folder, not a plain file (ignored)"},
        {"\x7F" "ELF\x02\x01\x01\0\0\0"s, ": not a text file (ignored)"},
        {"\xFF\xFEv\0i\0e\0w\0 \0=\0 \0m\0o\0n\0o\0\n\0"s, ": not a text file (ignored)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        fs::remove_all(dir.configFolder());
        if (c.bytes.empty()) {
            fs::create_directories(dir.configFolder() / "zarn3d.conf");
        } else {
            writeSettings(dir, c.bytes);
        }
        const Outcome r = dir.run("--headless --keys quit.keys --mute --config " + path);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.err.find(path + c.says), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        if (!c.bytes.empty()) {
            EXPECT_EQ(dir.read("config/zarn3d/zarn3d.conf"), c.bytes) << "left as it was";
        }
        EXPECT_FALSE(fs::exists(dir.configFolder() / "zarn3d.conf.bad")) << "a desktop's file is not moved";
    }
    EXPECT_EQ(dir.run("--help").status, 0);
}

// Every "space" of a key script as another key name.
std::string withFireKey(std::string script, const std::string& key) {
    for (std::size_t at = script.find("space"); at != std::string::npos; at = script.find("space", at + key.size()))
        script.replace(at, 5, key);
    return script;
}

// A binding replaces the action's own key everywhere: the run that fires on x records the
// very demo and summary of the run that fires on Space, and Space then does nothing.
TEST(SettingsE2E, AKeyBoundToFireFiresAsSpaceDid) {
    RunDir dir;
    // Into play, then shots across the rows as the player moves, then the end of the game.
    const std::string play = kStartGame + "1.5 space\n1.7 up\n1.9 space\n2.1 left\n2.3 space\n2.5 space\n3.0 esc\n";
    dir.write("space.keys", play + "4.0 quit\n");
    dir.write("x.keys", withFireKey(play, "x") + "4.0 quit\n");
    dir.write("fire-x.conf", "keys.fire = x\n");

    const Outcome bySpace = dir.run("--headless --seed 1 --keys space.keys --record space.demo");
    ASSERT_EQ(bySpace.status, 0) << bySpace.err;
    const Outcome byX = dir.run("--headless --seed 1 --keys x.keys --record x.demo --config fire-x.conf");
    ASSERT_EQ(byX.status, 0) << byX.err;
    EXPECT_EQ(byX.out, bySpace.out);
    EXPECT_EQ(dir.read("x.demo"), dir.read("space.demo")) << "the game read the same keys";
    // The demo replays without the binding: it holds what the game read.
    const Outcome replay = dir.run("--headless --replay x.demo");
    EXPECT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(replay.out, bySpace.out);

    // With x bound, x leaves the menus and Space fires no more: the same game without its shots.
    const std::string mixed = withFireKey(kStartGame, "x") + withFireKey(play.substr(kStartGame.size()), "space");
    dir.write("mixed.keys", mixed + "4.0 quit\n");
    const Outcome spaceBound = dir.run("--headless --seed 1 --keys mixed.keys --record mixed.demo --config fire-x.conf");
    ASSERT_EQ(spaceBound.status, 0) << spaceBound.err;
    dir.write("noshots.keys", withFireKey(kStartGame, "x") + "1.7 up\n2.1 left\n3.0 esc\n4.0 quit\n");
    const Outcome noShots = dir.run("--headless --seed 1 --keys noshots.keys --record noshots.demo --config fire-x.conf");
    ASSERT_EQ(noShots.status, 0) << noShots.err;
    EXPECT_NE(spaceBound.out, bySpace.out);
    EXPECT_EQ(spaceBound.out, noShots.out);
    EXPECT_EQ(dir.read("mixed.demo"), dir.read("noshots.demo")) << "Space reached the game as nothing";
}

// Runs a game that shows the debug overlay at 2.5 s and dumps the text page; returns it.
// The run reads the user's settings file (a missing one is empty).
std::string overlayAfter(const RunDir& dir, const std::string& tuningKeys, const std::string& args) {
    dir.write("play.keys", kStartGame + tuningKeys + "2.5 `\n2.6 text page.txt\n3.0 quit\n");
    const Outcome r = dir.run("--headless --seed 1 --keys play.keys " + args + kUserSettings);
    EXPECT_EQ(r.status, 0) << r.err;
    return dir.read("page.txt");
}

const std::string kTuningKeys = "1.5 .\n1.6 .\n1.7 [\n1.8 (\n1.9 7\n2.0 9\n";
constexpr const char* kPresetOverlay = "Spacing-4 LeyeX 4 ReyeX-4 Zoom-250 RiftFudge 0";
constexpr const char* kTunedOverlay = "Spacing-5 LeyeX 5 ReyeX-5 Zoom-150 RiftFudge 2";

unsigned folderMode(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 0777u) : 0u;
}

// With fire bound to x, Space keeps its printed meaning on every screen that waits for it:
// it goes on from the headset notes, begins the title, leaves the death pause and plays
// again, while x fires in play. The run records the very demo of the run that does it all
// with Space and the default keys.
TEST(SettingsE2E, SpaceKeepsItsPromptsWhenFireIsBoundElsewhere) {
    RunDir dir;
    // The notes, the title, two shots; the player dies at about 11 s and 25 s (the pause waits),
    // the game ends at about 40 s (play again), the title again, a shot, the end.
    const std::string prompts[] = {"0.6", "0.9", "15", "30", "45", "60"};
    const std::string shots[] = {"1.2", "1.4", "61.2"};
    const auto script = [&](const std::string& fire) {
        std::string s = "0.3 3\n";
        for (const std::string& t : prompts) s += t + " space\n";
        for (const std::string& t : shots) s += t + " " + fire + "\n";
        s += "44.9 text again.txt\n75 quit\n";
        return s;
    };
    std::string byDefault = script("space"), boundX = script("x");
    // Key script events are in time order.
    const auto ordered = [](const std::string& text) {
        std::vector<std::pair<double, std::string>> lines;
        std::size_t at = 0;
        for (std::size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) {
            const std::string l = text.substr(at, nl - at);
            lines.emplace_back(std::stod(l), l);
        }
        std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::string out;
        for (const auto& l : lines) out += l.second + "\n";
        return out;
    };
    dir.write("default.keys", ordered(byDefault));
    dir.write("x.keys", ordered(boundX));
    dir.write("fire-x.conf", "keys.fire = x\n");
    const Outcome plain = dir.run("--headless --seed 1 --keys default.keys --record default.demo");
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_NE(dir.read("again.txt").find("PLAY AGAIN"), std::string::npos) << "the game was over at 45 s";
    ASSERT_NE(plain.out.find("games=1 "), std::string::npos) << plain.out;
    const Outcome bound = dir.run("--headless --seed 1 --keys x.keys --record x.demo --config fire-x.conf");
    ASSERT_EQ(bound.status, 0) << bound.err;
    EXPECT_EQ(bound.err, "");
    EXPECT_EQ(bound.out, plain.out);
    EXPECT_EQ(dir.read("x.demo"), dir.read("default.demo")) << "the game read the same keys";
}


TEST(SettingsE2E, TuningIsKeptPerPresetOnlyWhenAskedAndNeverInDemos) {
    RunDir dir;
    // Without keep_tuning nothing is kept.
    EXPECT_NE(overlayAfter(dir, kTuningKeys, "").find(kTunedOverlay), std::string::npos);
    EXPECT_NE(overlayAfter(dir, "", "").find(kPresetOverlay), std::string::npos);
    EXPECT_FALSE(fs::exists(dir.dataFolder()));

    writeSettings(dir, "keep_tuning = true\n");
    const std::string tuned = overlayAfter(dir, kTuningKeys, "");
    EXPECT_EQ(folderMode(dir.dataFolder()), 0700u);
    // The next run starts where this one ended: the overlay, and the texts moved one column left.
    const std::string next = overlayAfter(dir, "", "");
    EXPECT_NE(next.find(kTunedOverlay), std::string::npos) << next;
    EXPECT_EQ(next, tuned) << "the same page as at the end of the tuned run";
    // A recording starts from the preset, so its demo replays as recorded; it keeps nothing.
    const std::string recorded = overlayAfter(dir, "1.5 .\n", "--record run.demo");
    EXPECT_NE(recorded.find("Zoom-200 RiftFudge 0"), std::string::npos) << recorded;
    const std::string recordedSummary = dir.read("out.txt");
    const Outcome replay = dir.run("--headless --replay run.demo");
    EXPECT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(replay.out, recordedSummary);
    EXPECT_NE(replay.out.find("frames="), std::string::npos) << replay.out;
    EXPECT_NE(overlayAfter(dir, "", "").find(kTunedOverlay), std::string::npos);
    // --reset-tuning starts from the preset once, and what it reaches is kept.
    EXPECT_NE(overlayAfter(dir, "", "--reset-tuning").find(kPresetOverlay), std::string::npos);
    EXPECT_NE(overlayAfter(dir, "", "").find(kPresetOverlay), std::string::npos);
    // Another headset's preset keeps its own tuning.
    dir.write("dk1.keys", "0.3 2\n0.6 space\n0.9 space\n1.5 .\n2.5 `\n2.6 text dk1.txt\n3.0 quit\n");
    ASSERT_EQ(dir.run("--headless --seed 1 --keys dk1.keys" + kUserSettings).status, 0);
    EXPECT_NE(dir.read("dk1.txt").find("Zoom-350 RiftFudge 20"), std::string::npos) << dir.read("dk1.txt");
    EXPECT_NE(overlayAfter(dir, "", "").find(kPresetOverlay), std::string::npos);
}

// A settings file as editors write them: a UTF-8 byte-order mark at the start is read past
// and kept, lines ended in CR LF get a new line ended the same way; a bad file whose name
// shows escaped is still named in one line, with no usage text after it.
TEST(SettingsE2E, MarkedAndCrLfFilesAreReadAndWrittenAsTheyAre) {
    RunDir dir;
    dir.write("quit.keys", "0.5 quit\n");
    dir.write("marked.conf", "\xEF\xBB\xBFvolume = 10\r\n");
    const Outcome marked = dir.run("--headless --keys quit.keys --config marked.conf");
    EXPECT_EQ(marked.err, "");
    EXPECT_EQ(jinglePeak(dir, "--config marked.conf"), jinglePeak(dir, "--volume 10"));

    dir.write("bad\xC3\xB6.conf", "volume = loud\n");
    const Outcome bad = dir.run("--headless --keys quit.keys --config 'bad\xC3\xB6.conf'");
    EXPECT_EQ(bad.status, 0);
    EXPECT_EQ(bad.err,
              "zarn3d: bad\\xc3\\xb6.conf:1: volume: bad value 'loud' (expected an integer from 0 to 100) (ignored)\n")
        << "one line, no usage";
}

}  // namespace
