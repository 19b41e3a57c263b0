// zarn3d_manpage SECTIONS VERSION DATE OUT: writes the man page (roff) from the settings table
// (OPTIONS and the settings file's keys), the help table (KEYS), the bindable actions and the
// exit statuses, with the hand-written sections of SECTIONS (description, files, examples),
// so the page never drifts from the program.
#include <cstdio>
#include <map>
#include <string>
#include <string_view>

#include "app/session.hpp"
#include "app/settings_table.hpp"
#include "files/files.hpp"
#include "shell/bindings.hpp"
#include "shell/help_table.hpp"

namespace {

// Text for roff: backslashes and hyphens escaped, a leading dot or quote kept literal.
std::string roff(std::string_view text) {
    std::string s;
    for (const char c : text) {
        if (c == '\\') s += "\\e";
        else if (c == '-') s += "\\-";
        else s += c;
    }
    if (!s.empty() && (s.front() == '.' || s.front() == '\'')) s.insert(0, "\\&");
    return s;
}

std::string bold(std::string_view text) { return "\\fB" + roff(text) + "\\fR"; }

std::string optionsSection() {
    const app::Options defaults;
    std::string s = ".SH OPTIONS\n";
    for (const app::Setting& e : app::settingsTable()) {
        if (e.option.empty() || e.hidden) continue;
        s += ".TP\n" + bold(e.option);
        if (!e.valueName.empty()) s += " \\fI" + roff(e.valueName) + "\\fR";
        s += '\n' + roff(e.help);
        if (!e.note.empty()) s += " (" + roff(e.note) + ")";
        else if (e.kind != app::SettingKind::flag && e.get) s += " (default " + roff(e.get(e, defaults)) + ")";
        s += '\n';
    }
    return s;
}

std::string keysSection() {
    std::string s = ".SH KEYS\n";
    for (const platform::HelpRow& row : platform::helpRows()) {
        if (!row.where.empty()) s += ".SS " + roff(row.where) + "\n";
        s += ".TP\n" + bold(row.keys) + '\n' + (row.does.empty() ? std::string("\\&") : roff(row.does)) + '\n';
    }
    s += ".PP\nThe game's keys that a binding (\\fBkeys.\\fR\\fIACTION\\fR in the settings file, or the "
         "options menu) can change, each with its own key:\n";
    for (const platform::ActionInfo& a : platform::kActions) {
        s += ".TP\n" + bold(a.name) + '\n' + roff(a.label) + " (" + roff(platform::keyLabel(a.defaultKey)) + ")\n";
    }
    return s;
}

// The settings file's entry of FILES: every key with its values.
std::string settingsFileEntry() {
    const app::Options defaults;
    std::string s = ".TP\n.I ~/.config/zarn3d/zarn3d.conf\n"
                    "The settings: one \\fIkey\\fR = \\fIvalue\\fR a line; \\fB#\\fR starts a comment, and the "
                    "command line overrides the file. What the options menu and the window's own keys change "
                    "(view mode, full screen, sound, volume, the window's size, the bindings ...) is written "
                    "into the file at once, as it changes, and once more when the program ends; only those "
                    "keys are changed, every other line stays as written, and the file is replaced whole or "
                    "not at all. In \\fI$XDG_CONFIG_HOME/zarn3d/\\fR when that is set; \\fB\\-\\-config\\fR "
                    "names another file. The keys:\n.RS\n";
    for (const app::Setting& e : app::settingsTable()) {
        if (e.key.empty()) continue;
        std::string value = e.kind == app::SettingKind::flag ? "true|false" : e.valueName;
        if (e.kind == app::SettingKind::choice) {
            value.clear();
            for (const std::string& c : e.choices) value += (value.empty() ? "" : "|") + c;
        }
        // A key that is an option's opposite (true where the option is not given) says what it is.
        s += ".TP\n" + bold(e.key) + " = \\fI" + roff(value) + "\\fR\n";
        if (e.flagValue == "false") s += roff(e.label) + " (false: as " + bold(e.option) + ")";
        else s += roff(e.help) + (e.option.empty() ? std::string() : " (as " + bold(e.option) + ")");
        if (e.get && e.kind != app::SettingKind::keys) {
            const std::string d = e.get(e, defaults);
            if (!d.empty()) s += "; default " + roff(d);
        }
        s += '\n';
    }
    return s + ".RE\n";
}

std::string exitSection() {
    struct Status {
        int code;
        std::string_view text;
    };
    constexpr Status kStatuses[] = {
        {app::status::ok, "the program ended by itself, or a key script's quit"},
        {app::status::startFailed,
         "no display, a start-up failure, or a file it had to write (a demo, the WAV file, a key script's "
         "shot or text file) not written whole"},
        {app::status::badInput, "a bad command-line option, key script or demo"},
        {app::status::timeLimit, "a headless run reached \\-\\-max\\-time"},
        {app::status::replayDiffers, "a replay did not match its demo"},
    };
    std::string s = ".SH \"EXIT STATUS\"\n";
    for (const Status& st : kStatuses) s += ".TP\n.B " + std::to_string(st.code) + '\n' + std::string(st.text) + '\n';
    return s;
}

// The hand-written sections: "[NAME]" lines, each followed by its roff text.
std::map<std::string, std::string> readSections(const std::string& text) {
    std::map<std::string, std::string> sections;
    std::string* current = nullptr;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + at, end - at);
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            current = &sections[std::string(line.substr(1, line.size() - 2))];
        } else if (current != nullptr) {
            current->append(line).push_back('\n');
        }
        at = end + 1;
    }
    return sections;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: zarn3d_manpage SECTIONS VERSION DATE OUT\n");
        return 2;
    }
    constexpr std::uintmax_t kMaxSectionsBytes = 1 << 20;
    const platform::Result<platform::TextFile> in = platform::readTextFile(argv[1], kMaxSectionsBytes);
    if (!in.ok() || in.value().state != platform::TextRead::read) {
        std::fprintf(stderr, "zarn3d_manpage: %s: cannot read it\n", argv[1]);
        return 1;
    }
    std::map<std::string, std::string> own = readSections(in.value().text);
    std::string page = ".\\\" Written at build time from the program's tables; do not edit.\n";
    page += ".TH ZARN3D 6 \"" + std::string(argv[3]) + "\" \"zarn3d " + argv[2] + "\" \"Games\"\n";
    page += ".SH NAME\nzarn3d \\- " + own["NAME"];
    page += ".SH SYNOPSIS\n.B zarn3d\n.RI [ options ]\n";
    page += ".SH DESCRIPTION\n" + own["DESCRIPTION"];
    page += optionsSection();
    page += keysSection();
    page += ".SH FILES\n" + settingsFileEntry() + own["FILES"];
    page += exitSection();
    page += ".SH EXAMPLES\n" + own["EXAMPLES"];
    if (const platform::Status written = platform::replaceFile(argv[4], page); !written.ok()) {
        std::fprintf(stderr, "zarn3d_manpage: %s: %s\n", argv[4], written.reason().c_str());
        return 1;
    }
    return 0;
}
