// The window settings' registry type and what is derived from an entry: a setting the player
// sees, hears or changes while playing is one WindowSetting (window_options.hpp lists them),
// from which the command line, the settings file, --help, the page's list, the options menu's
// rows and the host core's apply and report are all made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

namespace platform {

struct WindowOptions;

enum class WindowSettingKind : std::uint8_t {
    flag,     // on or off: "true" or "false" in the file
    choice,   // one of the choices, stored as its index
    integer,  // whole numbers from min to max
};

struct WindowSetting {
    std::string_view key{};     // the settings file's: "volume"
    int menuPlace = 0;          // the options menu's rows go by it, from 1
    std::string_view option{};  // the command line's: "--volume"; empty: the file alone sets it
    WindowSettingKind kind = WindowSettingKind::flag;
    std::string_view label{};      // the options menu's row (at most 24 characters)
    std::string_view pageLabel{};  // the page's Settings; empty: the label
    std::string_view help{};       // one line for --help and the page
    std::string_view note{};       // after the help in brackets; empty: the default value
    std::string_view valueName{};  // the option's value in --help; empty: made from the kind
    std::string_view expected{};   // what a bad value is told; empty: made from the kind
    std::string_view flagValue{};  // the value the option alone stands for; empty: "true"
    std::span<const std::string_view> choices{};  // kind choice: the values, in index order
    // Kind choice, instead of choices: the values, from a table of their own (the view modes').
    std::span<const std::string_view> (*choicesOf)() = nullptr;
    int min = 0, max = 0, step = 1;  // kind integer: the range, and the menu's and page's step
    // Kind integer: the values the menu steps through instead of the range; one below min
    // is the port's own pace, offered only where the port has one.
    std::span<const int> stops{};
    // The menu's words for an integer value (at most `size` bytes; returns the length);
    // null: the number.
    std::size_t (*words)(int value, char* out, std::size_t size) = nullptr;
    bool page = false;      // a page's address may give it
    bool onPage = false;    // the page's Settings shows it
    bool portOwned = false; // the port holds and reports it (full screen): never copied
    int (*get)(const WindowOptions&) = nullptr;
    void (*set)(WindowOptions&, int) = nullptr;
};

// The accessors of a WindowOptions member, as the registry's entries take them.
template <auto Member>
int readSetting(const WindowOptions& o) {
    return static_cast<int>(o.*Member);
}
template <auto Member>
void writeSetting(WindowOptions& o, int value) {
    using Field = std::remove_cvref_t<decltype(o.*Member)>;
    if constexpr (std::is_same_v<Field, bool>) {
        o.*Member = value != 0;
    } else {
        o.*Member = static_cast<Field>(value);
    }
}

// A choice setting's values, in index order.
inline std::span<const std::string_view> choicesOf(const WindowSetting& s) {
    return s.choicesOf != nullptr ? s.choicesOf() : s.choices;
}

// Every window setting, in --help's order.
std::span<const WindowSetting> windowSettings();
// The entry of a settings-file key; null when there is none.
const WindowSetting* findWindowSetting(std::string_view key);
// Its place in windowSettings() (the page's events name a setting by it).
std::size_t windowSettingIndex(const WindowSetting& s);

// The value as the menu shows it (at most `size` bytes, returns the length): "on"/"off",
// the choice, or the number or its words.
std::size_t windowSettingText(const WindowSetting& s, const WindowOptions& o, char* out, std::size_t size);
// The menu's step: -1 back, +1 on. A flag turns over, a choice cycles, an integer moves by
// its step within its range (on past the top starts again from the bottom) or to the next
// stop; portPace: the port has a pace of its own to offer among the stops.
void stepWindowSetting(const WindowSetting& s, WindowOptions& o, int step, bool portPace);
// Every setting but the port's own copied from one set of options to another.
void copyWindowSettings(const WindowOptions& from, WindowOptions& to);

}  // namespace platform
