// Key script parsing and key names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "files/keyscript.hpp"

namespace {

using platform::Key;
using platform::ScriptAction;

// One script covers the named keys, single characters, file actions and plain actions, and mixes
// LF, CR LF, leading blanks and a last line without an ending.
TEST(KeyScript, ParsesEveryKindOfEvent) {
    const char* text =
        "# a comment\n"
        "\n"
        "0 space\r\n"
        "0.5 esc\n"
        "  1 A\n"
        "1 a\n"
        "1.25 #\n"
        "2 left\n"
        "2 F10\n"
        "3 shot out dir/pic.png\n"
        "3 text page.txt\n"
        "3.5 PAUSE\n"
        "4 quit";
    const platform::KeyScript s = platform::parseKeyScript(text, "k.txt");
    ASSERT_TRUE(s.ok()) << s.error;
    ASSERT_EQ(s.events.size(), 11u);
    EXPECT_EQ(s.events[0].key, Key::ch(platform::kSpace));
    EXPECT_EQ(s.events[0].line, 3);
    EXPECT_EQ(s.events[1].time, 0.5);
    EXPECT_EQ(s.events[1].key, Key::ch(platform::kEscape));
    // Case matters for a single character, so A and a are two keys. Names such as F10 and PAUSE
    // are accepted in capitals.
    EXPECT_EQ(s.events[2].key, Key::ch('A'));
    EXPECT_EQ(s.events[3].key, Key::ch('a'));
    // A hash sign starts a comment at the beginning of a line; after a time it is a key.
    EXPECT_EQ(s.events[4].key, Key::ch('#'));
    EXPECT_EQ(s.events[5].key, Key::extended(platform::scan::left));
    // The function keys count up from 59 for F1, so F10 is 59 + 9 = 68.
    EXPECT_EQ(s.events[6].key, Key::extended(68));
    EXPECT_EQ(s.events[7].action, ScriptAction::shot);
    // The event holds an index into the script's list of files. The name is the rest of the line,
    // so it may contain blanks.
    EXPECT_EQ(s.files.at(s.events[7].file), "out dir/pic.png");
    EXPECT_EQ(s.events[8].action, ScriptAction::text);
    EXPECT_EQ(s.files.at(s.events[8].file), "page.txt");
    EXPECT_EQ(s.events[9].action, ScriptAction::pause);
    EXPECT_EQ(s.events[10].action, ScriptAction::quit);
    EXPECT_EQ(s.events[10].time, 4.0);
}

TEST(KeyScript, BadLinesAreRefusedWithFileAndLine) {
    struct Case { const char* text; const char* prefix; };
    const Case cases[] = {
        {"1 space\n2 foo\n", "k.txt:2: unknown key 'foo'"},
        {"x space\n", "k.txt:1: bad time 'x'"},
        {"-1 space\n", "k.txt:1: bad time '-1'"},
        {"1e3 space\n", "k.txt:1: bad time '1e3'"},
        {"1.2.3 space\n", "k.txt:1: bad time '1.2.3'"},
        {"\n\n2 space\n1 space\n", "k.txt:4: time '1' is before"},
        {"1\n", "k.txt:1: missing key"},
        {"1 shot\n", "k.txt:1: missing file name after 'shot'"},
        {"1 text   \n", "k.txt:1: missing file name after 'text'"},
        {"1 quit now\n", "k.txt:1: unexpected text after 'quit'"},
        {"1 pause 2\n", "k.txt:1: unexpected text after 'pause'"},
        {"1 a b\n", "k.txt:1: unexpected text after the key"},
        {"1 f11\n", "k.txt:1: unknown key 'f11'"},
    };
    for (const Case& c : cases) {
        const platform::KeyScript s = platform::parseKeyScript(c.text, "k.txt");
        EXPECT_FALSE(s.ok()) << c.text;
        EXPECT_EQ(s.error.rfind(c.prefix, 0), 0u) << s.error;
        // The first case has a good line before the bad one, yet no event is handed out: a script
        // is taken whole or not at all.
        EXPECT_TRUE(s.events.empty());
        // A script read as it is used is refused the same way, before any event.
        platform::ScriptStream stream;
        const platform::Status opened = stream.openText(c.text, "k.txt");
        EXPECT_FALSE(opened.ok());
        EXPECT_EQ(opened.reason(), s.error);
    }
}

TEST(KeyScript, EmptyScriptAndUnreadableFile) {
    EXPECT_TRUE(platform::parseKeyScript("", "e").ok());
    EXPECT_TRUE(platform::parseKeyScript("# only\n\n", "e").events.empty());
    const platform::KeyScript s = platform::loadKeyScript("no-such-dir/no-such-script.txt");
    EXPECT_EQ(s.error.rfind("no-such-dir/no-such-script.txt:0: cannot read the key script: ", 0), 0u) << s.error;
    // This device can be opened but has no end, so it must be refused by its kind and not read
    // through.
    const platform::KeyScript device = platform::loadKeyScript("/dev/zero");
    EXPECT_EQ(device.error, "/dev/zero:0: cannot read the key script: not a plain file");
}

// A script read as it is used hands out the events a whole parse gives, with their files; a
// file changed after its check ends the script at the first line that no longer reads.
TEST(KeyScript, AStreamGivesTheEventsOfTheWholeParse) {
    const std::string text = "# c\n0 space\n0.5 shot a b.png\n\n1 text t.txt\n2 pause\n3 F3\n4 quit\n";
    const platform::KeyScript whole = platform::parseKeyScript(text, "k.txt");
    ASSERT_TRUE(whole.ok());
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "zarn3d_stream.keys";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // script is opened.
    std::ofstream(path, std::ios::binary) << text;
    platform::ScriptStream stream;
    const platform::Status opened = stream.open(path.string());
    ASSERT_TRUE(opened.ok()) << opened.reason();
    platform::ScriptEvent ev;
    for (const platform::ScriptEvent& expected : whole.events) {
        ASSERT_TRUE(stream.next(ev));
        EXPECT_EQ(ev.time, expected.time);
        EXPECT_EQ(ev.line, expected.line);
        EXPECT_EQ(ev.action, expected.action);
        EXPECT_EQ(ev.key, expected.key);
        // The file name is compared just for the two actions that carry one.
        if (expected.action == ScriptAction::shot || expected.action == ScriptAction::text) {
            EXPECT_EQ(stream.file(), whole.files.at(expected.file));
        }
    }
    EXPECT_FALSE(stream.next(ev));

    platform::ScriptStream changed;
    const platform::Status reopened = changed.open(path.string());
    ASSERT_TRUE(reopened.ok()) << reopened.reason();
    // Opening has already checked the old text. The path is rewritten in place, so the stream
    // reads the new lines, and the bad second line has to be met while reading.
    std::ofstream(path, std::ios::binary) << "0 space\n0.5 nonsense\n";  // the same file, rewritten
    ASSERT_TRUE(changed.next(ev));
    EXPECT_EQ(ev.key, Key::ch(platform::kSpace));
    EXPECT_FALSE(changed.next(ev));
    // Asked again, the stream stays ended and does not go on past the bad line.
    EXPECT_FALSE(changed.next(ev));
    std::filesystem::remove(path);
}

TEST(KeyScript, NamesMapBothWays) {
    struct Case { const char* name; Key key; };
    const Case cases[] = {
        {"space", Key::ch(32)}, {"esc", Key::ch(27)}, {"enter", Key::ch(13)},
        {"backspace", Key::ch(8)}, {"tab", Key::ch(9)}, {"up", Key::extended(72)},
        {"down", Key::extended(80)}, {"right", Key::extended(77)}, {"home", Key::extended(71)},
        {"end", Key::extended(79)}, {"pgup", Key::extended(73)}, {"pgdn", Key::extended(81)},
        {"ins", Key::extended(82)}, {"del", Key::extended(83)}, {"f1", Key::extended(59)},
        {"`", Key::ch('`')}, {"!", Key::ch('!')}, {"Q", Key::ch('Q')},
    };
    // Each name must give its key and each key the same name, so names printed by one function can
    // be read by the other.
    for (const Case& c : cases) {
        const auto k = platform::keyFromName(c.name);
        ASSERT_TRUE(k) << c.name;
        EXPECT_EQ(*k, c.key) << c.name;
        EXPECT_EQ(platform::keyName(c.key), c.name);
    }
    // Names ignore case on the way in. An empty name, the DEL character and a longer word such as
    // escape are not keys.
    EXPECT_EQ(platform::keyFromName("ESC"), Key::ch(27));
    EXPECT_FALSE(platform::keyFromName(""));
    EXPECT_FALSE(platform::keyFromName("\x7f"));
    EXPECT_FALSE(platform::keyFromName("escape"));
}

}  // namespace
