// The stereo camera: headset presets, eye positions, text columns, the projection of a
// lattice point for both eyes and the half of the screen that shows it, and the live tuning
// steps.
#pragma once

#include <cstdint>
#include <string_view>

#include "machine/screen.hpp"
#include "board/lattice.hpp"

namespace platform { struct TextOut; }

namespace camera {

// The names of the layers below this one uses.
using board::Lattice;
using board::LatticeCell;
using board::kColumns;
using board::kRows;
using board::resetLattice;

// The headset chosen in the menu, which picks the stereo preset; quit: the menu was left
// with Escape.
enum class HeadsetKind : std::int16_t { none = 0, forteVfx1 = 1, oculusDk1 = 2, other = 3, quit = 99 };

// Screen constants, set once at start-up by the program frame.
struct ScreenConstants {
    float screenWidth = static_cast<float>(platform::kScreenWidth);
    float screenHeight = static_cast<float>(platform::kScreenHeight);
    float halfScreenWidth = static_cast<float>(platform::kScreenWidth / 2);
    std::int16_t halfScreenHeight = platform::kScreenHeight / 2;
};

struct Stereo {
    float Spacing = 0.0f;
    float Zoom = 0.0f;
    std::int16_t RiftFudge = 0;
    float pictureShiftX = 0.0f;
    float pictureShiftY = 0.0f;
    float textShift = 0.0f;
    float cameraX = 0.0f;
    float cameraY = 0.0f;
    float homeCameraX = 0.0f;
    float homeCameraY = 0.0f;
    float LeyeX = 0.0f;  // the eye whose view fills the right half
    float ReyeX = 0.0f;  // the eye whose view fills the left half
    float leftTextColumn = 0.0f;
    std::int16_t rightTextColumn = 0;
};

struct CellProjection {
    float leftScreenX = 0.0f;
    float rightScreenX = 0.0f;
    float screenY = 0.0f;
    bool defined = true;  // false when the divisor z - Zoom is zero
};

// The screen positions of one depth plane. The lattice's coordinates each follow their own
// index, so the plane's cells share one divisor z - Zoom, each column its two x positions
// and each row its y: 18 divisions for 36 cells, every value exactly projectCell's.
struct PlaneProjection {
    float leftScreenX[kColumns + 1]{};   // [X], 1..kColumns
    float rightScreenX[kColumns + 1]{};  // [X]
    float screenY[kRows + 1]{};          // [Y], 1..kRows
    bool defined = true;                 // false when the divisor z - Zoom is zero
};

void applyStereoPresets(Stereo& s, const ScreenConstants& c, HeadsetKind headsetKind);

// The presets by index: 0 VFX-1, 1 DK1, 2 the plain one (any other headset kind).
constexpr int kPresetCount = 3;
int presetIndex(HeadsetKind headsetKind);
// "vfx1", "dk1", "other".
std::string_view presetName(int index);

// What the tuning keys change, as it stands.
struct Tuning {
    float Zoom = 0.0f;
    float Spacing = 0.0f;
    std::int16_t RiftFudge = 0;
    float pictureShiftX = 0.0f;
    float pictureShiftY = 0.0f;
    float textShift = 0.0f;
    bool operator==(const Tuning&) const = default;
};
Tuning tuningOf(const Stereo& s);
// Sets the tuning and what follows from it, the text columns and the eyes, so the texts
// and the picture stand where those values put them.
// False when the right text column overflowed (see updateTextColumns).
[[nodiscard]] bool applyTuning(Stereo& s, const ScreenConstants& c, const Tuning& t);
void updateEyes(Stereo& s);
// The right column is a 16-bit integer: a value that does not fit is an overflow, the
// column keeps its value and the result is false for the caller to trap.
[[nodiscard]] bool updateTextColumns(Stereo& s, const ScreenConstants& c);
CellProjection projectCell(const Stereo& s, const ScreenConstants& c, const LatticeCell& cell);
void projectPlane(const Stereo& s, const ScreenConstants& c, const Lattice& l, int Z, PlaneProjection& out);

// The centre tests of the two halves (strict at both ends): a cell is drawn in a half only
// when its centre lies inside it.
bool inLeftHalf(float screenX);
bool inRightHalf(float screenX);
// True when the frame draws the cell's right-half picture: its projection is defined and
// its centre lies in the right half.
bool rightHalfShows(const Stereo& stereo, const ScreenConstants& screen, const LatticeCell& cell);

void zoomIn(Stereo& s);
void zoomOut(Stereo& s);
void spacingDown(Stereo& s);
void spacingUp(Stereo& s);
// The steps that store a 16-bit integer return false on an overflow: that store is
// skipped and the value kept, for the caller to trap.
[[nodiscard]] bool fudgeIn(Stereo& s);
[[nodiscard]] bool fudgeOut(Stereo& s);
[[nodiscard]] bool shiftLeft(Stereo& s, const ScreenConstants& c);
[[nodiscard]] bool shiftRight(Stereo& s, const ScreenConstants& c);
void shiftUp(Stereo& s);
void shiftDown(Stereo& s);

// Camera moves that follow the player's plane steps: 2 world units per step.
void moveCamera(Stereo& s, float dx, float dy);

// Stereo text placement: the columns of the left and right copies of a text with offset k.
int leftColumn(const Stereo& s, int k);
int rightColumn(const Stereo& s, int k);
// Prints a text for both eyes on one row, the left copy first; each copy ends its line.
// A column off the screen fails to place the cursor, and that copy prints where it stands.
void printStereo(platform::TextOut out, const Stereo& s, int row, int k, std::string_view text);

}  // namespace camera
