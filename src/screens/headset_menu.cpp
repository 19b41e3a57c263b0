// The headset menu: the first screen of a run, on the text screen the program opens with.
#include <cstddef>
#include <iterator>
#include <string_view>

#include "machine/graphics.hpp"
#include "machine/keys.hpp"
#include "machine/runtime.hpp"
#include "machine/text.hpp"
#include "screens/screens.hpp"

namespace screens {
namespace {

// Both displays print this at row 3 and the three options straight after it, on rows 4 to 6, so
// the options keep their places when a choice redraws the screen.
constexpr std::string_view kHeading = "   Select your VR headset";
constexpr std::string_view kFirstOptions[] = {
    "    1. Forte VFX-1",
    "    2. Oculus DK1 or compatible",
    "    3. Other (use this option if you don't have a headset)",
};
// Same order as kFirstOptions, since drawChoice picks a line by choice - 1. Only the third line
// differs: its hint is dropped here because kNote3 repeats it.
constexpr std::string_view kChosenOptions[] = {
    "    1. Forte VFX-1",
    "    2. Oculus DK1 or compatible",
    "    3. Other",
};

// The set-up notes, one line per row from row 8.
// QUIRK: the notes are kept word for word, odd spellings included ("spash", "ONLY").
constexpr std::string_view kNote1[] = {
    "   Make sure you run SETMODE.COM before running this game if using a VFX-1.",
    "",
    "   NOTE: things you REALLY don't want to do include running SETMODE.COM if you",
    "   don't actually have a VFX-1! Make sure the ISA VIP card is installed, the",
    "   headset is connected, and the DOS driver (vfx1.com) is loaded before using",
    "   SETMODE.",
    "",
    "   Press space to continue or ESC to quit.",
};
constexpr std::string_view kNote2[] = {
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
constexpr std::string_view kNote3[] = {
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

// A view of one note's lines. The count travels with the pointer because the notes differ in
// length; the arrays are constants, so nothing is owned or freed.
struct Note {
    const std::string_view* lines;
    std::size_t count;
};
// Indexed by choice - 1, so the order must follow the menu: choice 2 takes kNotes[1], the 13 lines
// of kNote2, which fill rows 8 to 20.
constexpr Note kNotes[] = {
    {kNote1, std::size(kNote1)},
    {kNote2, std::size(kNote2)},
    {kNote3, std::size(kNote3)},
};

void drawFirstDisplay(platform::Runtime& rt) {
    platform::clearScreen(rt);
    platform::locate(rt, 3, 1);
    platform::setTextColour(rt, 7);
    platform::print(rt, kHeading);
    for (std::string_view line : kFirstOptions) platform::print(rt, line);
}

// choice 1..3: the options with the chosen one in colour 15, then its note.
void drawChoice(platform::Runtime& rt, int choice) {
    // The user may change the choice any number of times, and the notes differ in length: going
    // from option 2 to option 1 without clearing would leave the old rows 16 to 20 under the new
    // 8-line note.
    platform::clearScreen(rt);
    platform::locate(rt, 3, 1);
    platform::setTextColour(rt, 7);
    platform::print(rt, kHeading);
    for (int option = 1; option <= 3; ++option) {
        // The text colour stays set until changed, so it is raised just for the chosen line and
        // put back after it; otherwise the options below would light up too.
        if (option == choice) platform::setTextColour(rt, 15);
        platform::print(rt, kChosenOptions[option - 1]);
        if (option == choice) platform::setTextColour(rt, 7);
    }
    platform::locate(rt, 8, 1);
    platform::setTextColour(rt, 7);
    const Note& note = kNotes[choice - 1];
    for (std::size_t i = 0; i < note.count; ++i) platform::print(rt, note.lines[i]);
}

}  // namespace

// Called once at start-up, before any graphics mode is set. Returns the headset chosen
// (other when none was), or quit when the user pressed Escape. Keys are compared exactly
// as read.
platform::Task<HeadsetKind> selectHeadset(platform::Runtime& rt) {
    HeadsetKind kind = HeadsetKind::none;
    drawFirstDisplay(rt);
    platform::Key key;
    // Each pass handles one key. 1, 2 or 3 replaces the earlier choice and redraws, Space accepts
    // what stands, and an empty or other key changes nothing and reads again.
    do {
        key = co_await platform::readKey(rt, platform::KeyWait::idle);
        if (key.is('1') || key.is('2') || key.is('3')) {
            // The test above admits just '1' to '3', which keeps drawChoice's two table lookups in
            // range: '2' - '0' is 2.
            const int choice = key.bytes[0] - '0';
            // Relies on the HeadsetKind values 1 to 3 standing in menu order; renumbering them
            // would return the wrong headset.
            kind = static_cast<HeadsetKind>(choice);
            drawChoice(rt, choice);
        } else if (key.is(platform::kEscape)) {
            // Overrides a choice already made: 2 followed by Escape returns quit.
            kind = HeadsetKind::quit;
        }
    } while (!key.is(platform::kSpace) && !key.is(platform::kEscape));
    // Reached with none when Space is pressed before any number.
    if (kind == HeadsetKind::none) kind = HeadsetKind::other;
    co_return kind;
}

}  // namespace screens
