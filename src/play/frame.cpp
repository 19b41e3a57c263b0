// Play's part of every frame: its clocks, the ageing of trails and explosions where the
// right half shows them, the end of the flash and the player-cell guard.
#include "play/play.hpp"
#include "board/colours.hpp"
#include "board/lattice.hpp"
#include "camera/stereo.hpp"

namespace play {

namespace {

// The ageing of one cell the right half shows at (X, Y, Z).
void ageCell(const PlayState& s, board::Lattice& lattice, board::LatticeCell& cell, int X, int Y, int Z) {
    namespace code = board::code;
    const std::int16_t c = cell.code;
    if (c == code::shotTrail) {
        if (s.timers.trailExpired) cell.code = lattice.depthColour[Z];
    } else if (c >= code::explosionFirst && c < code::explosionLast) {
        if (s.timers.enemyStepRan) cell.code = static_cast<std::int16_t>(c + 1);
    } else if (c == code::explosionLast) {
        if (s.timers.enemyStepRan) {
            cell.code = lattice.depthColour[Z];
            // QUIRK: this also holds for the player's own cell when the player died on the back
            // plane: it shows the aim marker, not the player, until the respawn.
            if (Z == board::kBackPlane && static_cast<float>(X) == s.player.x &&
                static_cast<float>(Y) == s.player.y) {
                cell.code = code::aimMarker;
            }
        }
    }
}

// Only trails and explosion stages age.
bool ages(std::int16_t c) {
    return c == board::code::shotTrail || (c >= board::code::explosionFirst && c <= board::code::explosionLast);
}

}  // namespace

void startGameClocks(const Services& sv, Timers& t) {
    t.trailExpired = false;
    t.enemyStepRan = false;
    t.lastEnemyStepTime = readClock(sv);
    t.lastShotTime = readClock(sv);
}

void startFrameClocks(const Services& sv, Timers& t, float frameStartTime) {
    t.trailExpired = false;
    const float sinceShot = frameStartTime - t.lastShotTime;
    if (sinceShot > t.shotTrailTime) t.trailExpired = true;
    t.enemyStepClock = readClock(sv);
}

// Each cell ages on its own, from the code the frame drew, so the order does not matter.
// QUIRK: trails and explosions age only while the right half shows them.
void ageCells(const PlayState& s, board::Lattice& lattice, const camera::Stereo& stereo,
              const camera::ScreenConstants& screen) {
    if (!s.timers.trailExpired && !s.timers.enemyStepRan) return;  // nothing can age
    for (int Z = board::kDepths; Z >= 1; --Z) {
        for (int Y = 1; Y <= board::kRows; ++Y) {
            for (int X = 1; X <= board::kColumns; ++X) {
                board::LatticeCell& cell = lattice.cells[X][Y][Z];
                if (!ages(cell.code) || !camera::rightHalfShows(stereo, screen, cell)) continue;
                ageCell(s, lattice, cell, X, Y, Z);
            }
        }
    }
}

void afterDrawing(const PlayState& s, board::Lattice& lattice, board::RendererColours& colours) {
    const Player& pl = s.player;
    if (s.timers.trailExpired) {
        colours.markerDotColour = static_cast<float>(lattice.depthColour[board::kBackPlane]);
        colours.playerDotColour = board::depthColourOf(lattice, pl.z);
    }
    std::int16_t& playerCode = board::codeAt(lattice, pl.x, pl.y, pl.z);
    if (playerCode < board::code::firstContent) playerCode = board::code::player;
}

}  // namespace play
