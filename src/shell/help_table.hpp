// The help's rows: every key of the game, the host and the pad, by where it acts. One table
// for the help page the host core draws and the page's Help dialog (tools/helptable.cpp
// writes it as JS, with the actions each row names). Each row fits the help page's 40
// columns: where, keys, does.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "shell/bindings.hpp"

namespace platform {

// The most actions one row tells the keys of.
constexpr std::size_t kHelpRowActions = 4;

struct HelpRow {
    std::string_view where;  // empty: as the row above
    std::string_view keys;   // as the default bindings have them
    std::string_view does;
    // The bindable actions whose keys `keys` names, in its order; none for a row of fixed keys.
    std::array<Action, kHelpRowActions> actions{};
    std::size_t actionCount = 0;
};

// Column widths on the help page; a row's texts never run past theirs (checked at build
// time). With a blank column at each side the rows stay inside one eye's half.
constexpr int kHelpWhereWidth = 9;
constexpr int kHelpKeysWidth = 13;
constexpr int kHelpDoesWidth = 14;

std::span<const HelpRow> helpRows();

}  // namespace platform
