// The settings table: one descriptor per setting, from which the command line, the settings
// file, the usage text, the values' checks, the write-back of what the host changed and the
// page's list of settings are all made. The window's settings come from their registry
// (shell/window_options.hpp), which also makes the options menu's rows and the host
// core's apply and report; the run's own (headless, demos, files) are written here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.hpp"
#include "shell/bindings.hpp"
#include "machine/result.hpp"

namespace app {

enum class SettingKind : std::uint8_t {
    flag,     // true or false; as an option it takes no value
    choice,   // one of the choices
    integer,  // whole numbers from min to max
    real,     // seconds
    size,     // width x height
    file,     // a file name
    keys,     // a key binding: key names separated by commas
    text,     // a line of text (an address, a name)
};

struct Setting {
    std::string option{};      // "--volume"; empty: the settings file alone sets it
    std::string key{};         // "volume"; empty: the command line alone sets it
    SettingKind kind = SettingKind::flag;
    std::string valueName{};   // the option's value in the usage ("0..100"); empty: no value
    std::string flagValue{};   // the value an option without one stands for ("true", "false")
    std::string label{};       // the page's settings and the options menu: "Volume"
    std::string help{};        // one line for the usage and the page
    std::string note{};        // shown after the help in brackets; empty: the default value is
    std::string expected{};    // what a bad value is told it should be
    std::vector<std::string> choices{};  // kind choice: the values, in the order of their enum
    int min = 0, max = 0;    // kind integer
    bool headlessOnly = false;
    bool page = false;            // a page's address may give it (see givenInPage)
    bool hidden = false;          // left out of the usage (the short aliases)
    bool hostChanges = false;     // a host key changes it: written back when changed
    platform::Action action{};    // kind keys
    const platform::WindowSetting* window = nullptr;  // a window setting's registry entry
    // Stores the value (an option without a value: flagValue), or fails with the reason it is bad.
    platform::Status (*set)(const Setting&, Options&, std::string_view value) = nullptr;
    // The value as the settings file writes it; "" for none. Null: nothing to show.
    std::string (*get)(const Setting&, const Options&) = nullptr;
};

// Every setting, in the usage's order.
const std::vector<Setting>& settingsTable();
// The entry of a command-line option or a settings-file key; null when there is none.
const Setting* findOption(std::string_view name);
const Setting* findSettingKey(std::string_view key);



// Whether a page's address (?args=) may give the option: one marked for the page that
// names no file and is not for headless runs. A link must not be able to write, read or
// replace the page's files.
bool givenInPage(const Setting& s);

// "true" or "false" in any case; also yes/no, on/off and 1/0.
std::optional<bool> settingFlag(std::string_view value);

// The settings the file can hold, for the page: a script defining zarn3dSettingsTable, a
// list of {key, label, kind, choices, default, help} (integers also min and max; a window
// setting also its index, by which the page's events name it, and an integer its step);
// and zarn3dViewModes, the view modes' table: {name, words, help, about, halves}.
std::string settingsTableScript();

}  // namespace app
