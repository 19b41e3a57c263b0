// The SDL window host on SDL's dummy video and audio drivers: it opens, pumps, keeps
// time, maps key events and gamepads to the game's keys, keeps held keys out of the
// prompts, pauses, and ends the program when closed.
#ifdef ZARN3D_HAVE_SDL

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/game.hpp"
#include "platform/graphics.hpp"
#include "platform/host.hpp"
#include "platform/host_sdl.hpp"
#include "platform/keyscript.hpp"
#include "platform/music.hpp"
#include "platform/runtime.hpp"
#include "png_reader.hpp"
#include "screens/screens.hpp"

namespace {

using platform::Key;

class SdlHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        host = platform::makeSdlHost(*rt, options());
        ASSERT_NE(host, nullptr);
    }
    virtual platform::WindowOptions options() const { return {}; }
    std::vector<Key> drainKeys() {
        std::vector<Key> keys;
        for (Key k = platform::popKey(rt->keys); !k.empty(); k = platform::popKey(rt->keys)) keys.push_back(k);
        return keys;
    }
    std::unique_ptr<platform::Runtime> rt = std::make_unique<platform::Runtime>();
    std::unique_ptr<platform::Host> host;  // destroyed before rt: its audio reads rt->music
};

TEST_F(SdlHostTest, PumpsAndKeepsMonotonicTime) {
    const double t0 = host->elapsed();
    EXPECT_GE(t0, 0.0);
    EXPECT_LT(t0, 5.0);
    for (int i = 0; i < 100; ++i) host->service(*rt, false);
    host->service(*rt, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const double t1 = host->elapsed();
    EXPECT_GT(t1, t0 + 0.004);
    EXPECT_GE(host->elapsed(), t1);
}

struct KeyCase {
    const char* keyName;
    const char* text;
    bool alt;
    bool repeat;
    std::vector<Key> expected;
};

TEST_F(SdlHostTest, MapsKeyEventsToGameKeys) {
    const std::vector<KeyCase> cases = {
        {"space", " ", false, false, {Key::ch(' ')}},  // once, though both events arrive
        {"a", "a", false, false, {Key::ch('a')}},
        {"A", "A", false, false, {Key::ch('A')}},
        {"1", "!", false, false, {Key::ch('!')}},
        {"3", "#", false, false, {Key::ch('#')}},
        {"", "\xc3\xa9", false, false, {}},  // non-ASCII text is ignored
        {"", "x\xc3\xa9(", false, false, {Key::ch('x'), Key::ch('(')}},
        {"esc", "", false, false, {Key::ch(27)}},
        {"enter", "", false, false, {Key::ch(13)}},
        {"kpenter", "", false, false, {Key::ch(13)}},
        {"backspace", "", false, false, {Key::ch(8)}},
        {"tab", "", false, false, {Key::ch(9)}},
        {"up", "", false, false, {Key::extended(72)}},
        {"left", "", false, false, {Key::extended(75)}},
        {"left", "", false, true, {Key::extended(75)}},  // a held arrow repeats
        {"right", "", false, false, {Key::extended(77)}},
        {"down", "", false, false, {Key::extended(80)}},
        {"home", "", false, false, {Key::extended(71)}},
        {"end", "", false, false, {Key::extended(79)}},
        {"pgup", "", false, false, {Key::extended(73)}},
        {"pgdn", "", false, false, {Key::extended(81)}},
        {"ins", "", false, false, {Key::extended(82)}},
        {"del", "", false, false, {Key::extended(83)}},
        {"f1", "", false, false, {Key::extended(59)}},
        {"f8", "", false, false, {Key::extended(66)}},
        {"f9", "", false, false, {Key::extended(67)}},
        {"f10", "", false, false, {Key::extended(68)}},
        // Host keys never reach the game.
        {"f11", "", false, false, {}},
        {"enter", "", true, false, {}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(std::string("key '") + c.keyName + "' text '" + c.text + "'");
        ASSERT_TRUE(platform::postSyntheticKeyPress(c.keyName, c.text, c.alt, c.repeat));
        host->service(*rt, true);
        EXPECT_EQ(drainKeys(), c.expected);
    }
}

TEST_F(SdlHostTest, ClosingTheWindowEndsTheProgram) {
    ASSERT_TRUE(platform::postSyntheticKeyPress("close", ""));
    try {
        host->service(*rt, true);
        FAIL() << "no ProgramExit";
    } catch (const platform::ProgramExit& e) {
        EXPECT_EQ(e.status, 0);
    }
}

// What the player changes with the host's keys is reported at the end; what they did not
// change is left as the caller had it (a window size never resized is not reported).
TEST_F(SdlHostTest, ReportsWhatThePlayerChanged) {
    platform::WindowOptions state;
    state.width = 0;
    host->reportState(state);
    EXPECT_FALSE(state.fullscreen);
    EXPECT_FALSE(state.mute);
    EXPECT_EQ(state.width, 0);
    ASSERT_TRUE(platform::postSyntheticKeyPress("f11", ""));
    host->service(*rt, true);
    host->reportState(state);
    EXPECT_TRUE(state.fullscreen);
    EXPECT_EQ(state.width, 0) << "full screen is not a size the player chose";
    ASSERT_TRUE(platform::postSyntheticKeyPress("f11", ""));
    host->service(*rt, true);
    host->reportState(state);
    EXPECT_FALSE(state.fullscreen);
    ASSERT_TRUE(platform::postSyntheticKeyPress("m", "", false, false, true));  // Ctrl+M
    ASSERT_TRUE(platform::postSyntheticKeyPress("v", "", false, false, true));  // Ctrl+V
    host->service(*rt, true);
    host->reportState(state);
    EXPECT_TRUE(state.mute);
    EXPECT_NE(state.view, platform::ViewMode::sbs);
    EXPECT_TRUE(drainKeys().empty()) << "host keys never reach the game";
}

// F12 saves the visible page under a new name each time, in the current folder: never over
// an existing name, not even a dangling link planted there.
TEST_F(SdlHostTest, F12SavesANewPictureEachTime) {
    namespace fs = std::filesystem;
    const fs::path before = fs::current_path();
    const fs::path here = fs::temp_directory_path() / "f12";
    fs::create_directories(here);
    fs::current_path(here);
    fs::create_symlink(here / "elsewhere.png", "zarn3d-0001.png");
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(platform::postSyntheticKeyPress("f12", ""));
        host->service(*rt, true);
    }
    EXPECT_TRUE(fs::is_symlink("zarn3d-0001.png"));
    EXPECT_FALSE(fs::exists(here / "elsewhere.png"));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("zarn3d-0002.png")));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("zarn3d-0003.png")));
    EXPECT_GT(fs::file_size("zarn3d-0002.png"), 0u);
    EXPECT_FALSE(fs::exists("zarn3d-0004.png"));
    fs::current_path(before);
    EXPECT_TRUE(drainKeys().empty()) << "host keys never reach the game";
}

// Ctrl+V steps through the view modes (a chord: every plain key may be the game's), and F12
// saves what the current one shows at its shown shape.
TEST_F(SdlHostTest, CtrlVCyclesTheViewModeThatF12Saves) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zarn3d-sdl-view-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path dir = pattern;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);  // F12 writes to the current directory

    rt->screen.mode = platform::ScreenMode::ega;  // a stereo page: the view modes apply
    platform::Page& page = rt->screen.pages[0];
    for (std::size_t i = 0; i < page.pixels.size(); ++i) page.pixels[i] = i % 640 < 320 ? 12 : 9;
    const std::uint32_t red = 0xFF5555, blue = 0x5555FF;
    // The anaglyph's channel: the brightness, raised to a quarter of full or more.
    const auto grey = [](std::uint32_t rgb) {
        const std::uint32_t y = (77u * (rgb >> 16) + 150u * ((rgb >> 8) & 0xFFu) + 29u * (rgb & 0xFFu) + 128u) >> 8;
        return 64 + (y * 191 + 127) / 255;
    };
    struct Step {
        const char* mode;
        int width, height;
        std::uint32_t topLeft, bottomRight;
    };
    const std::uint32_t anaglyph = (grey(red) << 16) | (grey(blue) << 8) | grey(blue);
    const Step steps[] = {
        {"sbs", 640, 480, red, blue},
        {"swap", 640, 480, blue, red},
        {"anaglyph", 467, 350, anaglyph, anaglyph},
        {"mono", 467, 350, red, red},
        {"sbs again", 640, 480, red, blue},
    };
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.mode);
        if (n > 0) {
            ASSERT_TRUE(platform::postSyntheticKeyPress("v", "", false, false, true));
            host->service(*rt, true);
            EXPECT_TRUE(drainKeys().empty());  // the chord never reaches the game
        }
        ASSERT_TRUE(platform::postSyntheticKeyPress("f12", ""));
        host->service(*rt, true);
        char name[32];
        std::snprintf(name, sizeof name, "zarn3d-%04d.png", ++n);
        testpng::Decoded d;
        ASSERT_TRUE(testpng::decode((dir / name).string(), d));
        EXPECT_EQ(d.width, s.width);
        EXPECT_EQ(d.height, s.height);
        EXPECT_EQ(d.at(0, 0), s.topLeft);
        EXPECT_EQ(d.at(d.width - 1, d.height - 1), s.bottomRight);
    }
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
}

// Keys waiting in the buffer, each as its script name with "+" when auto-repeated.
std::vector<std::string> drainNamed(platform::KeyBuffer& keys) {
    std::vector<std::string> out;
    while (keys.count > 0) {
        const bool repeat = keys.origins[keys.head] == platform::KeyOrigin::repeat;
        out.push_back(platform::keyName(platform::popKey(keys)) + (repeat ? "+" : ""));
    }
    return out;
}

// SDL's virtual joystick as a pad plugged in while the game runs: its buttons and stick
// become the game's keys, a held direction repeats, and after it is unplugged and another
// plugged in, the new one works.
TEST_F(SdlHostTest, VirtualGamepadPlugsInAndGivesGameKeys) {
    using platform::PadButton;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const int pad = platform::attachVirtualPad();
        ASSERT_GE(pad, 0);
        host->service(*rt, true);  // the hot-plug event
        struct Press { PadButton button; const char* key; };
        for (const Press& p : {Press{PadButton::a, "space"}, Press{PadButton::start, "esc"},
                               Press{PadButton::rightShoulder, "a"}, Press{PadButton::leftShoulder, "z"},
                               Press{PadButton::dpadUp, "up"}}) {
            ASSERT_TRUE(platform::setVirtualPadButton(pad, p.button, true));
            host->service(*rt, true);
            ASSERT_TRUE(platform::setVirtualPadButton(pad, p.button, false));
            host->service(*rt, true);
            EXPECT_EQ(drainNamed(rt->keys), std::vector<std::string>{p.key});
        }
        // The stick held left for 0.6 s: one press, then repeats from 0.4 s on.
        ASSERT_TRUE(platform::setVirtualPadStick(pad, -1.0f, 0.0f));
        const double t0 = host->elapsed();
        std::vector<std::string> keys;
        while (host->elapsed() - t0 < 0.6) {
            host->service(*rt, false);
            for (const std::string& k : drainNamed(rt->keys)) keys.push_back(k);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(platform::setVirtualPadStick(pad, 0.0f, 0.0f));
        host->service(*rt, false);
        ASSERT_GE(keys.size(), 2u);
        EXPECT_EQ(keys[0], "left");
        for (std::size_t i = 1; i < keys.size(); ++i) EXPECT_EQ(keys[i], "left+");
        EXPECT_LE(keys.size(), 1u + 5u);  // at most one repeat per 0.05 s after 0.4 s
        ASSERT_TRUE(platform::detachVirtualPad(pad));
        host->service(*rt, true);
        EXPECT_TRUE(drainNamed(rt->keys).empty());
    }
}

// A pause, made by a key or by the window losing the focus, holds the game inside the
// host's key read until something resumes it: the game's clock stands still, the music
// does not advance, and the key that resumed goes no further.
TEST_F(SdlHostTest, PauseHoldsTheGameWithItsClockAndMusicUntilResumed) {
    struct Case {
        const char* pause;   // key name posted to pause
        const char* resume;  // key name posted to resume; "pad" presses Back on a pad
        const char* text;    // the resuming key's text
        bool ctrl;           // both keys with Ctrl held
    };
    const Case cases[] = {
        {"pause", "pause", "", false}, {"p", "p", "", true}, {"focus-lost", "pause", "", false},
        {"pause", "x", "x", false}, {"focus-lost", "left", "", false}, {"pause", "pad", "", false},
    };
    const int pad = platform::attachVirtualPad();
    ASSERT_GE(pad, 0);
    host->service(*rt, true);
    platform::playMusic(*rt, "MBT60L1O2CC");  // 8 s: far longer than the test
    ASSERT_EQ(rt->music.count, 2u);
    // Seconds of music still to play.
    auto musicLeft = [&] {
        std::lock_guard<std::mutex> hold(rt->music.lock);
        return rt->music.queuedSeconds - rt->music.playedOfHead;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ctrl ? "ctrl+" : "") + c.pause + " / " + c.resume);
        ASSERT_TRUE(platform::postSyntheticKeyPress(c.pause, "", false, false, c.ctrl));
        double early = -1.0, late = -2.0;
        std::thread player([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            early = musicLeft();
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            late = musicLeft();
            if (std::string_view(c.resume) == "pad") {
                platform::setVirtualPadButton(pad, platform::PadButton::back, true);
            } else {
                platform::postSyntheticKeyPress(c.resume, c.text, false, false, c.ctrl);
            }
        });
        const double before = host->elapsed();
        const auto wallBefore = std::chrono::steady_clock::now();
        host->service(*rt, true);  // a screen's read: it always takes the events
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        const double gameTime = host->elapsed() - before;
        player.join();
        platform::setVirtualPadButton(pad, platform::PadButton::back, false);
        host->service(*rt, true);
        EXPECT_GE(wall, 0.29) << "the read came back before the resume";
        // At least 0.2 s of the 0.3 s held out of the game's clock, however slow the machine
        // is around the pause (presenting, a loaded test run).
        EXPECT_GE(wall - gameTime, 0.2) << "the clock ran on while paused";
        EXPECT_EQ(early, late) << "the music went on while paused";
        EXPECT_TRUE(drainKeys().empty());
    }
    // And it plays when not paused.
    const double left = musicLeft();
    const double t0 = host->elapsed();
    while (host->elapsed() - t0 < 2.0 && musicLeft() > left - 0.1) host->service(*rt, true);
    EXPECT_LT(musicLeft(), left - 0.1);
    platform::detachVirtualPad(pad);
}

// Ends the whole test process when the test it guards has not finished in time: a broken
// behaviour fails fast instead of hanging.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit)
        : thread_([this, limit] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!done_.wait_for(lock, limit, [this] { return finished_; })) {
                  std::fprintf(stderr, "watchdog: the test hung\n");
                  std::abort();
              }
          }) {}
    ~Watchdog() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            finished_ = true;
        }
        done_.notify_one();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

// No audio callbacks while nothing is to be heard: the device rests until a cue comes, plays
// it out with its fading tail, and rests again; it is closed while a screen sleeps waiting for
// a key and while the game is paused, and opened again for the next cue.
TEST_F(SdlHostTest, TheSoundDeviceRestsWhileNothingPlays) {
    using platform::SoundDevice;
    const Watchdog watchdog(std::chrono::seconds(20));
    ASSERT_EQ(platform::soundDeviceState(), SoundDevice::resting);
    host->service(*rt, false);
    EXPECT_EQ(platform::soundDeviceState(), SoundDevice::resting);
    // A screen waiting for a key (the clock watched, so its wait ends at the next tick).
    (void)host->elapsed();
    host->service(*rt, true);
    EXPECT_EQ(platform::soundDeviceState(), SoundDevice::closed);
    platform::playMusic(*rt, "MB T255 L32 O4 C", platform::Voice::effect);
    host->service(*rt, false);
    EXPECT_EQ(platform::soundDeviceState(), SoundDevice::playing);
    const auto start = std::chrono::steady_clock::now();
    while (platform::soundDeviceState() == SoundDevice::playing &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
        host->service(*rt, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(platform::soundDeviceState(), SoundDevice::resting) << "still playing after 5 s";
    {
        std::lock_guard<std::mutex> hold(rt->music.lock);
        EXPECT_EQ(rt->music.count, 0u);  // it rested only once the cue had played
    }
    // A cue while paused waits, with the device resting, until the game goes on.
    platform::playMusic(*rt, "MB T255 L32 O4 C", platform::Voice::effect);
    ASSERT_TRUE(platform::postSyntheticKeyPress("pause", ""));
    std::thread resume([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        platform::postSyntheticKeyPress("pause", "");
    });
    std::atomic<bool> restedWhilePaused{false};
    std::thread look([&restedWhilePaused] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        restedWhilePaused = platform::soundDeviceState() == SoundDevice::closed;
    });
    host->service(*rt, false);  // held until resumed
    look.join();
    resume.join();
    EXPECT_TRUE(restedWhilePaused);
    host->service(*rt, false);
    EXPECT_EQ(platform::soundDeviceState(), SoundDevice::playing);
}

// Without a sound device the audio library's own complaints stay off the terminal and the
// game says once that it plays silently. An empty ALSA configuration makes every machine one
// without a device.
TEST(SdlHostSound, WithoutASoundDeviceOneLineSaysItPlaysSilently) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    const std::string config = (dir / "empty-alsa.conf").string();
    const std::string said = (dir / "stderr.txt").string();
    std::fclose(std::fopen(config.c_str(), "w"));
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    std::fflush(stderr);
    const int saved = dup(2);
    std::FILE* out = std::fopen(said.c_str(), "w");
    ASSERT_NE(out, nullptr);
    dup2(fileno(out), 2);
    {
        auto rt = std::make_unique<platform::Runtime>();
        auto host = platform::makeSdlHost(*rt, {});
        if (host) host->service(*rt, false);
    }
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(out);
    unsetenv("ALSA_CONFIG_PATH");
    std::ifstream in(said);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(text, "zarn3d: no sound device; playing silently\n");
}

// With pausing on focus loss turned off, losing the focus does not hold the game.
class SdlHostNoFocusPause : public SdlHostTest {
protected:
    platform::WindowOptions options() const override {
        platform::WindowOptions o;
        o.pauseOnFocusLoss = false;
        return o;
    }
};

TEST_F(SdlHostNoFocusPause, LosingTheFocusKeepsPlaying) {
    ASSERT_TRUE(platform::postSyntheticKeyPress("focus-lost", ""));
    std::atomic<bool> back{false};
    std::thread rescue([&] {  // a wrongly held read is freed, and the check below fails
        for (int i = 0; i < 200 && !back; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!back) platform::postSyntheticKeyPress("pause", "");
    });
    const auto wallBefore = std::chrono::steady_clock::now();
    host->service(*rt, true);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    back = true;
    rescue.join();
    EXPECT_LT(wall, 1.5);
}

// Drives a window host the way a player at the keyboard would: before each key read the
// game makes, `events` may queue window-system events for that read (numbered from 0).
class PlayerAtSdl : public platform::Host {
public:
    PlayerAtSdl(platform::Host& window, std::function<void(int)> events)
        : window_(window), events_(std::move(events)) {}
    double elapsed() override { return window_.elapsed(); }
    void service(platform::Runtime& rt, bool idle) override {
        if (reads > 20000) throw platform::ProgramExit{99};  // a runaway wait ends the test
        events_(reads++);
        window_.service(rt, idle);
    }
    int reads = 0;

private:
    platform::Host& window_;
    std::function<void(int)> events_;
};

// The end of a game with Escape and Space held down: the key-down events repeat (Space's
// with its typed text) while the result page, the initials entry and the table wait for
// keys. Only the real presses count, so the result page stays until Space is pressed, the
// initials take four real keys and the program goes on with Space.
TEST_F(SdlHostTest, HeldKeysRunThroughNoPrompt) {
    auto game = std::make_unique<app::Game>();
    app::Game& g = *game;
    g.scores.save = false;
    g.play.scoring.score = 20000.0f;  // qualifies for the table
    g.stereo.leftTextColumn = 20.0f;
    g.stereo.rightTextColumn = 60;
    int resultPageLeftAt = -1;
    PlayerAtSdl player(*host, [&](int read) {
        const bool held = read < 300 || (read > 300 && read < 600) || (read > 604 && read < 900);
        if (held) {
            ASSERT_TRUE(platform::postSyntheticKeyPress("esc", "", false, true));
            ASSERT_TRUE(platform::postSyntheticKeyPress("space", " ", false, true));
        }
        if (read == 300 || read == 900) {
            ASSERT_TRUE(platform::postSyntheticKeyPress("space", " "));
        }
        if (read >= 600 && read <= 603) {
            const std::string letter(1, static_cast<char>('a' + (read - 600)));
            ASSERT_TRUE(platform::postSyntheticKeyPress(letter, letter));
        }
    });
    g.rt.host = &player;
    platform::setScreen(g.rt, platform::ScreenMode::ega, 0, 1);  // as the frame loop leaves it
    const Key resultKey = screens::showGameOver(g.rt, g.stereo, g.play, g.scores, g.frameRate);
    resultPageLeftAt = player.reads;
    ASSERT_TRUE(screens::scoreQualifies(g.scores, g.play.scoring.score));
    const Key tableKey = screens::runNewHighScore(g.rt, g.scores, g.stereo, g.play.scoring.score);
    g.rt.host = nullptr;

    EXPECT_EQ(resultKey, Key::ch(' '));
    EXPECT_EQ(resultPageLeftAt, 301);    // the read that found the real Space
    EXPECT_EQ(player.reads, 901);        // the table waited for the second one
    EXPECT_EQ(tableKey, Key::ch(' '));   // play again, not quit
    EXPECT_EQ(g.scores.highScores[0], 20000);
}

}  // namespace

#endif  // ZARN3D_HAVE_SDL
