// Key bindings: the defaults leave every key as it is, a binding list is read or refused
// whole, and a bound key stands for its action's game key while the default it replaced
// stands for nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/bindings.hpp"
#include "files/keyscript.hpp"
#include "support/status_check.hpp"

namespace {

using platform::Action;
using platform::Key;

// Every key a host can push: each character and each extended code.
std::vector<Key> everyKey() {
    // Gives 127 characters and 256 extended codes, 383 keys in all; character 0 and those from 128
    // up are left out.
    std::vector<Key> keys;
    for (int c = 1; c < 128; ++c) keys.push_back(Key::ch(static_cast<char>(c)));
    // The counter is an int because a std::uint8_t would wrap from 255 back to 0 and the loop
    // would never end.
    for (int code = 0; code < 256; ++code) keys.push_back(Key::extended(static_cast<std::uint8_t>(code)));
    return keys;
}

TEST(Bindings, DefaultsLeaveEveryKeyAsItIs) {
    const platform::Bindings defaults = platform::defaultBindings();
    for (Key k : everyKey()) EXPECT_EQ(platform::mapKey(defaults, k), k) << platform::keyName(k);
    // Each action's default is the key the game reads for it (letters: either case).
    for (const platform::ActionInfo& a : platform::kActions) {
        SCOPED_TRACE(std::string(a.name));
        EXPECT_EQ(platform::upperCase(a.defaultKey), a.gameKey);
        EXPECT_EQ(&platform::actionInfo(a.action), &a);
    }
    EXPECT_EQ(platform::boundKeysText(defaults, Action::fire), "space");
    EXPECT_EQ(platform::boundKeysText(defaults, Action::zoomOut), "comma");
    EXPECT_EQ(platform::boundKeysText(defaults, Action::in), "a");
}

TEST(Bindings, ABoundKeyStandsForItsActionAndTheOldKeyForNothing) {
    platform::Bindings b = platform::defaultBindings();
    ASSERT_TRUE(testing_support::done(platform::bindKeys(b, Action::fire, "x, enter")));
    // Spaces round a name are dropped, and one letter binds both cases: q and Q each read as 'A'
    // below.
    ASSERT_TRUE(testing_support::done(platform::bindKeys(b, Action::in, " Q ")));
    // A list replaces the default instead of adding to it, so comma has to be named again to keep
    // working beside hash.
    ASSERT_TRUE(testing_support::done(platform::bindKeys(b, Action::zoomOut, "comma, hash")));
    // The action that had 'a' by default was given q two steps earlier, so pressing 'a' now reads
    // as the left arrow alone.
    ASSERT_TRUE(testing_support::done(platform::bindKeys(b, Action::left, "a"))) << "a key bound wins over another action's default";
    struct Case {
        Key pressed;
        Key read;
    };
    // The mapping is applied once and its result is not mapped again. Pressing 'a' gives the left
    // arrow's code, while pressing the left arrow itself gives none, because the new list left it
    // out.
    const Case cases[] = {
        {Key::ch('x'), Key::ch(' ')},
        {Key::ch('X'), Key::ch(' ')},      // a letter in either case
        {Key::ch(13), Key::ch(' ')},
        {Key::ch(' '), Key::none()},       // fire's default, replaced
        {Key::ch('q'), Key::ch('A')},
        {Key::ch('Q'), Key::ch('A')},
        {Key::ch('a'), Key::extended(platform::scan::left)},
        {Key::ch('A'), Key::extended(platform::scan::left)},
        {Key::extended(platform::scan::left), Key::none()},
        {Key::ch(','), Key::ch(',')},      // still zoom out's, as it was
        {Key::ch('#'), Key::ch(',')},
        {Key::ch('z'), Key::ch('z')},      // untouched actions keep their keys, case kept
        {Key::ch('Z'), Key::ch('Z')},
        {Key::ch('`'), Key::ch('`')},      // keys of no action stand for themselves
        {Key::ch('1'), Key::ch('1')},
        {Key::extended(platform::scan::f1), Key::extended(platform::scan::f1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::keyName(c.pressed));
        EXPECT_EQ(platform::mapKey(b, c.pressed), c.read);
    }
    // The text keeps the order in which the keys were listed.
    EXPECT_EQ(platform::boundKeysText(b, Action::fire), "x, enter");
    EXPECT_EQ(platform::boundKeysText(b, Action::zoomOut), "comma, hash");
}

TEST(Bindings, BadListsAreRefusedWhole) {
    struct Case {
        Action action;
        const char* list;
        const char* reason;
    };
    const Case cases[] = {
        {Action::fire, "", "expected key names separated by commas, such as 'x, space'"},
        {Action::fire, "x,", "expected key names separated by commas, such as 'x, space'"},
        {Action::fire, "x,,y", "expected key names separated by commas, such as 'x, space'"},
        {Action::fire, "spacebar", "unknown key 'spacebar'"},
        {Action::fire, "f11", "F11 is the window's own key"},  // the host's own keys stay the host's
        {Action::fire, "x, f1", "F1 is the window's own key"},
        {Action::fire, "a, b, c, d, e", "at most 4 keys an action"},
        {Action::up, "w", "'w' is already the key of escape"},
        {Action::up, "W", "'W' is already the key of escape"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        platform::Bindings b = platform::defaultBindings();
        ASSERT_TRUE(testing_support::done(platform::bindKeys(b, Action::escape, "w")));
        const platform::Bindings before = b;
        const platform::Status bound = platform::bindKeys(b, c.action, c.list);
        EXPECT_FALSE(bound.ok());
        EXPECT_EQ(bound.reason(), c.reason);
        EXPECT_EQ(platform::boundKeysText(b, c.action), platform::boundKeysText(before, c.action));
        EXPECT_EQ(b.chosen, before.chosen);
    }
    platform::Bindings b = platform::defaultBindings();
    EXPECT_TRUE(testing_support::done(platform::bindKeys(b, Action::fire, "x, X, x"))) << "the same key twice is once";
    EXPECT_EQ(platform::boundKeysText(b, Action::fire), "x");
    EXPECT_TRUE(testing_support::done(platform::bindKeys(b, Action::fire, "y"))) << "a later binding of the same action replaces it";
    EXPECT_EQ(platform::mapKey(b, Key::ch('x')), Key::ch('x'));
}

// At a prompt Space and Esc mean what they are printed with, whatever the bindings; in
// play they follow them.
TEST(Bindings, SpaceAndEscKeepTheirMeaningAtPrompts) {
    platform::Bindings b = platform::defaultBindings();
    ASSERT_TRUE(testing_support::done(platform::bindKeys(b, Action::fire, "x")));
    ASSERT_TRUE(testing_support::done(platform::bindKeys(b, Action::escape, "q")));
    ASSERT_TRUE(testing_support::done(platform::bindKeys(b, Action::in, "space")));
    using platform::KeyPlace;
    struct Case {
        Key pressed;
        KeyPlace place;
        Key read;
    };
    const Case cases[] = {
        {Key::ch(' '), KeyPlace::prompt, Key::ch(' ')}, {Key::ch(27), KeyPlace::prompt, Key::ch(27)},
        {Key::ch('x'), KeyPlace::prompt, Key::ch(' ')}, {Key::ch('q'), KeyPlace::prompt, Key::ch(27)},
        {Key::ch(' '), KeyPlace::play, Key::ch('A')},   {Key::ch(27), KeyPlace::play, Key::none()},
        {Key::ch('x'), KeyPlace::play, Key::ch(' ')},   {Key::ch('a'), KeyPlace::prompt, Key::none()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::keyName(c.pressed) + (c.place == KeyPlace::play ? " in play" : " at a prompt"));
        EXPECT_EQ(platform::mapKey(b, c.pressed, c.place), c.read);
    }
}

// A key set from the menu is taken from the action that had it, unless that one would be
// left without a key; an action's own key comes back the same way.
TEST(Bindings, SettingKeysTakesThemOrRefusesWithTheReason) {
    platform::Bindings b = platform::defaultBindings();
    ASSERT_TRUE(testing_support::done(platform::setActionKeys(b, Action::fire, {Key::ch(' '), Key::ch('x')})));
    ASSERT_TRUE(testing_support::done(platform::setActionKeys(b, Action::pictureDown, {Key::ch('X')})));
    EXPECT_EQ(platform::boundKeysText(b, Action::fire), "space");
    EXPECT_EQ(platform::boundKeysText(b, Action::pictureDown), "X");
    const platform::Bindings before = b;
    const auto refused = platform::setActionKeys(b, Action::pictureDown, {Key::ch(' ')});
    EXPECT_EQ(refused.reason(), "Fire would have no key");
    EXPECT_EQ(platform::boundKeysText(b, Action::pictureDown), "X") << "unchanged";
    EXPECT_EQ(platform::setActionKeys(b, Action::left, {Key::extended(platform::scan::f1)}).reason(),
              "F1 is the window's own key");
    EXPECT_EQ(platform::setActionKeys(b, Action::left, {}).reason(), "Move left would have no key");
    // x for Move in; Picture down's own key back, then Move in's own key back takes A from nobody.
    ASSERT_TRUE(testing_support::done(platform::setActionKeys(b, Action::in, {Key::ch('8')})));
    EXPECT_EQ(platform::resetActionKeys(b, Action::pictureDown).reason(), "Move in would have no key");
    ASSERT_TRUE(testing_support::done(platform::resetActionKeys(b, Action::in)));
    ASSERT_TRUE(testing_support::done(platform::resetActionKeys(b, Action::pictureDown)));
    EXPECT_EQ(platform::mapKey(b, Key::ch('8')), Key::ch('8'));
    EXPECT_EQ(platform::mapKey(b, Key::ch('a')), Key::ch('a'));
    EXPECT_TRUE(platform::keysOf(before, Action::fire)[1].empty());
}

TEST(Bindings, KeysHaveNamesAndLabels) {
    struct Case {
        Key key;
        const char* name;
        const char* label;
    };
    // The function keys have consecutive extended codes, so nine past F1 is F10.
    const Case cases[] = {
        {Key::ch(' '), "space", "Space"},  {Key::ch(27), "esc", "Esc"},
        {Key::ch('a'), "a", "A"},          {Key::ch(','), "comma", ","},
        {Key::ch('#'), "hash", "#"},       {Key::ch('('), "(", "("},
        {Key::extended(platform::scan::left), "left", "Left"},
        {Key::extended(platform::scan::pgUp), "pgup", "PgUp"},
        {Key::extended(platform::scan::f1 + 9), "f10", "F10"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::bindingKeyName(c.key), c.name);
        EXPECT_EQ(platform::keyLabel(c.key), c.label);
    }
    // Every name a binding may use reads back as its key.
    for (std::string_view name : platform::bindingKeyNames()) {
        // Fresh bindings for each name keep earlier ones out of the result. A name that is another
        // action's default is still accepted for fire.
        platform::Bindings b = platform::defaultBindings();
        ASSERT_TRUE(testing_support::done(platform::bindKeys(b, Action::fire, name))) << name;
        EXPECT_EQ(platform::boundKeysText(b, Action::fire), name);
    }
}

}  // namespace
