// The help's rows: every key of the game, the host and the pad, by where it acts. One table
// for the help page the host core draws and the page's Help dialog (tools/helptable.cpp
// writes it as JS). Each row fits the help page's 40 columns: where, keys, does.
#pragma once

#include <span>
#include <string_view>

namespace platform {

struct HelpRow {
    std::string_view where;  // empty: as the row above
    std::string_view keys;
    std::string_view does;
};

// Column widths on the help page; a row's texts never run past theirs (checked at build time).
constexpr int kHelpWhereWidth = 9;
constexpr int kHelpKeysWidth = 13;
constexpr int kHelpDoesWidth = 16;

std::span<const HelpRow> helpRows();

}  // namespace platform
