// A boolean setting added through the registry alone (this binary links its own list, the
// program's with one more entry) reaches --help, the settings file, the options menu and the
// page's list of settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.hpp"
#include "app/settings.hpp"
#include "app/settings_table.hpp"
#include "shell/options_menu.hpp"
#include "shell/window_options.hpp"

namespace {

// What the scratch setting's code would use; a real one names a WindowOptions member.
bool scratchOn = false;

// The getter and setter ignore the WindowOptions they are given and work on scratchOn, so every
// test here shares that one flag and must set it before relying on it. The setter takes any number
// other than 0 as on, and the getter gives back only 1 or 0.
constexpr platform::WindowSetting kScratch{
    .key = "scratch_glow", .menuPlace = 100, .option = "--scratch-glow", .label = "Scratch glow",
    .help = "a setting this test adds", .page = true, .onPage = true,
    .get = [](const platform::WindowOptions&) { return scratchOn ? 1 : 0; },
    .set = [](platform::WindowOptions&, int v) { scratchOn = v != 0; }};

// The list is built once, at the first call, and not changed afterwards. That keeps the span
// handed out by windowSettings() valid for the rest of the run.
const std::vector<platform::WindowSetting>& scratchList() {
    static const std::vector<platform::WindowSetting> list = [] {
        std::vector<platform::WindowSetting> l(std::begin(platform::kWindowSettingList),
                                               std::end(platform::kWindowSettingList));
        // Added at the end, so its index equals the size of the program's own list; the page test
        // below counts on that.
        l.push_back(kScratch);
        return l;
    }();
    return list;
}

}  // namespace

namespace platform {
// A span owns nothing, so it must look into the static vector; a list local to this function would
// be gone by the time the caller read it.
std::span<const WindowSetting> windowSettings() { return scratchList(); }
}  // namespace platform

namespace {

TEST(ScratchSetting, ReachesTheHelpAndTheCommandLine) {
    const std::string usage = app::usageText();
    EXPECT_NE(usage.find("--scratch-glow"), std::string::npos) << usage;
    EXPECT_NE(usage.find("a setting this test adds"), std::string::npos);
    // Cleared first, because another test may have left the flag on and the check after parsing
    // would then prove nothing.
    scratchOn = false;
    const std::vector<std::string_view> args = {"--scratch-glow"};
    ASSERT_TRUE(app::parseOptions(std::span<const std::string_view>(args)).ok());
    EXPECT_TRUE(scratchOn);
}

TEST(ScratchSetting, ReachesTheSettingsFile) {
    const struct {
        std::string_view line;
        bool on;
    } cases[] = {{"scratch_glow = true\n", true}, {"scratch_glow = off  # a comment\n", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.line));
        // Starts from the opposite of what the line asks for, so the check passes only if applying
        // the settings really called the setter. The second case also shows that "off" is accepted
        // and that a trailing comment is no part of the value.
        scratchOn = !c.on;
        app::Options o;
        std::vector<std::string> warnings;
        app::applySettings(app::parseSettingsText(c.line, "s.conf"), "s.conf", o, warnings);
        EXPECT_TRUE(warnings.empty());
        EXPECT_EQ(scratchOn, c.on);
    }
    const app::Setting* s = app::findSettingKey("scratch_glow");
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->hostChanges);  // written back when the player changes it
    // The getter's 1 or 0 comes back as the word the settings file uses. A fresh Options is
    // enough, since the value lives in scratchOn and not in the options.
    EXPECT_EQ(s->get(*s, app::Options{}), scratchOn ? "true" : "false");
}

TEST(ScratchSetting, ReachesTheOptionsMenu) {
    platform::OptionsMenu menu(false);
    menu.open();
    platform::WindowOptions o;
    // Each step moves the selection down by one, so ten steps from the first entry reach the
    // eleventh. An entry added to the program's list ahead of this one changes the number of steps
    // needed.
    for (int i = 0; i < 10; ++i) (void)menu.input(platform::OptionsMenu::Input::down, platform::Key::none(), o);
    ASSERT_EQ(menu.selectedLabel(), "Scratch glow");  // after the registry's ten, by its place
    scratchOn = false;
    // Enter flips a flag: it was set to false just above, so it must now be true, and the menu
    // must report the change.
    EXPECT_EQ(menu.input(platform::OptionsMenu::Input::enter, platform::Key::none(), o),
              platform::OptionsMenu::Outcome::changed);
    EXPECT_TRUE(scratchOn);
}

TEST(ScratchSetting, ReachesThePagesList) {
    const std::string js = app::settingsTableScript();
    const std::size_t at = js.find("\"key\": \"scratch_glow\"");
    ASSERT_NE(at, std::string::npos) << js;
    // Cuts the script from the key to the next closing brace, so that the checks below cannot be
    // met by another setting's label, kind or index.
    const std::string entry = js.substr(at, js.find('}', at) - at);
    EXPECT_NE(entry.find("\"label\": \"Scratch glow\""), std::string::npos) << entry;
    EXPECT_NE(entry.find("\"kind\": \"flag\""), std::string::npos) << entry;
    // The index is the setting's position in windowSettings(), counted from 0, not its place in
    // the menu.
    EXPECT_NE(entry.find("\"index\": " + std::to_string(std::size(platform::kWindowSettingList))), std::string::npos)
        << entry;
}

}  // namespace
