// The host core's help page, options menu and notices, driven as a port drives them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/settings.hpp"
#include "platform/host/help_table.hpp"
#include "platform/host/host_core.hpp"
#include "platform/host/host_keys.hpp"
#include "platform/host/overlay.hpp"
#include "platform/machine/graphics.hpp"
#include "platform/machine/runtime.hpp"
#include "support/host_turns.hpp"

namespace {

using platform::HostAction;
using platform::HostCore;
using platform::HostKey;

// A port whose clock moves only when the test says so.
class StillPort : public platform::HostPort {
public:
    std::int64_t now = 0;  // milliseconds
    int presents = 0;
    bool full = false;
    std::int64_t ticks() override { return now; }
    double secondsPerTick() const override { return 0.001; }
    bool realTime() const override { return false; }
    void pump(HostCore&) override {}
    void present(const platform::Page&, platform::ViewMode, bool, bool) override { ++presents; }
    bool fullscreen() const override { return full; }
    void setFullscreen(bool on) override { full = on; }
};

struct Shell : ::testing::Test {
    std::unique_ptr<platform::Runtime> rt = std::make_unique<platform::Runtime>();
    StillPort port;
    std::unique_ptr<HostCore> core;
    app::RunFiles files;

    // The settings file in a folder of the test's own.
    static std::filesystem::path settingsPath() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const auto folder = std::filesystem::temp_directory_path() / ("shell_" + std::string(info->name()));
        std::filesystem::create_directories(folder);
        return folder / "zarn3d.conf";
    }
    void start(const platform::WindowOptions& options = {}) {
        files.settingsPath = settingsPath().string();
        files.windowAtStart = options;
        core = std::make_unique<HostCore>(*rt, port, options);
        core->listenForState([](void* context) {
            auto* self = static_cast<Shell*>(context);
            app::saveHostSettings(self->files, *self->core);
        }, this);
    }
    void press(HostKey key, std::uint8_t mods = 0) { core->keyDown(key, mods, false); }
    std::string settingsFile() const {
        std::ifstream in(files.settingsPath);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(Shell, F1ShowsTheHelpOverAPausedGameAndAnyKeyClosesItWithoutReachingTheGame) {
    start();
    press(HostKey::f1);
    EXPECT_TRUE(core->helpShown());
    EXPECT_TRUE(core->paused());
    EXPECT_FALSE(core->pauseSignShown());  // the help is not covered by the sign
    press(platform::characterKey('x'));
    core->text("x");
    EXPECT_FALSE(core->helpShown());
    EXPECT_FALSE(core->paused());
    EXPECT_EQ(rt->keys.count, 0u);
    // A key script's f1 is a game key: it opens nothing.
    core->gameKey(platform::Key::extended(platform::scan::f1));
    EXPECT_FALSE(core->helpShown());
    EXPECT_EQ(rt->keys.count, 1u);
}

TEST_F(Shell, HelpOverAPauseLeavesThePauseOnWhenClosed) {
    start();
    core->action(HostAction::pause);
    core->action(HostAction::help);
    EXPECT_TRUE(core->helpShown());
    core->gameKey(platform::Key::ch(' '));
    EXPECT_FALSE(core->helpShown());
    EXPECT_TRUE(core->paused());
    EXPECT_TRUE(core->pauseSignShown());
}

TEST_F(Shell, EachMenuChangeIsWrittenToTheSettingsFileAtOnce) {
    std::ofstream(settingsPath()) << "# mine\nvolume = 35  # loud enough\n";
    start();
    press(HostKey::f2);
    ASSERT_TRUE(core->menuShown());
    EXPECT_TRUE(core->paused());
    // View mode, filter, aspect, volume.
    for (int i = 0; i < 3; ++i) press(HostKey::down);
    press(HostKey::right);
    EXPECT_EQ(core->settings().volume, 40);
    EXPECT_EQ(settingsFile(), "# mine\nvolume = 40  # loud enough\n");
    EXPECT_EQ(core->notice(), "volume 40");
    press(HostKey::up);
    press(HostKey::up);
    press(HostKey::enter);  // the filter: sharp to smooth
    EXPECT_NE(settingsFile().find("filter = smooth\n"), std::string::npos) << settingsFile();
    // A game key goes to the menu, not the game; Esc closes it and the game goes on.
    press(platform::characterKey('a'));
    EXPECT_EQ(rt->keys.count, 0u);
    press(HostKey::esc);
    EXPECT_FALSE(core->menuShown());
    EXPECT_FALSE(core->paused());
}

TEST_F(Shell, TheMenuReachesEverySettingAndTheCalmTitle) {
    start();
    core->action(HostAction::options);
    const std::string_view expected[] = {"View mode", "Filter", "Aspect", "Volume", "Mute", "Frame-rate cap",
                                         "Full screen", "Pause on focus loss", "Keep tuning", "Calm title"};
    for (const std::string_view label : expected) {
        EXPECT_EQ(core->optionsMenu().selectedLabel(), label);
        press(HostKey::down);
    }
    EXPECT_EQ(core->optionsMenu().selectedLabel(), "Move left");  // the key bindings follow
    press(HostKey::up);
    press(HostKey::enter);
    EXPECT_FALSE(core->settings().calmFlashing);
    EXPECT_NE(settingsFile().find("calm_flashing = false\n"), std::string::npos);
}

// The menu's KEYS section binds the key pressed to its action, at once and in the settings file:
// here fire to x, so that x is the game's Space and Space no longer is.
TEST_F(Shell, TheKeysSectionBindsAKeyAndWritesItBack) {
    start();
    press(HostKey::f2);
    for (int i = 0; i < 10 + static_cast<int>(platform::Action::fire); ++i) press(HostKey::down);
    ASSERT_EQ(core->optionsMenu().selectedLabel(), "Fire");
    press(HostKey::enter);
    ASSERT_TRUE(core->optionsMenu().waitingForKey());
    press(platform::characterKey('x'));
    EXPECT_FALSE(core->optionsMenu().waitingForKey());
    const platform::Bindings bindings = core->settings().bindings;
    EXPECT_EQ(platform::mapKey(bindings, platform::Key::ch('x')), platform::Key::ch(' '));
    EXPECT_TRUE(platform::mapKey(bindings, platform::Key::ch(' ')).empty());
    EXPECT_NE(settingsFile().find("keys.fire = x\n"), std::string::npos) << settingsFile();
}

// A section added with one call; its key item takes the next key.
TEST_F(Shell, AKeysSectionIsAddedWithOneCallAndItsItemTakesTheNextKey) {
    start();
    static HostKey bound = HostKey::none;
    const platform::MenuItem keys[] = {
        {"Fire", [](const platform::WindowOptions&, const void*, char* out) { out[0] = 'x'; return std::size_t{1}; },
         nullptr, [](void*, HostKey key) { bound = key; }, nullptr},
    };
    ASSERT_TRUE(core->optionsMenu().addSection("KEYS", keys));
    press(HostKey::f2);
    press(HostKey::up);  // from the first item back to the last, past the title
    EXPECT_EQ(core->optionsMenu().selectedLabel(), "Fire");
    press(HostKey::enter);
    EXPECT_TRUE(core->optionsMenu().waitingForKey());
    press(platform::characterKey('x'));
    EXPECT_EQ(bound, platform::characterKey('x'));
    EXPECT_TRUE(core->menuShown());
    EXPECT_EQ(core->notice(), "Fire: x");
}

TEST_F(Shell, HostActionsGiveNoticesThatGoAfterTwoSeconds) {
    start();
    struct Case {
        HostAction action;
        std::string_view notice;
    };
    const Case cases[] = {
        {HostAction::mute, "sound off   Ctrl+M: on"},
        {HostAction::mute, "sound on   Ctrl+M: off"},
        {HostAction::nextView, "view: swap   Ctrl+V: next"},
        {HostAction::fullscreen, "full screen on   F11: off"},
        {HostAction::screenshot, "no screenshot: this host saves no pictures"},
        {HostAction::pause, "paused   Pause or a game key: go on"},
    };
    for (const Case& c : cases) {
        core->action(c.action);
        EXPECT_EQ(core->notice(), c.notice.substr(0, platform::Notices::kMaxLength));
    }
    port.now += 1900;
    core->shownPage();
    EXPECT_FALSE(core->notice().empty());
    port.now += 200;
    core->shownPage();
    EXPECT_TRUE(core->notice().empty());
}

TEST_F(Shell, ATuningKeyInPlayShowsTheTuningsValues) {
    start();
    core->showTuningWith([](void*, char* out, std::size_t) {
        std::memcpy(out, "zoom 2", 6);
        return std::size_t{6};
    }, nullptr);
    rt->keyRead.wait = platform::KeyWait::busy;
    press(platform::characterKey('.'));
    core->text(".");
    EXPECT_EQ(core->notice(), "zoom 2");
    EXPECT_EQ(rt->keys.count, 1u);
}

// The overlay's copies: the same place in both halves, one in the left half for mono, one
// in the middle of a text page.
TEST(Overlay, HelpStandsWhereEveryViewModeShowsItWhole) {
    auto page = std::make_unique<platform::Page>();
    page->pixels.fill(4);
    platform::drawHelp(*page, platform::overlayPlaces(platform::ViewMode::sbs, platform::ScreenMode::ega));
    for (int y = 0; y < platform::kScreenHeight; ++y) {
        const std::uint8_t* row = page->pixels.data() + y * platform::kScreenWidth;
        ASSERT_EQ(std::memcmp(row, row + platform::kHalfWidth, platform::kHalfWidth), 0) << y;
        for (int x = 0; x < platform::kScreenWidth; ++x) ASSERT_NE(row[x], 4) << x << "," << y;  // covered
    }
    auto mono = std::make_unique<platform::Page>();
    mono->pixels.fill(4);
    platform::drawHelp(*mono, platform::overlayPlaces(platform::ViewMode::mono, platform::ScreenMode::ega));
    EXPECT_EQ(mono->pixels[platform::kHalfWidth], 4);
    EXPECT_EQ(std::memcmp(mono->pixels.data(), page->pixels.data(), platform::kHalfWidth), 0);
    const platform::OverlayPlaces text = platform::overlayPlaces(platform::ViewMode::swap, platform::ScreenMode::text);
    EXPECT_EQ(text.count, 1);
    EXPECT_EQ(text.x[0], platform::kScreenWidth / 4);
}

// Every key the host takes is in the help.
TEST(Overlay, TheHelpNamesEveryHostKey) {
    std::string keys;
    for (const platform::HelpRow& r : platform::helpRows()) keys += std::string(r.keys) + " ";
    for (const std::string_view k : {"F1", "F2", "F11", "F12", "Alt+Enter", "Ctrl+M", "Ctrl+V", "Ctrl+P", "Pause"}) {
        EXPECT_NE(keys.find(k), std::string::npos) << k;
    }
    EXPECT_EQ(std::size(platform::kActionKeys), 9u);  // a new host key needs its help row
}

// A window's first picture goes out before its first events are taken (taking them can wait
// for the window system, still busy with the new window); later turns take the events first.
TEST(HostCoreTurn, TheFirstPictureGoesOutBeforeTheFirstEvents) {
    struct LogPort : platform::HostPort {
        std::string log;
        std::int64_t now = 0;
        std::int64_t ticks() override { return now += 50; }  // every turn finds a picture due
        double secondsPerTick() const override { return 0.001; }
        void pump(HostCore&) override { log += 'e'; }
        void present(const platform::Page&, platform::ViewMode, bool, bool) override { log += 'p'; }
        bool fullscreen() const override { return false; }
        void setFullscreen(bool) override {}
    };
    auto rt = std::make_unique<platform::Runtime>();
    LogPort port;
    testing_support::HostTurns turns(*rt, port);
    for (int i = 0; i < 3; ++i) {
        platform::markChanged(rt->screen);
        ASSERT_TRUE(turns.read());
    }
    EXPECT_EQ(port.log, "peepep");
}

// The first stereo picture names the view mode and the help and options keys; where the player
// has no keyboard in sight (the page in a headset) it names the view mode alone.
TEST(HostCoreTurn, TheFirstStereoNoticeNamesKeysOnlyWhereThereIsAKeyboard) {
    struct HintsPort : platform::HostPort {
        bool hints = true;
        std::int64_t now = 0;
        std::int64_t ticks() override { return now += 50; }
        double secondsPerTick() const override { return 0.001; }
        void pump(HostCore&) override {}
        void present(const platform::Page&, platform::ViewMode, bool, bool) override {}
        bool keyHints() const override { return hints; }
    };
    for (const bool hints : {true, false}) {
        auto rt = std::make_unique<platform::Runtime>();
        HintsPort port;
        port.hints = hints;
        testing_support::HostTurns turns(*rt, port);
        platform::setScreen(*rt, platform::ScreenMode::ega, 0, 0);
        platform::markChanged(rt->screen);
        ASSERT_TRUE(turns.read());
        EXPECT_EQ(turns.core.notice(), hints ? "view: sbs   F1: help   F2: options" : "view: sbs");
    }
}

}  // namespace
