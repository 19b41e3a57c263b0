// The headset menu and the title screen, read through the text of the screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <cmath>
#include <vector>

#include "machine/graphics.hpp"
#include "machine/text.hpp"
#include "screens/screens.hpp"
#include "test_host.hpp"

namespace {

using platform::Key;

// Screen rows are compared at their full width of 80, so stray characters after the text fail a
// test too. A text longer than 80 would be cut.
std::string padded(std::string_view text) {
    std::string row(text);
    row.resize(80, ' ');
    return row;
}

const platform::Page& activePage(app::Game& g) { return platform::activePage(g.rt.screen); }

// Keys typed here wait in the host's queue and reach the screen code as it reads. They must be
// queued before the screen is run, with a Space or Escape among them to end it.
struct Typing : ::testing::Test {
    testing_support::Fixture f;
    void type(std::initializer_list<Key> keys) {
        for (const Key& k : keys) f.host.pending.push_back(k);
        f.host.maxReads = 2000;
    }
    std::string row(int r) { return platform::rowText(activePage(f.g()), r); }
};

// --- headset menu ----------------------------------------------------------------

const std::vector<std::string> kFirstDisplay = {
    "   Select your VR headset",
    "    1. Forte VFX-1",
    "    2. Oculus DK1 or compatible",
    "    3. Other (use this option if you don't have a headset)",
};
// The third option is shorter here than in kFirstDisplay, so row 6 alone tells whether a digit has
// redrawn the menu.
const std::vector<std::string> kChosenOptions = {
    "    1. Forte VFX-1",
    "    2. Oculus DK1 or compatible",
    "    3. Other",
};

// The empty strings stand for blank rows that are checked as well. With its first entry on row 8,
// this note of 8 entries ends on row 15.
const std::vector<std::string> kNote1 = {
    "   Make sure you run SETMODE.COM before running this game if using a VFX-1.",
    "",
    "   NOTE: things you REALLY don't want to do include running SETMODE.COM if you",
    "   don't actually have a VFX-1! Make sure the ISA VIP card is installed, the",
    "   headset is connected, and the DOS driver (vfx1.com) is loaded before using",
    "   SETMODE.",
    "",
    "   Press space to continue or ESC to quit.",
};
const std::vector<std::string> kNote2 = {
    "   If using real DOS on your PC, the DK1 should be connected to your video",
    "   card's DVI port. You don't need the USB cable. Note that the DK1 ONLY",
    "   supports true DVI-D so a DVI to VGA adapter won't work. Some video cards",
    "   won't enable the DVI video in DOS if a VGA monitor is also connected (e.g.",
    "   Nvidia Quadro 2 / Geforce 2 GTS) so try unplugging any other monitors and",
    "   running the DK1 exclusively if you don't get a display on the headset.",
    "",
    "   For DOSBox, set the native resolution to 1280x800 in dosbox.conf, enable",
    "   full-screen scaling, and disable aspect-ratio correction. The DK1 must be",
    "   running in extended desktop mode (not direct-to-Rift.) You might want to",
    "   mirror the main display & the DK1",
    "",
    "   Press space to continue or ESC to quit.",
};
const std::vector<std::string> kNote3 = {
    "   To change the stereo geometry to work with your headset, use the following",
    "   keys in-game:   ,.  -  zoom playfield",
    "                   ()  -  stereo balance",
    "                   []  -  eye spacing",
    "   If the next spash screen displays correctly, the default parameters will",
    "   work and nothing needs to be changed.",
    "",
    "   You can also use this option if you don't have a headset.",
    "",
    "   Press space to continue or ESC to quit.",
};

// Indexed by the chosen digit less one, so the order must stay that of the menu's options.
const std::vector<std::string>* const kNotes[] = {&kNote1, &kNote2, &kNote3};

using MenuTest = Typing;

TEST_F(MenuTest, SpaceAtOnceShowsNoNoteAndChoosesOther) {
    type({Key::ch(' ')});
    f.g().headsetKind = testing_support::run(f.g().rt, screens::selectHeadset(f.g().rt));
    EXPECT_EQ(f.g().headsetKind, screens::HeadsetKind::other);
    for (int r = 1; r <= 25; ++r) {
        // Entry 0 belongs on row 3 and entry 3 on row 6; the rows above and below must be blank,
        // which proves that no note was drawn.
        const std::string want = (r >= 3 && r <= 6) ? padded(kFirstDisplay[static_cast<std::size_t>(r - 3)]) : padded("");
        EXPECT_EQ(row(r), want) << "row " << r;
    }
    // Column 5 holds the option's digit, after four spaces. Option 3 keeps the plain colour 7
    // although Space settles on it, because no digit was pressed.
    EXPECT_EQ(platform::cellColour(activePage(f.g()), 6, 5), 7);
}

// Each digit redraws the options, the chosen one in colour 15, and its note from row 8.
TEST_F(MenuTest, EachDigitShowsItsNote) {
    for (int choice = 1; choice <= 3; ++choice) {
        SCOPED_TRACE(choice);
        // A new fixture for each digit keeps the previous choice's note off the page, so the blank
        // rows below are a real check.
        testing_support::Fixture fresh;
        fresh.host.maxReads = 100;
        fresh.host.pending = {Key::ch(static_cast<char>('0' + choice)), Key::ch(' ')};
        fresh.g().headsetKind = testing_support::run(fresh.g().rt, screens::selectHeadset(fresh.g().rt));
        // The cast ties the enum's values to the digits on the screen: 1, 2 and 3 must stay the
        // values of the three headset kinds.
        EXPECT_EQ(fresh.g().headsetKind, static_cast<screens::HeadsetKind>(choice));
        const platform::Page& page = activePage(fresh.g());
        EXPECT_EQ(platform::rowText(page, 3), padded(kFirstDisplay[0]));
        for (int option = 1; option <= 3; ++option) {
            EXPECT_EQ(platform::rowText(page, 3 + option), padded(kChosenOptions[static_cast<std::size_t>(option - 1)]));
            EXPECT_EQ(platform::cellColour(page, 3 + option, 5), option == choice ? 15 : 7);
        }
        EXPECT_EQ(platform::rowText(page, 7), padded(""));
        const std::vector<std::string>& note = *kNotes[choice - 1];
        for (std::size_t i = 0; i < note.size(); ++i)
            EXPECT_EQ(platform::rowText(page, 8 + static_cast<int>(i)), padded(note[i])) << "note row " << 8 + i;
        // The first row after the note depends on its length: row 16 for the first note, 21 for
        // the second and 18 for the third.
        for (int r = 8 + static_cast<int>(note.size()); r <= 25; ++r) EXPECT_EQ(platform::rowText(page, r), padded(""));
        EXPECT_EQ(platform::cellColour(page, 8, 4), 7);
    }
}

// The last choice counts and each redraw replaces the previous note entirely.
TEST_F(MenuTest, RedrawReplacesTheEarlierNote) {
    type({Key::ch('1'), Key::ch('3'), Key::ch('3'), Key::ch(' ')});
    f.g().headsetKind = testing_support::run(f.g().rt, screens::selectHeadset(f.g().rt));
    EXPECT_EQ(f.g().headsetKind, screens::HeadsetKind::other);
    EXPECT_EQ(row(6), padded("    3. Other"));
    EXPECT_EQ(platform::cellColour(activePage(f.g()), 4, 5), 7);
    EXPECT_EQ(platform::cellColour(activePage(f.g()), 6, 5), 15);
    // Full rows are compared, so leftovers show up: on row 10 the first note has a long line where
    // the third has a short one, and its tail would fail here.
    for (std::size_t i = 0; i < kNote3.size(); ++i) EXPECT_EQ(row(8 + static_cast<int>(i)), padded(kNote3[i]));
    EXPECT_EQ(row(18), padded(""));
    // Four keys, four reads: a redraw takes no read of its own, and nothing is read after the
    // Space.
    EXPECT_EQ(f.host.reads, 4);
}

// The digit 2 has already picked a headset when Escape arrives, and the result must still be quit.
// The Space behind it would otherwise confirm the choice.
TEST_F(MenuTest, EscapeQuitsEvenAfterAChoice) {
    type({Key::ch('2'), Key::ch(27), Key::ch(' ')});
    f.g().headsetKind = testing_support::run(f.g().rt, screens::selectHeadset(f.g().rt));
    EXPECT_EQ(f.g().headsetKind, screens::HeadsetKind::quit);
    EXPECT_EQ(f.host.reads, 2);  // Escape ends the menu at once
}

// Shifted digits, letters and extended keys are not choices; nothing is redrawn.
TEST_F(MenuTest, OtherKeysChangeNothing) {
    // The digit 4 is the first one past the options, and 13 is Enter, which must not confirm. The
    // Space at the end is what lets the menu return.
    type({Key::ch('!'), Key::ch('#'), Key::ch('a'), Key::extended(platform::scan::f1 + 1), Key::ch('4'),
          Key::ch(13), Key::ch(' ')});
    f.g().headsetKind = testing_support::run(f.g().rt, screens::selectHeadset(f.g().rt));
    EXPECT_EQ(f.g().headsetKind, screens::HeadsetKind::other);
    EXPECT_EQ(row(6), padded(kFirstDisplay[3]));
    EXPECT_EQ(row(8), padded(""));
}

// --- title screen ----------------------------------------------------------------

struct Item {
    // Counted from 1 within the title's own lines, not in screen rows: the row is the layout's
    // origin plus this number.
    int line;
    int column;
    // One byte fills one cell, so the text's size is also its width on the screen.
    std::string_view text;  // code page 437 bytes
};
struct Block {
    // Both ends are included, and the lines are title lines as in Item. Columns 11 to 36 therefore
    // span 26 cells.
    int firstLine, lastLine, firstColumn, lastColumn;
};
struct LayoutCase {
    screens::HeadsetKind headsetKind;
    int origin;
    // Lines drawn in one pass, which is also the number of key reads in it, as the title reads
    // once for each line.
    int lines;
    std::vector<Item> items;
    std::vector<Block> art;  // the left copy of each block first, then the right copy
};

const LayoutCase kDk1 = {
    screens::HeadsetKind::oculusDk1, 4, 16,
    {
        {7, 12, "\xFE\xFE"}, {7, 16, "B R A X T E L"}, {7, 31, "3D"}, {7, 34, "\xFE\xFE"},
        {7, 46, "\xFE\xFE"}, {7, 49, "B R A X T E L"}, {7, 64, "3D"}, {7, 68, "\xFE\xFE"},
        {9, 13, "You are triangle. Shoot"}, {9, 47, "You are triangle. Shoot"},
        {10, 13, "squares. Get points!"}, {10, 47, "squares. Get points!"},
        {12, 13, "Controls: Space - fire"}, {12, 47, "Controls: Space - fire"},
        {13, 14, "Arrows - move X,Y"}, {13, 48, "Arrows - move X,Y"},
        {14, 14, "A/Z - move in / out"}, {14, 48, "A/Z - move in / out"},
        {16, 12, "\xFE\xFE\xFE"}, {16, 17, "SPACE TO BEGIN"}, {16, 33, "\xFE\xFE\xFE"},
        {16, 46, "\xFE\xFE\xFE"}, {16, 51, "SPACE TO BEGIN"}, {16, 67, "\xFE\xFE\xFE"},
    },
    {{1, 6, 11, 36}, {1, 6, 45, 70}},
};

const LayoutCase kOther = {
    screens::HeadsetKind::other, 1, 22,
    {
        {7, 13, "= [ 3 D ] ="}, {7, 50, "= [  3  D  ] ="},
        {12, 6, "You are triangle. Shoot"}, {12, 45, "You are triangle. Shoot"},
        {13, 6, "squares. Collect points."}, {13, 45, "squares. Collect points."},
        {15, 6, "Controls: Space - fire"}, {15, 45, "Controls: Space - fire"},
        {16, 8, "Arrows - move X,Y"}, {16, 47, "Arrows - move X,Y"},
        {17, 8, "A/Z - move in / out"}, {17, 47, "A/Z - move  in/out"},
        {22, 6, "\xFE\xFE\xFE SPACEBAR TO BEGIN \xFE\xFE\xFE"},
        {22, 44, "\xFE\xFE\xFE SPACEBAR TO BEGIN \xFE\xFE\xFE"},
    },
    {{1, 6, 5, 30}, {1, 6, 44, 69}, {1, 21, 32, 37}, {1, 21, 71, 76}},
};
// The credit rows of the other layout: free text, but only within these columns.
const std::vector<Block> kCredits = {{9, 9, 5, 29},   {9, 9, 44, 68},  {10, 10, 8, 28}, {10, 10, 46, 66},
                                     {19, 19, 5, 29}, {19, 19, 44, 68}, {20, 20, 5, 28}, {20, 20, 44, 67}};

// A space is not accepted, so a caller has to let blank cells through before asking.
bool isBoxDrawing(std::uint8_t c) {
    switch (c) {
        case 0xDA: case 0xBF: case 0xC0: case 0xD9: case 0xC4: case 0xB3:
        case 0xC3: case 0xB4: case 0xC2: case 0xC1: case 0xC5: return true;
        default: return false;
    }
}

// Rows and columns count from 1 while the page is one flat array of 80 cells a row: row 2, column
// 5 is index 84. Column 0 would land in the row before.
std::uint8_t cell(const platform::Page& page, int row, int column) {
    return page.chars[static_cast<std::size_t>((row - 1) * 80 + (column - 1))];
}

// A row's code page 437 bytes, a cell with nothing printed read as a space (as rowText reads it).
std::string rowBytes(const platform::Page& page, int row) {
    std::string out;
    for (int c = 1; c <= 80; ++c) {
        const std::uint8_t ch = cell(page, row, c);
        out += ch == 0 ? ' ' : static_cast<char>(ch);
    }
    return out;
}

// Draws one full pass (the space comes with the read of the last line) and checks every
// row: the text items at their exact columns, art only inside its blocks and in box
// drawing, the two copies of each block identical, and spaces everywhere else.
void checkLayout(const LayoutCase& layout, const std::vector<Block>& freeText) {
    testing_support::Fixture f;
    f.g().headsetKind = layout.headsetKind;
    f.host.maxReads = 1000;
    for (int i = 1; i < layout.lines; ++i) f.host.pending.push_back(Key::ch('x'));
    f.host.pending.push_back(Key::ch(' '));
    testing_support::run(f.g().rt, screens::showTitle(f.g().rt, f.g().headsetKind));
    EXPECT_EQ(f.host.reads, layout.lines);
    EXPECT_EQ(f.g().rt.screen.mode, platform::ScreenMode::ega);
    EXPECT_EQ(f.g().rt.screen.activePage, 0);
    EXPECT_EQ(f.g().rt.screen.visiblePage, 0);
    const platform::Page& page = f.g().rt.screen.pages[0];

    // The 71 spaces put the version text in columns 72 to 79, and the padding fills column 80. Its
    // colour is checked at its first letter.
    EXPECT_EQ(platform::rowText(page, 1), padded(std::string(71, ' ') + "ver. 1.2"));
    EXPECT_EQ(platform::cellColour(page, 1, 72), 3);

    // Row 1 holds the version text, checked above. The remaining rows start from an expectation of
    // spaces, so ink that no item or block accounts for fails the comparison.
    for (int row = 2; row <= 25; ++row) {
        const int line = row - layout.origin;
        std::string want(80, ' ');
        if (line >= 1 && line <= layout.lines) {
            // The replaced stretch is as long as the text, so the expected row stays 80 characters
            // wide.
            for (const Item& item : layout.items)
                if (item.line == line) want.replace(static_cast<std::size_t>(item.column - 1), item.text.size(), item.text);
            // The drawing itself is not spelled out in the layout. A cell that passes the
            // box-drawing test is copied into the expected row, so the test fixes where art may
            // stand and from which characters, not its shape.
            for (const Block& b : layout.art) {
                if (line < b.firstLine || line > b.lastLine) continue;
                for (int c = b.firstColumn; c <= b.lastColumn; ++c) {
                    const std::uint8_t ch = cell(page, row, c);
                    if (ch != ' ') {
                        EXPECT_TRUE(isBoxDrawing(ch)) << "row " << row << " column " << c;
                        want[static_cast<std::size_t>(c - 1)] = static_cast<char>(ch);
                    }
                }
            }
            // Whatever stands in these columns is taken over as expected, which leaves the wording
            // free. Only firstLine is compared, so a free-text block must be one line high.
            for (const Block& b : freeText) {
                if (line != b.firstLine) continue;
                for (int c = b.firstColumn; c <= b.lastColumn; ++c)
                    want[static_cast<std::size_t>(c - 1)] = static_cast<char>(cell(page, row, c));
            }
        }
        EXPECT_EQ(rowBytes(page, row), want) << "row " << row;
    }

    // The right copy of every art block equals the left one, and the blocks are not empty.
    for (std::size_t k = 0; k + 1 < layout.art.size(); k += 2) {
        // Blocks are taken two at a time, so the layout must list a left copy and its right copy
        // next to each other.
        const Block& left = layout.art[k];
        const Block& right = layout.art[k + 1];
        bool inked = false;
        for (int line = left.firstLine; line <= left.lastLine; ++line) {
            // The column is an offset from each block's own left edge, because the copies stand
            // apart: offset 0 is column 5 in one and 44 in the other for the second layout's first
            // pair. The two must be equally wide.
            for (int c = 0; c <= left.lastColumn - left.firstColumn; ++c) {
                const int row = layout.origin + line;
                EXPECT_EQ(cell(page, row, left.firstColumn + c), cell(page, row, right.firstColumn + c));
                // Two blank blocks would also be equal, so at least one printed cell is asked for.
                inked = inked || cell(page, row, left.firstColumn + c) != ' ';
            }
        }
        EXPECT_TRUE(inked);
    }
}

// With no free text passed, every printed cell of this layout has to come from an item or an art
// block.
TEST(TitleTest, Dk1LayoutStandsAtItsColumns) { checkLayout(kDk1, {}); }

TEST(TitleTest, OtherLayoutStandsAtItsColumns) {
    checkLayout(kOther, kCredits);
    // The credit rows carry text within their columns.
    testing_support::Fixture f;
    // The first headset kind is run here, so the credit rows are shown to be in place for it as
    // well as for the kind checked above.
    f.g().headsetKind = screens::HeadsetKind::forteVfx1;
    f.host.maxReads = 100;
    for (int i = 1; i < 22; ++i) f.host.pending.push_back(Key::ch('x'));
    f.host.pending.push_back(Key::ch(' '));
    testing_support::run(f.g().rt, screens::showTitle(f.g().rt, f.g().headsetKind));
    for (const Block& b : kCredits) {
        int letters = 0;
        for (int c = b.firstColumn; c <= b.lastColumn; ++c) letters += cell(f.g().rt.screen.pages[0], b.firstLine + 1, c) != ' ';
        EXPECT_GT(letters, 10) << "line " << b.firstLine;
    }
}

// Each pass picks its colour from one draw: floor(r * 7) + 9.
TEST(TitleTest, EachPassHasItsColour) {
    testing_support::Fixture f;
    // A seed whose first two draws give the two passes different colours.
    std::uint32_t seed = 1;
    // For a draw from 0 up to but not including 1 this gives colours 9 to 15; a draw of 0.5 gives
    // floor(3.5) + 9 = 12.
    auto colourOf = [](float r) { return static_cast<int>(std::floor(r * 7.0f)) + 9; };
    while (colourOf(testing_support::drawsFrom(seed, 2)[0]) == colourOf(testing_support::drawsFrom(seed, 2)[1])) ++seed;
    const std::vector<float> draws = testing_support::drawsFrom(seed, 2);
    // The seed must be set before the title starts, so that the title's first two draws are the
    // two computed in draws.
    platform::seedRandom(f.g().rt.random, seed);
    f.g().headsetKind = screens::HeadsetKind::other;
    f.host.maxReads = 100;
    for (int i = 0; i < 22; ++i) f.host.pending.push_back(Key::ch('a'));
    f.host.pending.push_back(Key::ch(' '));
    testing_support::run(f.g().rt, screens::showTitle(f.g().rt, f.g().headsetKind));
    const platform::Page& page = f.g().rt.screen.pages[0];
    EXPECT_EQ(platform::cellColour(page, 2, 5), colourOf(draws[1]));   // line 1, drawn again in pass 2
    EXPECT_EQ(platform::cellColour(page, 3, 5), colourOf(draws[0]));   // line 2, pass 1 only
    EXPECT_EQ(platform::cellColour(page, 23, 6), colourOf(draws[0]));  // line 22
    EXPECT_EQ(f.host.reads, 23);
}

// A space ends the title after the line in progress; typed ahead, after the first line.
TEST(TitleTest, SpaceEndsAfterTheLineInProgress) {
    // With 0 the Space is already in the game's key buffer when the title starts; with 3 it comes
    // from the host after three other keys.
    for (int before : {0, 3}) {
        SCOPED_TRACE(before);
        testing_support::Fixture f;
        f.g().headsetKind = screens::HeadsetKind::oculusDk1;
        f.host.maxReads = 100;
        for (int i = 0; i < before; ++i) f.host.pending.push_back(Key::ch('z'));
        if (before == 0) {
            platform::pushKey(f.g().rt.keys, Key::ch(' '));  // typed before the title began
        } else {
            f.host.pending.push_back(Key::ch(' '));
        }
        testing_support::run(f.g().rt, screens::showTitle(f.g().rt, f.g().headsetKind));
        const platform::Page& page = f.g().rt.screen.pages[0];
        // The origin of this layout is 4, so with no keys before the Space the last row drawn is
        // 5, and with three it is 8.
        const int last = 4 + before + 1;  // row of the line in progress
        EXPECT_NE(platform::rowText(page, last), padded("")) << "line in progress drawn";
        EXPECT_EQ(platform::rowText(page, last + 1), padded("")) << "nothing after it";
        // The title reads once even when the Space was typed ahead, so the count is 1 and not 0 in
        // that case.
        EXPECT_EQ(f.host.reads, before + 1);
        // The Space must be taken out of the buffer, or the next code to read a key would receive
        // it.
        EXPECT_EQ(f.g().rt.keys.count, 0u);
    }
}

}  // namespace
