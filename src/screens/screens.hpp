// The screens: headset menu, title, game over and the high-score table with its file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "machine/demo.hpp"
#include "machine/key.hpp"
#include "machine/task.hpp"
#include "camera/stereo.hpp"

namespace platform { struct Runtime; }
namespace play { struct PlayState; }
namespace render { struct FrameRate; }

namespace screens {

using camera::HeadsetKind;

// The score file's name, in the user's data folder unless another file is named.
inline constexpr std::string_view kDefaultScoreFile = "ZARN3D.HI";

// The table of a missing or invalid score file.
using platform::kScoreEntries;
inline constexpr std::int32_t kDefaultHighScores[kScoreEntries] = {15000, 9000, 5000, 2000, 1000};

struct HighScoreTable {
    std::int32_t highScores[kScoreEntries] = {kDefaultHighScores[0], kDefaultHighScores[1], kDefaultHighScores[2],
                                  kDefaultHighScores[3], kDefaultHighScores[4]};
    std::string path{kDefaultScoreFile};
    std::string folder;  // created (mode 0700) before saving when missing; "" for none
    bool load = true;  // false: the table was set before start-up (a demo brings its own)
    bool save = true;  // false: changes stay in memory (a replay without --scores)
};

// headset_menu.cpp
platform::Task<HeadsetKind> selectHeadset(platform::Runtime& rt);
// title.cpp
platform::Task<> showTitle(platform::Runtime& rt, HeadsetKind headsetKind);
// game_over.cpp
// Returns the key that ended the wait.
platform::Task<platform::Key> showGameOver(platform::Runtime& rt, const camera::Stereo& stereo, const play::PlayState& s,
                           const HighScoreTable& table, const render::FrameRate& rate);
// high_scores.cpp
// Takes in a table left in the current folder first (adoptCurrentFolderTable).
void loadHighScores(platform::Runtime& rt, HighScoreTable& table);
// The loader's rules on the file's text: five lines (ended by CR LF or LF; the last may
// lack its ending; each cut as the file service cuts long lines), none of them empty,
// each the decimal value of its text rounded to the nearest 32-bit integer and clamped
// to that range; lines after the fifth are ignored.
// Writes out and returns true when the text is valid; leaves out untouched otherwise.
bool parseHighScoreText(std::string_view text, std::int32_t (&out)[kScoreEntries]);
bool scoreQualifies(const HighScoreTable& table, float score);
// Returns the key that ended the wait.
platform::Task<platform::Key> runNewHighScore(platform::Runtime& rt, HighScoreTable& table, const camera::Stereo& stereo, float score);
void drawHighScoreTable(platform::Runtime& rt, const HighScoreTable& table, const camera::Stereo& stereo);
// Returns false when the table could not be written (one line on stderr says so).
bool saveHighScores(platform::Runtime& rt, const HighScoreTable& table);
// high_score_migration.cpp
// When the default table (in the data folder) does not exist yet and kDefaultScoreFile in
// the current folder holds a valid table, copies that file to the table's path, once, and
// says so in one line on standard error. True when it copied.
bool adoptCurrentFolderTable(const HighScoreTable& table);
// The alternating-pages wait shared by game over and the new-high-score sequence; returns
// the key that ended it.
platform::Task<platform::Key> waitAlternatingPages(platform::Runtime& rt, int firstPage, bool anyKeyEnds);

}  // namespace screens
