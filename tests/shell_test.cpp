// The host core's help page, options menu and notices, driven as a port drives them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/settings.hpp"
#include "host/gamepad.hpp"
#include "shell/help_table.hpp"
#include "host/host_core.hpp"
#include "host/host_keys.hpp"
#include "shell/options_menu.hpp"
#include "shell/watch_question.hpp"
#include "host/overlay.hpp"
#include "machine/graphics.hpp"
#include "machine/runtime.hpp"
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
    // The rows' labels are the settings table's.
    const std::string_view expected[] = {"View mode", "Scaling", "Aspect", "Volume", "Mute", "Frame-rate cap",
                                         "Full screen", "Pause on focus loss", "Keep the stereo tuning", "Calm title"};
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
    EXPECT_EQ(core->notice(), "Fire: X");
    const platform::Bindings bindings = core->settings().bindings;
    EXPECT_EQ(platform::mapKey(bindings, platform::Key::ch('x')), platform::Key::ch(' '));
    EXPECT_TRUE(platform::mapKey(bindings, platform::Key::ch(' ')).empty());
    EXPECT_NE(settingsFile().find("keys.fire = x\n"), std::string::npos) << settingsFile();
}

// To an action's row in the menu's KEYS.
void toKeyRow(Shell& t, platform::Action action) {
    t.press(HostKey::f2);
    for (int i = 0; i < 10 + static_cast<int>(action); ++i) t.press(HostKey::down);
    ASSERT_EQ(t.core->optionsMenu().selectedLabel(), platform::actionInfo(action).label);
}

std::string keysText(const HostCore& core, platform::Action action) {
    return platform::boundKeysText(core.settings().bindings, action);
}

// A key put on a row: taken from the action that had it at once when that one keeps a key,
// refused with the reason when it would leave an action without one, or when the window
// keeps the key; the second key of a row; an action's own key back; every key back.
TEST_F(Shell, TheKeyRowsTakeRefuseWithAReasonAndReset) {
    using platform::Action;
    start();
    toKeyRow(*this, Action::fire);
    press(HostKey::right);  // the second key
    press(HostKey::enter);
    press(platform::characterKey('x'));
    EXPECT_EQ(keysText(*core, Action::fire), "space, x");
    EXPECT_EQ(core->notice(), "Fire: Space X");
    EXPECT_NE(settingsFile().find("keys.fire = space, x\n"), std::string::npos) << settingsFile();
    press(HostKey::esc);

    // x goes to Picture down and leaves Fire at once; Space then too would leave Fire keyless.
    toKeyRow(*this, Action::pictureDown);
    press(HostKey::enter);
    press(platform::characterKey('x'));
    EXPECT_EQ(keysText(*core, Action::fire), "space");
    EXPECT_EQ(keysText(*core, Action::pictureDown), "x");
    struct Refusal {
        HostKey key;
        const char* notice;
    };
    const Refusal refusals[] = {
        {platform::characterKey(' '), "Fire would have no key"},
        {HostKey::esc, ""},  // Esc only stops the asking
        {HostKey::f1, "F1 is the window's own key"},
        {HostKey::f12, "F12 is the window's own key"},
        {platform::characterKey('a'), "Move in would have no key"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.notice);
        const std::string before = settingsFile();
        core->showNotice({}, 0.0);
        press(HostKey::enter);
        ASSERT_TRUE(core->optionsMenu().waitingForKey());
        press(r.key);
        EXPECT_FALSE(core->optionsMenu().waitingForKey());
        EXPECT_EQ(core->notice(), r.notice);
        EXPECT_EQ(keysText(*core, Action::pictureDown), "x") << "nothing changed";
        EXPECT_EQ(settingsFile(), before);
        EXPECT_TRUE(core->menuShown());
    }
    press(HostKey::del);  // Picture down back to its own key
    EXPECT_EQ(keysText(*core, Action::pictureDown), "8");
    EXPECT_NE(settingsFile().find("keys.picture_down = 8\n"), std::string::npos) << settingsFile();
    press(HostKey::down);  // past the last action
    ASSERT_EQ(core->optionsMenu().selectedLabel(), "Reset all keys");
    press(HostKey::enter);
    EXPECT_EQ(keysText(*core, Action::fire), "space");
    EXPECT_NE(settingsFile().find("keys.fire = space\n"), std::string::npos) << settingsFile();
}

// Every row's label whole in the menu, and a mark where rows continue below the list.
TEST_F(Shell, TheMenuShowsFullLabelsAndMarksRowsBelow) {
    start();
    platform::OptionsMenu menu(false);
    for (const platform::ActionInfo& a : platform::kActions) EXPECT_LE(a.label.size(), platform::kMenuLabelWidth);
    menu.open();
    const platform::OverlayPlaces at = platform::overlayPlaces(platform::ViewMode::mono, platform::ScreenMode::ega);
    auto page = std::make_unique<platform::Page>();
    menu.draw(*page, at, core->settings());
    // The mark: the glyph drawn where the list's last row would continue.
    auto mark = std::make_unique<platform::Page>();
    platform::overlayFill(*mark, at, 0, 0, platform::kOverlayColumns, platform::kOverlayRows, 0);
    platform::overlayText(*mark, at, platform::kOverlayColumns - 8, platform::kOverlayRows - 2, "\x19 more", 11, 0);
    const auto rowOf = [](const platform::Page& p, int row) {
        const auto* start = p.pixels.data() + static_cast<std::ptrdiff_t>(row) * platform::kCellHeight * platform::kScreenWidth;
        return std::vector<std::uint8_t>(start, start + platform::kCellHeight * platform::kScreenWidth);
    };
    EXPECT_EQ(rowOf(*page, platform::kOverlayRows - 2), rowOf(*mark, platform::kOverlayRows - 2));
    platform::WindowOptions settings = core->settings();
    menu.input(platform::OptionsMenu::Input::up, platform::Key::none(), settings);  // round to the last row
    ASSERT_EQ(menu.selectedLabel(), "Reset all keys");
    menu.draw(*page, at, core->settings());
    EXPECT_NE(rowOf(*page, platform::kOverlayRows - 2), rowOf(*mark, platform::kOverlayRows - 2))
        << "at the end of the list nothing continues below";
}

// A notice never covers the help, and over the menu it takes the row under the menu's title.
TEST_F(Shell, NoticesStayOffTheHelpAndTheMenusRows) {
    start();
    const platform::OverlayPlaces at = platform::overlayPlaces(core->view(), rt->screen.mode);
    auto alone = std::make_unique<platform::Page>();
    *alone = core->shownPage();
    platform::drawHelp(*alone, at);
    core->action(HostAction::help);
    core->showNotice("a notice", 5.0);
    EXPECT_TRUE(core->shownPage().pixels == alone->pixels) << "the help shows whole";
    core->action(HostAction::help);

    core->action(HostAction::options);
    auto menu = std::make_unique<platform::Page>();
    *menu = core->shownPage();
    core->showNotice("a notice", 5.0);
    const platform::Page& shown = core->shownPage();
    const auto rows = [](const platform::Page& p, int from, int to) {
        const auto* start = p.pixels.data() + static_cast<std::ptrdiff_t>(from) * platform::kCellHeight * platform::kScreenWidth;
        return std::vector<std::uint8_t>(start, start + (to - from) * platform::kCellHeight * platform::kScreenWidth);
    };
    EXPECT_TRUE(rows(shown, 0, 1) == rows(*menu, 0, 1));
    EXPECT_FALSE(rows(shown, 1, 2) == rows(*menu, 1, 2)) << "the notice is on its row";
    EXPECT_TRUE(rows(shown, 2, platform::kOverlayRows) == rows(*menu, 2, platform::kOverlayRows));
}

// The first run's question: the game paused under it and no key or pad button of it
// reaching the game; the choice becomes the view mode and is written even when it is side
// by side.
TEST_F(Shell, TheFirstRunsQuestionSetsTheViewModeAndWritesIt) {
    using platform::PadButton;
    struct Case {
        std::vector<HostKey> keys;
        double tapRow;  // a tap at this fraction of the height when not negative
        platform::ViewMode view;
        std::vector<PadButton> pad = {};  // pressed and let go, after the keys
    };
    const Case cases[] = {
        {{platform::characterKey('4')}, -1.0, platform::ViewMode::mono},
        {{HostKey::down, HostKey::down, HostKey::enter}, -1.0, platform::ViewMode::anaglyph},
        {{HostKey::up, platform::characterKey(' ')}, -1.0, platform::ViewMode::mono},
        {{HostKey::esc}, -1.0, platform::ViewMode::sbs},
        {{platform::characterKey('x')}, 9.0 / 25.0, platform::ViewMode::swap},  // the second way's rows
        {{}, -1.0, platform::ViewMode::anaglyph, {PadButton::dpadDown, PadButton::dpadDown, PadButton::a}},
        {{}, -1.0, platform::ViewMode::mono, {PadButton::dpadUp, PadButton::a}},
        {{}, -1.0, platform::ViewMode::sbs, {PadButton::dpadDown, PadButton::start}},  // Start keeps sbs
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.view));
        std::filesystem::remove(settingsPath());
        start();
        files.firstRun = true;
        auto title = std::make_unique<platform::Page>();
        core->askHowToWatch(*title);
        EXPECT_TRUE(core->askingHowToWatch());
        EXPECT_TRUE(core->paused());
        EXPECT_FALSE(core->pauseSignShown());
        for (const HostKey k : c.keys) press(k);
        for (const PadButton b : c.pad) {
            core->padInput({platform::padBit(b), platform::padBit(b), 0.0f, 0.0f});
            core->padInput({});
        }
        if (c.tapRow >= 0.0) {
            EXPECT_TRUE(core->askingHowToWatch()) << "x answers nothing";
            core->tap(0.5, c.tapRow);
        }
        EXPECT_FALSE(core->askingHowToWatch());
        EXPECT_FALSE(core->paused());
        EXPECT_EQ(rt->keys.count, 0u) << "no key of the question reached the game";
        EXPECT_EQ(core->view(), c.view);
        EXPECT_EQ(settingsFile(), "view = " + std::string(platform::viewModeName(c.view)) + "\n");
        EXPECT_FALSE(files.firstRun);
    }
}

// Each way's small picture: the page as that view mode shows it, an eighth of its size.
TEST(WatchQuestion, EachPictureShowsThePageInItsViewMode) {
    auto page = std::make_unique<platform::Page>();
    page->pixels[0] = 9;                         // the left eye's top left corner
    page->pixels[platform::kHalfWidth + 4] = 5;  // the right eye's, a little further in
    struct Case {
        platform::ViewMode view;
        std::vector<std::pair<int, std::uint8_t>> lit;  // thumbnail x on the top row, colour
    };
    const Case cases[] = {
        {platform::ViewMode::sbs, {{0, 9}, {platform::kThumbWidth / 2, 5}}},
        {platform::ViewMode::swap, {{0, 5}, {platform::kThumbWidth / 2, 9}}},
        {platform::ViewMode::mono, {{0, 9}}},
        {platform::ViewMode::anaglyph, {{0, 12}, {1, 11}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::viewModeName(c.view));
        const platform::Thumb t = platform::thumbOf(*page, c.view);
        std::size_t litCount = 0;
        for (const std::uint8_t p : t) litCount += p != 0 ? 1 : 0;
        EXPECT_EQ(litCount, c.lit.size());
        for (const auto& [x, colour] : c.lit) EXPECT_EQ(t[static_cast<std::size_t>(x)], colour) << x;
    }
}

// The focus going pauses without a word nobody is there to read; its coming back tells how
// to go on, for the notice's two seconds.
TEST_F(Shell, TheFocusLossNoticeShowsOnReturn) {
    start();
    core->focusLost();
    EXPECT_TRUE(core->paused());
    EXPECT_TRUE(core->notice().empty());
    port.now += 60000;  // a minute away
    core->shownPage();
    core->focusGained();
    EXPECT_EQ(core->notice(), "paused   Pause or a game key: go on");
    core->focusGained();  // once
    press(platform::characterKey('x'));
    EXPECT_FALSE(core->paused());
    core->focusGained();
    EXPECT_TRUE(core->notice().empty()) << "no pause, no notice";
    // A pause the player made says so at once, and the focus coming and going adds nothing.
    core->action(HostAction::pause);
    EXPECT_FALSE(core->notice().empty());
    port.now += 3000;
    core->shownPage();
    core->focusLost();
    core->focusGained();
    EXPECT_TRUE(core->notice().empty());
}

// A setting from the page, named as the page names it: by its place in the registry.
void fromPage(HostCore& core, std::string_view key, int value) {
    core.setFromHost(platform::windowSettingIndex(*platform::findWindowSetting(key)), value);
}

// The page's settings reach the core one by one: each that changes something is told to the
// state listener (and so written back), each that changes nothing is not.
TEST_F(Shell, EverySettingFromThePageTellsTheListenerWhenItChanges) {
    start();
    static int told = 0;
    told = 0;
    core->listenForState([](void*) { ++told; }, nullptr);
    struct Case {
        const char* name;
        void (*set)(HostCore&);
        int told;
    };
    const Case cases[] = {
        {"view again", [](HostCore& c) { fromPage(c, "view", 0); }, 0},
        {"view", [](HostCore& c) { fromPage(c, "view", 3); }, 1},
        {"mute", [](HostCore& c) { fromPage(c, "mute", 1); }, 1},
        {"mute again", [](HostCore& c) { fromPage(c, "mute", 1); }, 0},
        {"volume", [](HostCore& c) { fromPage(c, "volume", 80); }, 1},
        {"volume again", [](HostCore& c) { fromPage(c, "volume", 80); }, 0},
        {"fps limit", [](HostCore& c) { fromPage(c, "fps_limit", 60); }, 1},
        {"fps limit again", [](HostCore& c) { fromPage(c, "fps_limit", 60); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        told = 0;
        c.set(*core);
        EXPECT_EQ(told, c.told);
    }
    EXPECT_EQ(core->settings().view, platform::ViewMode::mono);
    EXPECT_EQ(core->settings().volume, 80);
    EXPECT_EQ(core->settings().fpsLimit, 60);
}

// The menu's volume goes in steps of five, stops at the ends with Left and Right, and Enter
// past the top starts again from silence.
TEST_F(Shell, TheMenusVolumeStepsAndWrapsAtTheTop) {
    platform::WindowOptions start100;
    start100.volume = 95;
    start(start100);
    press(HostKey::f2);
    for (int i = 0; i < 3; ++i) press(HostKey::down);
    ASSERT_EQ(core->optionsMenu().selectedLabel(), "Volume");
    struct Step {
        HostKey key;
        int volume;
    };
    const Step steps[] = {{HostKey::right, 100}, {HostKey::right, 0}, {HostKey::left, 0},  {HostKey::enter, 5},
                          {HostKey::left, 0},    {HostKey::left, 0},  {HostKey::right, 5}};
    for (const Step& s : steps) {
        press(s.key);
        EXPECT_EQ(core->settings().volume, s.volume);
    }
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

// The help names the player's own keys: a row whose actions keep their own keys as printed,
// a row of one action with all its keys, the others by each action's first key.
TEST(Overlay, TheHelpNamesThePlayersKeys) {
    platform::Bindings b = platform::defaultBindings();
    ASSERT_TRUE(platform::bindKeys(b, platform::Action::fire, "x, space").ok());
    ASSERT_TRUE(platform::bindKeys(b, platform::Action::up, "w").ok());
    std::vector<std::string> keys;
    for (const platform::HelpRow& r : platform::helpRows()) keys.emplace_back(platform::helpKeys(r, b).text());
    const auto row = [](std::string_view does) {
        std::size_t i = 0;
        for (const platform::HelpRow& r : platform::helpRows()) {
            if (r.does == does) return i;
            ++i;
        }
        return i;
    };
    EXPECT_EQ(keys.at(row("fire")), "X / Space");
    EXPECT_EQ(keys.at(row("move")), "\x1B \x1A W \x19");
    EXPECT_EQ(keys.at(row("move in / out")), "A / Z");
    EXPECT_EQ(keys.at(row("begin")), "Space") << "the prompts keep Space";
    // Drawn: the fire row differs from the default help's, the others do not.
    const platform::OverlayPlaces at = platform::overlayPlaces(platform::ViewMode::mono, platform::ScreenMode::ega);
    auto mine = std::make_unique<platform::Page>();
    auto plain = std::make_unique<platform::Page>();
    platform::drawHelp(*mine, at, b);
    platform::drawHelp(*plain, at);
    const auto cells = [](const platform::Page& p, std::size_t r) {
        const auto* start = p.pixels.data() + static_cast<std::ptrdiff_t>(r + 1) * platform::kCellHeight * platform::kScreenWidth;
        return std::vector<std::uint8_t>(start, start + platform::kCellHeight * platform::kScreenWidth);
    };
    EXPECT_NE(cells(*mine, row("fire")), cells(*plain, row("fire")));
    EXPECT_EQ(cells(*mine, row("begin")), cells(*plain, row("begin")));
}

// The help's text keeps a blank column at each side of its half, so the two copies side by
// side never run into each other ("...closes thisKEYS").
TEST(Overlay, TheHelpsTextStaysInsideItsHalf) {
    auto page = std::make_unique<platform::Page>();
    platform::drawHelp(*page, platform::overlayPlaces(platform::ViewMode::sbs, platform::ScreenMode::ega));
    for (int y = 0; y < platform::kScreenHeight; ++y) {
        const std::uint8_t* line = page->pixels.data() + y * platform::kScreenWidth;
        for (const int edge : {0, platform::kHalfWidth - platform::kCellWidth, platform::kHalfWidth,
                               platform::kScreenWidth - platform::kCellWidth}) {
            for (int x = edge; x < edge + platform::kCellWidth; ++x) ASSERT_EQ(line[x], 0) << x << "," << y;
        }
    }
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
