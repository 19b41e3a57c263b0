// The play text rows (score, lives, the three notices) and the debug overlay.
#include <cmath>
#include <string_view>

#include "machine/text.hpp"
#include "play/play.hpp"
#include "camera/stereo.hpp"

namespace play {

namespace {

constexpr int kScoreRow = 20;
constexpr int kLivesRow = 21;
constexpr int kWhite = 15;
constexpr float kNoticeEnd = 11.0f;  // a notice shows for ten enemy steps

// A flashing notice colour from 1 to 14: never black, never white.
void randomNoticeColour(const Services& sv) {
    platform::setTextColour(sv.text, static_cast<int>(std::floor(draw(sv) * 14.0f)) + 1);
}


// A label and a number on one line, for both eyes.
void printLabelled(platform::TextOut rt, const camera::Stereo& stereo, int row, int offset, std::string_view label,
                   float value) {
    platform::locate(rt, row, camera::leftColumn(stereo, offset));
    platform::print(rt, label, false);
    platform::printNumber(rt, value);
    platform::locate(rt, row, camera::rightColumn(stereo, offset));
    platform::print(rt, label, false);
    platform::printNumber(rt, value);
}

void labelled(platform::TextOut rt, std::string_view label, float value, bool endLine = false) {
    platform::print(rt, label, false);
    platform::printNumber(rt, value, endLine);
}

}  // namespace

// Every frame after the pause and before the page is shown (skipped after a pause left with
// Escape). Notices replace the score or lives line; their counters advance, and their colour
// changes, only in frames that follow an enemy step. Otherwise they print in the colour in
// force. "Faster enemies!" takes precedence over "Extra life!", which waits.
void drawPlayText(const Services& sv, PlayState& s, const camera::Stereo& stereo) {
    const platform::TextOut rt = sv.text;
    Lives& lv = s.lives;
    const bool stepped = s.timers.enemyStepRan;

    // QUIRK: a notice in a frame without a step keeps the colour in force (mostly white), so it flashes.
    if (lv.spawnNoticeCount == 0.0f) {
        platform::setTextColour(rt, kWhite);
        printLabelled(rt, stereo, kScoreRow, -6, "Player 1 ", s.scoring.score);
    } else if (lv.spawnNoticeCount > 0.0f) {
        if (stepped) {
            randomNoticeColour(sv);
            lv.spawnNoticeCount = lv.spawnNoticeCount + 1.0f;
        }
        camera::printStereo(rt, stereo, kScoreRow, -10, "Spawn rate increased!");
        if (lv.spawnNoticeCount == kNoticeEnd) lv.spawnNoticeCount = 0.0f;
    }

    if (lv.extraLifeNoticeCount == 0.0f && lv.fasterNoticeCount == 0.0f) {
        platform::setTextColour(rt, kWhite);
        printLabelled(rt, stereo, kLivesRow, -3, "Lives ", static_cast<float>(lv.lives));
    } else if (lv.extraLifeNoticeCount > 0.0f && lv.fasterNoticeCount == 0.0f) {
        if (stepped) {
            randomNoticeColour(sv);
            lv.extraLifeNoticeCount = lv.extraLifeNoticeCount + 1.0f;
        }
        camera::printStereo(rt, stereo, kLivesRow, -4, "Extra life!");
        if (lv.extraLifeNoticeCount == kNoticeEnd) lv.extraLifeNoticeCount = 0.0f;
    } else if (lv.fasterNoticeCount > 0.0f) {
        if (stepped) {
            // This notice counts before it draws its colour; the other two draw first.
            lv.fasterNoticeCount = lv.fasterNoticeCount + 1.0f;
            randomNoticeColour(sv);
        }
        camera::printStereo(rt, stereo, kLivesRow, -6, "Faster enemies!");
        if (lv.fasterNoticeCount == kNoticeEnd) lv.fasterNoticeCount = 0.0f;
    }
}

// Every frame after the drawing; prints only while the overlay is on. Printed once from
// row 1, column 1 in white: the tuning and difficulty values, the step time and all ten
// slots. Long lines wrap as the print service wraps them.
void drawDebugOverlay(platform::TextOut rt, const PlayState& state, const camera::Stereo& s) {
    if (!state.toggles.debugOverlayOn) return;
    const Difficulty& d = state.difficulty;
    platform::setTextColour(rt, kWhite);
    platform::locate(rt, 1, 1);

    labelled(rt, "Spacing", s.Spacing);
    labelled(rt, "LeyeX", s.LeyeX);
    labelled(rt, "ReyeX", s.ReyeX);
    labelled(rt, "Zoom", s.Zoom);
    platform::print(rt, "RiftFudge", false);
    platform::printLong(rt, s.RiftFudge, false);
    platform::print(rt, "SpawnP", false);
    platform::printUsing(rt, " .##", d.SpawnP, false);
    platform::print(rt, " MoveP", false);
    platform::printUsing(rt, " .##", d.MoveP, false);
    labelled(rt, " Kills", state.scoring.Kills, true);

    platform::print(rt, "Enemy update time", false);
    platform::printUsing(rt, " .## s", d.enemyUpdateTime, true);

    for (int i = 1; i <= kMaxEnemies; ++i) {
        const EnemySlot& e = state.enemies.slots[i];
        labelled(rt, "Enemy ", static_cast<float>(i));
        labelled(rt, "X ", e.x);
        labelled(rt, "Y ", e.y);
        labelled(rt, "Z ", e.z);
        platform::printLong(rt, e.active ? 1 : 0, true);
    }
}

}  // namespace play
