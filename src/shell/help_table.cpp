// The help's rows.
#include "shell/help_table.hpp"

namespace platform {

namespace {

// The host's keys here are those of kActionKeys (host_keys.hpp) and the help and options keys.
constexpr HelpRow kRows[] = {
    {"Menu", "1 2 3", "choose headset"},
    {"", "Space / Esc", "go on / quit"},
    {"Title", "Space", "begin"},
    {"Play", "arrows", "move", {Action::left, Action::right, Action::up, Action::down}, 4},
    {"", "A / Z", "move in / out", {Action::in, Action::out}, 2},
    {"", "Space", "fire", {Action::fire}, 1},
    {"", "Esc", "end the game", {Action::escape}, 1},
    {"Tuning", ". ,", "zoom in / out", {Action::zoomIn, Action::zoomOut}, 2},
    {"", "[ ]", "eye spacing", {Action::spacingDown, Action::spacingUp}, 2},
    {"", "( )", "stereo balance", {Action::balanceIn, Action::balanceOut}, 2},
    {"", "7 0  9 8", "move picture", {Action::pictureLeft, Action::pictureRight, Action::pictureUp, Action::pictureDown}, 4},
    {"Displays", "` !", "debug / rate"},
    {"Died", "Space / Esc", "go on / end"},
    {"Game over", "Space / Q Esc", "again / quit"},
    {"Initials", "any 4 keys", ""},
    {"Host", "F1 / F2", "help / options"},
    {"", "Pause Ctrl+P", "pause / resume"},
    {"", "Ctrl+M", "sound on/off"},
    {"", "Ctrl+V", "next view mode"},
    {"", "F11 Alt+Enter", "full screen"},
    {"", "F12", "screenshot"},
    {"Pad", "d-pad, stick", "move"},
    {"", "RB / LB", "move in / out"},
    {"", "A Start Back", "fire Esc pause"},
};

// The static_assert below evaluates this while compiling, so it costs nothing at run time. Sizes
// count bytes, and a text exactly as wide as its column passes: "Space / Q Esc" has 13 characters
// for the 13 of the keys column, and "choose headset" fills all 14 of the last.
constexpr bool fits() {
    for (const HelpRow& r : kRows) {
        if (r.where.size() > kHelpWhereWidth || r.keys.size() > kHelpKeysWidth || r.does.size() > kHelpDoesWidth)
            return false;
    }
    return true;
}
static_assert(fits(), "a help row is wider than its column");

}  // namespace

// The span views the static table, so it stays valid for the whole run and the caller frees
// nothing. The order of the rows matters to a reader: a row with an empty where belongs to the
// nearest named row above it.
std::span<const HelpRow> helpRows() { return kRows; }

}  // namespace platform
