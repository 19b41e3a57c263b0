// Key scripts for the headless host: timed keys, screenshots, text dumps, pause and quit.
// One event a line: `T KEY`, `T shot FILE` (the visible page), `T frame FILE` (the picture
// shown in the view mode), `T text FILE`, `T pause`, `T help`, `T options`, `T quit`; T is
// seconds of the script's time since the program started, non-decreasing. `pause` pauses
// the game or resumes it: the script's time goes on while the game's clock stands still.
// `help` and `options` open the help page or the options menu (the game paused under
// them) or close them, as F1 and F2 do in the window; the key f1 stays a key the game
// reads. Blank lines and lines whose first non-blank character is '#' are ignored.
// Callers: the session (before anything runs), the headless host, the fuzz target. A script
// kept whole allocates as it is parsed; a ScriptStream reads one as it is used. Messages show
// the script's bytes escaped.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/files.hpp"
#include "machine/key.hpp"

namespace platform {

enum class ScriptAction : std::uint8_t { key, shot, text, pause, quit, frame, help, options };

// 24 bytes an event, so a long script takes about twice its size in memory.
struct ScriptEvent {
    double time = 0.0;  // seconds since the program started
    int line = 0;            // line of the script, from 1
    ScriptAction action = ScriptAction::key;
    Key key;                 // action key
    std::uint32_t file = 0;  // action shot, frame or text: the index of its name in the script's files
};

struct KeyScript {
    std::deque<ScriptEvent> events;   // in time order
    std::vector<std::string> files;   // the names of shot, frame and text events
    std::string error;                // "FILE:LINE: reason"; empty when the script is good
    bool ok() const { return error.empty(); }
};

// Parses script text; fileName only labels the errors. Never throws on bad input.
KeyScript parseKeyScript(std::string_view text, std::string_view fileName);
// Reads the file line by line and parses it (a plain file of at most 16 MiB); a file that
// cannot be read gives "FILE:0: reason".
KeyScript loadKeyScript(const std::string& path);

// A script read as it is used: the whole file is checked when opened (so a bad script is
// refused before anything runs), then read again an event at a time through the reader's
// fixed buffer, so memory does not grow with the script and reading allocates nothing.
class ScriptStream {
public:
    // The file (a plain file of at most 16 MiB). Fails with "FILE:LINE: reason".
    Status open(const std::string& path);
    // A script in memory, fileName labelling the errors.
    Status openText(std::string_view text, std::string_view fileName);
    // The next event; the name of its file (shot, frame, text) in file(). False at the end.
    bool next(ScriptEvent& event);
    const std::string& file() const { return file_; }

private:
    Status check(const std::string& shown);

    LineReader reader_;
    std::string text_;  // openText's copy
    std::string file_;
    int line_ = 0;
    double lastTime_ = 0.0;
    bool ended_ = false;
};

// Key names shared by scripts and the hosts: space esc enter backspace tab left right
// up down home end pgup pgdn ins del f1..f10 (any case), or one printable ASCII
// character standing for itself (case kept: "a" and "A" differ).
std::optional<Key> keyFromName(std::string_view name);
// The script name of a key ("esc", "f3", "a"); empty when the key has none.
std::string keyName(Key key);
// The names above, in that order (single characters left out).
std::vector<std::string_view> keyNames();

}  // namespace platform
