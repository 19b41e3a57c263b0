// The five-entry high-score table: its file, the qualifying test, the initials entry,
// the insertion and the table screen.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "files/files.hpp"
#include "machine/graphics.hpp"
#include "machine/keys.hpp"
#include "machine/random.hpp"
#include "machine/runtime.hpp"
#include "files/user_dirs.hpp"
#include "machine/text.hpp"
#include "screens/screens.hpp"

namespace screens {
namespace {

void useDefaults(HighScoreTable& table) {
    for (int i = 0; i < kScoreEntries; ++i) table.highScores[i] = kDefaultHighScores[i];
}

// The classic decimal value of a text: blanks ignored wherever they stand (" 1 2" is 12,
// "- 5" is -5), an optional sign, digits, an optional fraction and exponent (E or D); a
// text without a leading number gives 0. Worked in double so every 32-bit entry
// survives exactly.
double classicValue(std::string_view raw) {
    std::string compact;
    for (char c : raw) {
        if (c != ' ' && c != '\t') compact += c;
    }
    const std::string_view text = compact;
    std::size_t i = 0;
    std::string number;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
    bool digits = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') { number += text[i++]; digits = true; }
    if (i < text.size() && text[i] == '.') {
        number += text[i++];
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') { number += text[i++]; digits = true; }
    }
    if (!digits) return 0.0;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        std::string exponent = "e";
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
        bool expDigits = false;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9') { exponent += text[j++]; expDigits = true; }
        if (expDigits) number += exponent;
    }
    return std::strtod(number.c_str(), nullptr);
}

// Nearest 32-bit integer, ties to even; values beyond the range are clamped to it.
std::int32_t toEntry(double value) {
    const double rounded = std::nearbyint(value);
    if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(rounded);
}


void printScoreRow(platform::Runtime& rt, float score, int column) {
    platform::locate(rt, 13, column);
    platform::print(rt, "score of", false);
    platform::printNumber(rt, score, false);
    platform::print(rt, "!");
}

// QUIRK: every entry carries the same fixed label, whatever initials were typed.
constexpr std::string_view kLabels[kScoreEntries] = {"ASS -", "ASS -", "ASS -", "ASS -", "BUT -"};
constexpr int kEntryColours[kScoreEntries] = {15, 11, 10, 2, 8};

void drawTableCopy(platform::Runtime& rt, const HighScoreTable& table, int column) {
    platform::setTextColour(rt, 15);
    platform::locate(rt, 11, column);
    platform::print(rt, "HIGH SCORES");
    for (int i = 0; i < kScoreEntries; ++i) {
        platform::setTextColour(rt, kEntryColours[i]);
        platform::locate(rt, 13 + i, column);
        platform::print(rt, kLabels[i], false);
        platform::printLong(rt, table.highScores[i]);
    }
}

}  // namespace

bool parseHighScoreText(std::string_view text, std::int32_t (&out)[kScoreEntries]) {
    std::string_view lines[kScoreEntries];
    int count = 0;
    std::size_t pos = 0;
    // Lines as the file service reads them: up to LF, cut to its longest line, then a CR
    // just before the LF dropped.
    while (count < kScoreEntries && pos < text.size()) {
        const std::size_t eol = std::min(text.find('\n', pos), text.size());
        std::string_view line = text.substr(pos, std::min(eol - pos, platform::kMaxLineLength));
        if (eol < text.size() && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        pos = eol + 1;
        lines[count++] = line;
    }
    if (count != kScoreEntries) return false;
    for (std::string_view line : lines) {
        if (line.empty()) return false;
    }
    for (int i = 0; i < kScoreEntries; ++i) out[i] = toEntry(classicValue(lines[i]));
    return true;
}

// Once at start-up. A missing file, fewer than five lines or an empty line among the first
// five give the defaults, silently; a file that is refused (a link not to be followed, not a
// plain file, unreadable) gives them with one line on standard error. Lines after the fifth
// are ignored.
void loadHighScores(platform::Runtime& rt, HighScoreTable& table) {
    adoptCurrentFolderTable(table);
    rt.errorFlag = 0;
    const bool opened = platform::openForInput(rt, table.path);
    if (!opened || rt.errorFlag != 0) {
        if (rt.errorFlag != platform::err::fileNotFound && !rt.files.why.empty())
            std::fprintf(stderr, "zarn3d: %s: the high scores there are not used: %s\n",
                         platform::shownBytes(table.path).c_str(), rt.files.why.c_str());
        rt.errorFlag = 0;
        useDefaults(table);
        return;
    }
    // Each line read goes back with CR LF, which the parser drops again, so it sees
    // every line exactly as read.
    std::string text;
    std::string line;
    int count = 0;
    while (count < kScoreEntries && !platform::atEndOfFile(rt)) {
        if (!platform::readLine(rt, line)) break;
        text += line;
        text += "\r\n";
        ++count;
    }
    platform::closeFile(rt);
    rt.errorFlag = 0;
    if (!parseHighScoreText(text, table.highScores)) useDefaults(table);
}

// True when the score beats the fifth entry; an equal score does not qualify.
bool scoreQualifies(const HighScoreTable& table, float score) {
    return static_cast<double>(score) > static_cast<double>(table.highScores[4]);
}

// Prints the table for both eyes on the active page, over whatever it shows: all left
// copies first, then the right copies. Leaves the text colour at 8.
void drawHighScoreTable(platform::Runtime& rt, const HighScoreTable& table, const camera::Stereo& stereo) {
    drawTableCopy(rt, table, camera::leftColumn(stereo, -4));
    drawTableCopy(rt, table, camera::rightColumn(stereo, -4));
}

// Writes the five entries, one per line ended by CR LF, each with a leading space when
// not negative. The file is replaced only once the new one is complete, so a failed
// save leaves the old file whole; the table stays in memory either way. Without the
// save flag (a replay) nothing is written. Returns false, after one line on standard
// error, when the table could not be written.
bool saveHighScores(platform::Runtime& rt, const HighScoreTable& table) {
    if (!table.save) return true;
    rt.errorFlag = 0;
    if (!table.folder.empty()) {
        if (const platform::Status made = platform::makePrivateFolders(table.folder); !made.ok()) {
            std::fprintf(stderr, "zarn3d: cannot save the high scores: %s\n", made.reason().c_str());
            return false;
        }
    }
    bool ok = platform::openForOutput(rt, table.path) && rt.errorFlag == 0;
    if (ok) {
        char text[16];
        for (std::int32_t entry : table.highScores) {
            const std::size_t length = platform::formatLongBare(entry, text);
            platform::writeLine(rt, std::string_view(text, length));
        }
        ok = platform::closeFile(rt) && rt.errorFlag == 0;
    }
    rt.errorFlag = 0;
    if (!ok) {
        const std::string& reason = rt.files.why;
        std::fprintf(stderr, "zarn3d: cannot save the high scores to %s%s%s\n", platform::shownBytes(table.path).c_str(),
                     reason.empty() ? "" : ": ", reason.c_str());
    }
    return ok;
}

// After a game whose score qualifies: the initials entry, the insertion, the save, the
// final table and the wait. Returns the key that ended the wait.
platform::Task<platform::Key> runNewHighScore(platform::Runtime& rt, HighScoreTable& table, const camera::Stereo& stereo, float score) {
    platform::setScreen(rt, platform::ScreenMode::ega, 1, 1);
    platform::clearScreen(rt);
    platform::setTextColour(rt, 15);
    camera::printStereo(rt, stereo, 12, -5, "You got a high");
    printScoreRow(rt, score, camera::leftColumn(stereo, -6));
    printScoreRow(rt, score, camera::rightColumn(stereo, -6));
    camera::printStereo(rt, stereo, 15, -8, "Enter your initials!");
    camera::printStereo(rt, stereo, 16, -2, ">");

    // QUIRK: any four keys, Escape and space included, complete the initials; they are
    // not kept, and "ASS" stays on the screen from the third key on.
    static constexpr std::string_view kInitials[4] = {"", "A", "AS", "ASS"};
    float initialsCount = 0.0f;
    while (initialsCount != 4.0f) {
        const float scaled = platform::rnd(rt) * 15.0f;
        platform::setTextColour(rt, static_cast<int>(std::floor(scaled)) + 1);
        camera::printStereo(rt, stereo, 10, -6, "CONGRATULATIONS!");
        const int shown = static_cast<int>(initialsCount);
        if (shown > 0) camera::printStereo(rt, stereo, 16, 0, kInitials[shown]);
        const platform::Key initialsKey = co_await platform::readKey(rt, platform::KeyWait::idle);
        if (!initialsKey.empty()) initialsCount += 1.0f;
    }

    const float whole = std::floor(score);
    const std::int32_t v = toEntry(static_cast<double>(whole));
    std::int32_t* entries = table.highScores;
    for (int i = 0; i < kScoreEntries; ++i) {
        if (static_cast<double>(entries[i]) < static_cast<double>(score)) {
            for (int j = kScoreEntries - 1; j > i; --j) entries[j] = entries[j - 1];
            entries[i] = v;
            break;
        }
    }
    saveHighScores(rt, table);

    platform::clearScreen(rt);
    platform::setTextColour(rt, 15);
    drawHighScoreTable(rt, table, stereo);
    platform::setTextColour(rt, 2);
    camera::printStereo(rt, stereo, 19, -7, "(press ESC to quit)");
    co_return co_await waitAlternatingPages(rt, 1, true);
}

}  // namespace screens
