// The SDL window host on SDL's dummy video and audio drivers, stepped by its host core: it
// opens, pumps, keeps time, maps key events and gamepads to the game's keys, keeps held keys
// out of the prompts, pauses, and ends the run when closed.
#ifdef ZARN3D_HAVE_SDL

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/game.hpp"
#include "machine/graphics.hpp"
#include "host/host_core.hpp"
#include "ports/sdl/host_sdl.hpp"
#include "ports/sdl/host_sdl_present.hpp"
#include "host/present.hpp"
#include "files/keyscript.hpp"
#include "machine/music.hpp"
#include "machine/runtime.hpp"
#include "machine/task.hpp"
#include "png_reader.hpp"
#include "screens/screens.hpp"
#include "support/host_turns.hpp"
#include "support/sdl_events.hpp"
#include "support/status_check.hpp"

namespace {

using platform::Key;
using platform::KeyWait;
using testing_support::postSyntheticKeyPress;

// Frees a threaded test that hangs instead of letting it wait for the suite's time-out:
// after `seconds` it closes the window, so the host ends the run and the blocked key read
// returns (the test then fails on what it finds); should that not free it either, it ends
// the process with a message.
class Watchdog {
public:
    explicit Watchdog(double seconds)
        : thread_([this, seconds] {
              const auto limit = std::chrono::duration<double>(seconds);
              std::unique_lock<std::mutex> lock(mutex_);
              if (stopped_.wait_for(lock, limit, [this] { return stop_; })) return;
              fired_ = true;
              std::fprintf(stderr, "watchdog: no end after %g s: closing the window\n", seconds);
              postSyntheticKeyPress("close", "");
              if (stopped_.wait_for(lock, limit, [this] { return stop_; })) return;
              std::fprintf(stderr, "watchdog: closing the window did not end the test\n");
              std::abort();
          }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        stopped_.notify_all();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    bool fired() const { return fired_; }

private:
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stop_ = false;
    std::atomic<bool> fired_{false};
    std::thread thread_;  // last: starts once the rest is made
};

class SdlHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        port = platform::makeSdlHost(options());
        ASSERT_NE(port, nullptr);
        turns = std::make_unique<testing_support::HostTurns>(*rt, *port, options());
    }
    virtual platform::WindowOptions options() const { return {}; }
    platform::HostCore& core() { return turns->core; }

    // The port's events handed to the host core, as every host turn begins.
    void pumpEvents() { port->pump(core()); }
    std::vector<Key> drainKeys() {
        std::vector<Key> keys;
        for (Key k = platform::popKey(rt->keys); !k.empty(); k = platform::popKey(rt->keys)) keys.push_back(k);
        return keys;
    }
    // One key read of a screen waiting for a key, through the host core's turn: the key it
    // took, then those left waiting.
    std::vector<Key> readKeys(KeyWait wait = KeyWait::idle) {
        Key first;
        EXPECT_TRUE(turns->read(&first, wait)) << "the host ended the run";
        std::vector<Key> keys;
        if (!first.empty()) keys.push_back(first);
        for (const Key& k : drainKeys()) keys.push_back(k);
        return keys;
    }

    std::unique_ptr<app::Game> game = std::make_unique<app::Game>();
    platform::Runtime* rt = &game->rt;
    std::unique_ptr<platform::HostPort> port;
    std::unique_ptr<testing_support::HostTurns> turns;  // destroyed first: its core leaves the port
};

TEST_F(SdlHostTest, PumpsAndKeepsMonotonicTime) {
    const double t0 = core().elapsed();
    EXPECT_GE(t0, 0.0);
    EXPECT_LT(t0, 5.0);
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(turns->read());
    ASSERT_TRUE(turns->read(nullptr, KeyWait::idle));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const double t1 = core().elapsed();
    EXPECT_GT(t1, t0 + 0.004);
    EXPECT_GE(core().elapsed(), t1);
}

struct KeyCase {
    const char* keyName;
    const char* text;
    bool alt;
    bool repeat;
    std::vector<Key> expected;
    bool numLock = true;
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
        {"f3", "", false, false, {Key::extended(61)}},
        {"f8", "", false, false, {Key::extended(66)}},
        {"f9", "", false, false, {Key::extended(67)}},
        {"f10", "", false, false, {Key::extended(68)}},
        // The keypad without Num Lock types nothing: its keys are the arrows and the
        // navigation keys. With Num Lock it types its digits.
        {"kp8", "", false, false, {Key::extended(72)}, false},
        {"kp2", "", false, false, {Key::extended(80)}, false},
        {"kp4", "", false, false, {Key::extended(75)}, false},
        {"kp6", "", false, false, {Key::extended(77)}, false},
        {"kp4", "", false, true, {Key::extended(75)}, false},  // and repeats when held
        {"kp7", "", false, false, {Key::extended(71)}, false},
        {"kp3", "", false, false, {Key::extended(81)}, false},
        {"kp8", "8", false, false, {Key::ch('8')}, true},
        {"kp4", "4", false, false, {Key::ch('4')}, true},
        // Host keys never reach the game.
        {"f11", "", false, false, {}},
        {"enter", "", true, false, {}},
        {"f1", "", false, false, {}},   // the help
        {"x", "x", false, false, {}},   // any key closes it and goes no further
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(std::string("key '") + c.keyName + "' text '" + c.text + "'" + (c.numLock ? "" : " no Num Lock"));
        ASSERT_TRUE(postSyntheticKeyPress(c.keyName, c.text, c.alt, c.repeat, false, c.numLock));
        pumpEvents();
        EXPECT_EQ(drainKeys(), c.expected);
    }
    // A key read takes what the port brought in (the keypad's up arrow); a prompt's read
    // drops a held key's repeat.
    ASSERT_TRUE(postSyntheticKeyPress("kp8", "", false, false, false, false));
    EXPECT_EQ(readKeys(), std::vector<Key>{Key::extended(72)});
    ASSERT_TRUE(postSyntheticKeyPress("kp8", "", false, true, false, false));
    EXPECT_TRUE(readKeys(KeyWait::idle).empty()) << "a prompt drops a held key's repeat";
}

// The window shows each page handed over, as the scaler makes its picture, through changes
// in either eye's half, a change mono does not show and then does, and each view mode and
// the pause sign. The presenting thread draws a moment later: each step waits for it.
TEST_F(SdlHostTest, TheWindowShowsEachPageHandedOver) {
    using platform::ViewMode;
    std::vector<std::uint32_t> shown;
    int width = 0, height = 0;
    ASSERT_TRUE(testing_support::windowPicture(shown, width, height));  // made before any picture
    // A block of colour c at tile (column, row) of the page.
    const auto block = [](platform::Page& page, int column, int row, std::uint8_t c) {
        for (int y = row * platform::kTileHeight; y < (row + 1) * platform::kTileHeight; ++y) {
            for (int x = column * platform::kTileWidth; x < (column + 1) * platform::kTileWidth; ++x)
                page.pixels[static_cast<std::size_t>(y * platform::kScreenWidth + x)] = c;
        }
    };
    struct Step {
        const char* what;
        ViewMode mode;
        bool paused;
        int column, row;  // the tile drawn on before the step
        std::uint8_t colour;
    };
    const Step steps[] = {
        {"the first page", ViewMode::sbs, false, 3, 2, 9},
        {"a change in the left eye's half", ViewMode::sbs, false, 5, 7, 12},
        {"a change in the right eye's half", ViewMode::sbs, false, 20, 7, 14},
        {"mono", ViewMode::mono, false, 1, 1, 10},
        {"a change mono does not show", ViewMode::mono, false, 25, 4, 13},
        {"a shown change in the same row", ViewMode::mono, false, 2, 4, 11},
        {"side by side again", ViewMode::sbs, false, 30, 13, 15},
        {"swapped", ViewMode::swap, false, 0, 0, 4},
        {"anaglyph", ViewMode::anaglyph, false, 17, 9, 3},
        {"paused", ViewMode::anaglyph, true, 8, 12, 6},
        {"going on", ViewMode::sbs, false, 9, 12, 2},
    };
    auto page = std::make_unique<platform::Page>();
    platform::ScaleScratch scratch;
    std::vector<std::uint32_t> expected(shown.size());
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        block(*page, step.column, step.row, step.colour);
        port->present(*page, step.mode, step.paused, false);
        const platform::PictureRect r = platform::pictureRect(width, height, platform::pictureWidth(step.mode),
                                                              platform::AspectMode::classic);
        std::fill(expected.begin(), expected.end(), 0u);
        platform::scalePage(*page, step.mode, step.paused, platform::ScaleFilter::sharp, r.w, r.h,
                            expected.data() + r.y * width + r.x, width, scratch);
        for (std::uint32_t& p : expected) p &= 0xFFFFFFu;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        bool same = false;
        while (!same && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            int w = 0, h = 0;
            ASSERT_TRUE(testing_support::windowPicture(shown, w, h));
            ASSERT_EQ(w, width);
            ASSERT_EQ(h, height);
            same = shown == expected;
        }
        EXPECT_TRUE(same) << "the window does not show the page handed over";
    }
}

TEST_F(SdlHostTest, ClosingTheWindowEndsTheRun) {
    ASSERT_TRUE(turns->read(nullptr, KeyWait::idle));
    ASSERT_TRUE(postSyntheticKeyPress("close", ""));
    EXPECT_FALSE(turns->read(nullptr, KeyWait::idle)) << "the read went on after the window closed";
    EXPECT_TRUE(core().end().byHost);
    EXPECT_EQ(core().end().status, 0);
}

// What the player changes with the host's keys is reported at the end; what they did not
// change is left as the caller had it (a window size never resized is not reported).
TEST_F(SdlHostTest, ReportsWhatThePlayerChanged) {
    platform::WindowOptions state;
    state.width = 0;
    core().reportState(state);
    EXPECT_FALSE(state.fullscreen);
    EXPECT_FALSE(state.mute);
    EXPECT_EQ(state.width, 0);
    ASSERT_TRUE(postSyntheticKeyPress("f11", ""));
    EXPECT_TRUE(readKeys().empty()) << "host keys never reach the game";
    core().reportState(state);
    EXPECT_TRUE(state.fullscreen);
    EXPECT_EQ(state.width, 0) << "full screen is not a size the player chose";
    ASSERT_TRUE(postSyntheticKeyPress("f11", ""));
    EXPECT_TRUE(readKeys().empty());
    core().reportState(state);
    EXPECT_FALSE(state.fullscreen);
    ASSERT_TRUE(postSyntheticKeyPress("m", "", false, false, true));  // Ctrl+M
    ASSERT_TRUE(postSyntheticKeyPress("v", "", false, false, true));  // Ctrl+V
    EXPECT_TRUE(readKeys().empty()) << "host keys never reach the game";
    core().reportState(state);
    EXPECT_TRUE(state.mute);
    EXPECT_NE(state.view, platform::ViewMode::sbs);
}

// F12 saves the visible page under a new name each time, in the pictures folder
// ($XDG_PICTURES_DIR here): never over an existing name, not even a dangling link planted
// there, and nothing in the current folder.
TEST_F(SdlHostTest, F12SavesANewPictureEachTimeInThePicturesFolder) {
    namespace fs = std::filesystem;
    const fs::path here = fs::temp_directory_path() / "f12";
    fs::create_directories(here);
    ::setenv("XDG_PICTURES_DIR", here.c_str(), 1);
    fs::create_symlink(here / "elsewhere.png", here / "zarn3d-0001.png");
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(postSyntheticKeyPress("f12", ""));
        EXPECT_TRUE(readKeys().empty()) << "host keys never reach the game";
    }
    ::unsetenv("XDG_PICTURES_DIR");
    EXPECT_TRUE(fs::is_symlink(here / "zarn3d-0001.png"));
    EXPECT_FALSE(fs::exists(here / "elsewhere.png"));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(here / "zarn3d-0002.png")));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(here / "zarn3d-0003.png")));
    EXPECT_GT(fs::file_size(here / "zarn3d-0002.png"), 0u);
    EXPECT_FALSE(fs::exists(here / "zarn3d-0004.png"));
    EXPECT_FALSE(fs::exists("zarn3d-0002.png"));
}

// A pictures folder whose name holds control bytes is named in the line F12 prints with those
// bytes escaped, never as they are.
TEST_F(SdlHostTest, F12NamesAPicturesFolderWithControlBytesEscaped) {
    namespace fs = std::filesystem;
    const fs::path here = fs::temp_directory_path() / "f12\x1b[5m";
    fs::create_directories(here);
    ::setenv("XDG_PICTURES_DIR", here.c_str(), 1);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(postSyntheticKeyPress("f12", ""));
    EXPECT_TRUE(readKeys().empty()) << "host keys never reach the game";  // the key is handled here
    const std::string said = testing::internal::GetCapturedStderr();
    ::unsetenv("XDG_PICTURES_DIR");
    EXPECT_TRUE(fs::is_regular_file(here / "zarn3d-0001.png")) << said;
    EXPECT_EQ(said.find('\x1b'), std::string::npos) << said;
    EXPECT_NE(said.find("f12\\x1b[5m/zarn3d-0001.png"), std::string::npos) << said;
}

// With no pictures folder at all, F12 saves into the data folder, which it creates.
TEST_F(SdlHostTest, F12WithoutAPicturesFolderSavesInTheDataFolder) {
    namespace fs = std::filesystem;
    ASSERT_FALSE(fs::exists(fs::path(std::getenv("HOME")) / "Pictures"));
    const fs::path data = fs::path(std::getenv("XDG_DATA_HOME")) / "zarn3d";
    ASSERT_TRUE(postSyntheticKeyPress("f12", ""));
    EXPECT_TRUE(readKeys().empty()) << "host keys never reach the game";
    EXPECT_TRUE(fs::is_regular_file(data / "zarn3d-0001.png"));
    EXPECT_GT(fs::file_size(data / "zarn3d-0001.png"), 0u);
    fs::remove(data / "zarn3d-0001.png");
}

// Ctrl+V steps through the view modes (a chord: every plain key may be the game's), and F12
// saves what the current one shows at its shown shape.
TEST_F(SdlHostTest, CtrlVCyclesTheViewModeThatF12Saves) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zarn3d-sdl-view-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path dir = pattern;
    ::setenv("XDG_PICTURES_DIR", dir.c_str(), 1);  // F12 writes to the pictures folder

    rt->screen.mode = platform::ScreenMode::ega;  // a stereo page: the view modes apply
    platform::Page& page = rt->screen.pages[0];
    for (std::size_t i = 0; i < page.pixels.size(); ++i) page.pixels[i] = i % 640 < 320 ? 12 : 9;
    const std::uint32_t red = 0xFF5555, blue = 0x5555FF;
    // The anaglyph's channel: the brightness, raised to a quarter of full or more.
    const auto grey = [](std::uint32_t rgb) {
        const std::uint32_t y = (77u * (rgb >> 16) + 150u * ((rgb >> 8) & 0xFFu) + 29u * (rgb & 0xFFu) + 128u) >> 8;
        return 64 + (y * 191 + 127) / 255;
    };
    using platform::ViewMode;
    struct Step {
        const char* mode;
        ViewMode view;
        int width, height;
        std::uint32_t topLeft, bottomRight;
    };
    const std::uint32_t anaglyph = (grey(red) << 16) | (grey(blue) << 8) | grey(blue);
    const Step steps[] = {
        {"sbs", ViewMode::sbs, 640, 480, red, blue},
        {"swap", ViewMode::swap, 640, 480, blue, red},
        {"anaglyph", ViewMode::anaglyph, 467, 350, anaglyph, anaglyph},
        {"mono", ViewMode::mono, 467, 350, red, red},
        {"sbs again", ViewMode::sbs, 640, 480, red, blue},
    };
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.mode);
        if (n > 0) {
            ASSERT_TRUE(postSyntheticKeyPress("v", "", false, false, true));
            EXPECT_TRUE(readKeys().empty());  // the chord never reaches the game
        }
        EXPECT_EQ(core().view(), s.view);
        ASSERT_TRUE(postSyntheticKeyPress("f12", ""));
        EXPECT_TRUE(readKeys().empty());
        char name[32];
        std::snprintf(name, sizeof name, "zarn3d-%04d.png", ++n);
        testpng::Decoded d;
        ASSERT_TRUE(testpng::decode((dir / name).string(), d));
        EXPECT_EQ(d.width, s.width);
        EXPECT_EQ(d.height, s.height);
        EXPECT_EQ(d.at(0, 0), s.topLeft);
        EXPECT_EQ(d.at(d.width - 1, d.height - 1), s.bottomRight);
    }
    ::unsetenv("XDG_PICTURES_DIR");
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
    using testing_support::setVirtualPadButton;
    ASSERT_TRUE(turns->read());  // the first picture: the pads are taken from then on
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const int pad = testing_support::attachVirtualPad();
        ASSERT_GE(pad, 0);
        pumpEvents();  // the hot-plug event
        struct Press { PadButton button; const char* key; };
        for (const Press& p : {Press{PadButton::a, "space"}, Press{PadButton::start, "esc"},
                               Press{PadButton::rightShoulder, "a"}, Press{PadButton::leftShoulder, "z"},
                               Press{PadButton::dpadUp, "up"}}) {
            ASSERT_TRUE(setVirtualPadButton(pad, p.button, true));
            pumpEvents();
            ASSERT_TRUE(setVirtualPadButton(pad, p.button, false));
            pumpEvents();
            EXPECT_EQ(drainNamed(rt->keys), std::vector<std::string>{p.key});
        }
        // The stick held left for 0.6 s: one press, then repeats from 0.4 s on.
        ASSERT_TRUE(testing_support::setVirtualPadStick(pad, -1.0f, 0.0f));
        const double t0 = core().elapsed();
        std::vector<std::string> keys;
        while (core().elapsed() - t0 < 0.6) {
            pumpEvents();
            for (const std::string& k : drainNamed(rt->keys)) keys.push_back(k);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(testing_support::setVirtualPadStick(pad, 0.0f, 0.0f));
        pumpEvents();
        ASSERT_GE(keys.size(), 2u);
        EXPECT_EQ(keys[0], "left");
        for (std::size_t i = 1; i < keys.size(); ++i) EXPECT_EQ(keys[i], "left+");
        EXPECT_LE(keys.size(), 1u + 5u);  // at most one repeat per 0.05 s after 0.4 s
        ASSERT_TRUE(testing_support::detachVirtualPad(pad));
        pumpEvents();
        EXPECT_TRUE(drainNamed(rt->keys).empty());
    }
    // Through a key read: a press of A is the space bar the game reads.
    const int pad = testing_support::attachVirtualPad();
    ASSERT_GE(pad, 0);
    pumpEvents();
    ASSERT_TRUE(setVirtualPadButton(pad, PadButton::a, true));
    EXPECT_EQ(readKeys(), std::vector<Key>{Key::ch(' ')});
    ASSERT_TRUE(setVirtualPadButton(pad, PadButton::a, false));
    EXPECT_TRUE(readKeys().empty());
    EXPECT_TRUE(testing_support::detachVirtualPad(pad));
}

// A pause, made by a key or by the window losing the focus, holds the game inside the
// host's turn at its key read until something resumes it: the game's clock stands still,
// the music does not advance, and the key that resumed goes no further.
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
    Watchdog watchdog(60.0);  // a pause nothing ends fails here instead of hanging
    ASSERT_TRUE(turns->read());  // the first picture: the pads are taken from then on
    const int pad = testing_support::attachVirtualPad();
    ASSERT_GE(pad, 0);
    pumpEvents();
    platform::playMusic(*rt, "MBT60L1O2CC");  // 8 s: far longer than the test
    ASSERT_EQ(rt->music.count, 2u);
    // Seconds of music still to play.
    auto musicLeft = [&] {
        std::lock_guard<std::mutex> hold(rt->music.lock);
        return rt->music.queuedSeconds - rt->music.playedOfHead;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ctrl ? "ctrl+" : "") + c.pause + " / " + c.resume);
        ASSERT_TRUE(postSyntheticKeyPress(c.pause, "", false, false, c.ctrl));
        double early = -1.0, late = -2.0;
        std::thread player([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            early = musicLeft();
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            late = musicLeft();
            if (std::string_view(c.resume) == "pad") {
                testing_support::setVirtualPadButton(pad, platform::PadButton::back, true);
            } else {
                postSyntheticKeyPress(c.resume, c.text, false, false, c.ctrl);
            }
        });
        const double before = core().elapsed();
        const auto wallBefore = std::chrono::steady_clock::now();
        const std::vector<Key> got = readKeys();  // a screen's read: it always takes the events
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        const double gameTime = core().elapsed() - before;
        const bool stillPaused = core().paused();
        player.join();
        testing_support::setVirtualPadButton(pad, platform::PadButton::back, false);
        EXPECT_TRUE(readKeys().empty());
        EXPECT_FALSE(stillPaused) << "the read came back still paused";
        EXPECT_GE(wall, 0.29) << "the read came back before the resume";
        // At least 0.2 s of the 0.3 s held out of the game's clock, however slow the machine
        // is around the pause (presenting, a loaded test run).
        EXPECT_GE(wall - gameTime, 0.2) << "the clock ran on while paused";
        EXPECT_EQ(early, late) << "the music went on while paused";
        EXPECT_TRUE(got.empty()) << "the key that resumed reached the game";
    }
    // And it plays when not paused.
    const double left = musicLeft();
    const double t0 = core().elapsed();
    while (core().elapsed() - t0 < 2.0 && musicLeft() > left - 0.1) ASSERT_TRUE(turns->read(nullptr, KeyWait::idle));
    EXPECT_LT(musicLeft(), left - 0.1);
    testing_support::detachVirtualPad(pad);
    EXPECT_FALSE(watchdog.fired());
}

// The window's keys go through the bindings: here fire is x and Enter, in is q.
class SdlHostBound : public SdlHostTest {
protected:
    platform::WindowOptions options() const override {
        platform::WindowOptions o;
        EXPECT_TRUE(testing_support::done(platform::bindKeys(o.bindings, platform::Action::fire, "x, enter")));
        EXPECT_TRUE(testing_support::done(platform::bindKeys(o.bindings, platform::Action::in, "q")));
        return o;
    }
};

TEST_F(SdlHostBound, BoundKeysGiveTheirActionsGameKeys) {
    const std::vector<KeyCase> cases = {
        {"x", "x", false, false, {Key::ch(' ')}},
        {"x", "X", false, false, {Key::ch(' ')}},
        {"enter", "", false, false, {Key::ch(' ')}},
        {"kpenter", "", false, false, {Key::ch(' ')}},
        {"space", " ", false, false, {}},  // Space fires no more
        {"q", "q", false, false, {Key::ch('A')}},
        {"a", "a", false, false, {}},
        {"z", "z", false, false, {Key::ch('z')}},  // unbound actions as before
        {"left", "", false, false, {Key::extended(75)}},
        {"esc", "", false, false, {Key::ch(27)}},
        {"f11", "", false, false, {}},  // the host's keys stay the host's
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(std::string("key '") + c.keyName + "' text '" + c.text + "'");
        ASSERT_TRUE(postSyntheticKeyPress(c.keyName, c.text, c.alt, c.repeat));
        pumpEvents();
        EXPECT_EQ(drainKeys(), c.expected);
    }
}

// No audio callbacks while nothing is to be heard: the device is opened once the first
// picture is on its way, rests until a cue comes, plays it out with its fading tail, and
// rests again; it is closed while a screen sleeps waiting for a key and while the game is
// paused, and opened again for the next cue.
TEST_F(SdlHostTest, TheSoundDeviceRestsWhileNothingPlays) {
    using platform::SoundDevice;
    Watchdog watchdog(20.0);
    EXPECT_EQ(platform::soundDeviceState(), SoundDevice::none);  // the window's first picture comes first
    ASSERT_TRUE(turns->read());
    EXPECT_EQ(platform::soundDeviceState(), SoundDevice::resting);
    // A screen waiting for a key (the clock watched, so its wait ends at the next tick).
    (void)core().elapsed();
    ASSERT_TRUE(turns->read(nullptr, KeyWait::idle));
    EXPECT_EQ(platform::soundDeviceState(), SoundDevice::closed);
    platform::playMusic(*rt, "MB T255 L32 O4 C", platform::Voice::effect);
    turns->read();
    EXPECT_EQ(platform::soundDeviceState(), SoundDevice::playing);
    const auto start = std::chrono::steady_clock::now();
    while (platform::soundDeviceState() == SoundDevice::playing &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
        turns->read();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(platform::soundDeviceState(), SoundDevice::resting) << "still playing after 5 s";
    {
        std::lock_guard<std::mutex> hold(rt->music.lock);
        EXPECT_EQ(rt->music.count, 0u);  // it rested only once the cue had played
    }
    // A cue while paused waits, with the device resting, until the game goes on.
    platform::playMusic(*rt, "MB T255 L32 O4 C", platform::Voice::effect);
    ASSERT_TRUE(postSyntheticKeyPress("pause", ""));
    std::thread resume([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        postSyntheticKeyPress("pause", "");
    });
    std::atomic<bool> restedWhilePaused{false};
    std::thread look([&restedWhilePaused] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        restedWhilePaused = platform::soundDeviceState() == SoundDevice::closed;
    });
    turns->read();  // held until resumed
    look.join();
    resume.join();
    EXPECT_TRUE(restedWhilePaused);
    turns->read();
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
        auto port = platform::makeSdlHost({});
        if (port) {
            testing_support::HostTurns turns(*rt, *port);
            turns.read();
        }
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
    Watchdog watchdog(60.0);
    ASSERT_TRUE(postSyntheticKeyPress("focus-lost", ""));
    std::atomic<bool> back{false};
    std::thread rescue([&] {  // a wrongly held read is freed, and the check below fails
        for (int i = 0; i < 200 && !back; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!back) postSyntheticKeyPress("pause", "");
    });
    const auto wallBefore = std::chrono::steady_clock::now();
    EXPECT_TRUE(turns->read(nullptr, KeyWait::idle));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    back = true;
    rescue.join();
    EXPECT_LT(wall, 1.5);
    EXPECT_FALSE(core().paused());
}

// The end of a game with Escape and Space held down: the key-down events repeat (Space's
// with its typed text) while the result page, the initials entry and the table wait for
// keys. Only the real presses count, so the result page stays until Space is pressed, the
// initials take four real keys and the program goes on with Space. The game runs in the
// host core on this thread; a player on another types into the window.
platform::Task<> endOfGame(app::Game& g, Key& resultKey, Key& tableKey, std::atomic<int>& stage) {
    platform::setScreen(g.rt, platform::ScreenMode::ega, 0, 1);  // as the frame loop leaves it
    resultKey = co_await screens::showGameOver(g.rt, g.stereo, g.play, g.scores, g.frameRate);
    stage = 1;
    if (!screens::scoreQualifies(g.scores, g.play.scoring.score)) co_return;
    tableKey = co_await screens::runNewHighScore(g.rt, g.scores, g.stereo, g.play.scoring.score);
    stage = 2;
}

TEST_F(SdlHostTest, HeldKeysRunThroughNoPrompt) {
    app::Game& g = *game;
    g.scores.save = false;
    g.play.scoring.score = 20000.0f;  // qualifies for the table
    g.stereo.leftTextColumn = 20.0f;
    g.stereo.rightTextColumn = 60;
    ASSERT_TRUE(screens::scoreQualifies(g.scores, g.play.scoring.score));

    Watchdog watchdog(60.0);
    std::atomic<int> stage{0};  // 1: the result page left; 2: the table left
    std::atomic<bool> over{false};
    bool resultLeftEarly = false, tableLeftEarly = false;
    std::thread player([&] {
        // Each event taken by the host before the next: the game reads between them.
        const auto taken = [&] {
            while (testing_support::pendingEvents() > 0 && !over)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        };
        const auto hold = [&](int repeats) {
            for (int i = 0; i < repeats && !over; ++i) {
                postSyntheticKeyPress("esc", "", false, true);
                postSyntheticKeyPress("space", " ", false, true);
                taken();
            }
        };
        hold(300);
        resultLeftEarly = stage != 0;
        postSyntheticKeyPress("space", " ");
        while (stage < 1 && !over) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        hold(300);
        for (const char* letter : {"a", "b", "c", "d"}) {
            postSyntheticKeyPress(letter, letter);
            taken();
        }
        hold(300);
        tableLeftEarly = stage != 1;
        postSyntheticKeyPress("space", " ");
    });
    Key resultKey, tableKey;
    platform::Task<> program = endOfGame(g, resultKey, tableKey, stage);
    const platform::HostEnd end = core().run(program);
    over = true;
    player.join();

    EXPECT_FALSE(end.byHost) << "the window was closed: the game hung";
    EXPECT_TRUE(program.done());
    EXPECT_EQ(resultKey, Key::ch(' '));
    EXPECT_FALSE(resultLeftEarly) << "a held key left the result page";
    EXPECT_FALSE(tableLeftEarly) << "held keys made the initials or left the table";
    EXPECT_EQ(stage, 2);
    EXPECT_EQ(tableKey, Key::ch(' '));   // play again, not quit
    EXPECT_EQ(g.scores.highScores[0], 20000);
}

}  // namespace

#endif  // ZARN3D_HAVE_SDL
