// Stereo camera: headset presets, eye positions, text columns, the per-eye projection of a
// lattice point and the live tuning steps. All arithmetic is single precision, each
// intermediate stored as float, so every picture is reproducible pixel for pixel.
#include "camera/stereo.hpp"

#include "machine/int16.hpp"
#include "machine/text.hpp"

#include <cmath>

namespace camera {

namespace {

struct Preset {
    float Spacing;
    float cameraX;
    float cameraY;
    float Zoom;
    std::int16_t RiftFudge;
    float pictureShiftX;
    float pictureShiftY;
    float textShift;
};

constexpr Preset kVfx1{-4.0f, 0.0f, -5.0f, -250.0f, 0, -20.0f, 0.0f, -3.0f};
constexpr Preset kDk1{-4.0f, 0.0f, -5.0f, -400.0f, 20, 0.0f, 0.0f, 0.0f};
constexpr Preset kOther{-4.0f, 0.0f, -5.0f, -250.0f, 0, 0.0f, 0.0f, 0.0f};

}  // namespace

int presetIndex(HeadsetKind headsetKind) {
    return headsetKind == HeadsetKind::forteVfx1 ? 0 : headsetKind == HeadsetKind::oculusDk1 ? 1 : 2;
}

std::string_view presetName(int index) { return index == 0 ? "vfx1" : index == 1 ? "dk1" : "other"; }

// Start-up, once per run: VFX-1, DK1, or for any other kind the plain preset.
void applyStereoPresets(Stereo& s, const ScreenConstants& c, HeadsetKind headsetKind) {
    static constexpr const Preset* kPresets[kPresetCount] = {&kVfx1, &kDk1, &kOther};
    const Preset& p = *kPresets[presetIndex(headsetKind)];
    s.Spacing = p.Spacing;
    s.cameraX = p.cameraX;
    s.cameraY = p.cameraY;
    s.Zoom = p.Zoom;
    s.RiftFudge = p.RiftFudge;
    s.pictureShiftX = p.pictureShiftX;
    s.pictureShiftY = p.pictureShiftY;
    s.textShift = p.textShift;
    s.homeCameraX = s.cameraX;
    s.homeCameraY = s.cameraY;
    (void)updateTextColumns(s, c);  // the presets' columns always fit
    updateEyes(s);
}

Tuning tuningOf(const Stereo& s) {
    return {s.Zoom, s.Spacing, s.RiftFudge, s.pictureShiftX, s.pictureShiftY, s.textShift};
}

bool applyTuning(Stereo& s, const ScreenConstants& c, const Tuning& t) {
    s.Zoom = t.Zoom;
    s.Spacing = t.Spacing;
    s.RiftFudge = t.RiftFudge;
    s.pictureShiftX = t.pictureShiftX;
    s.pictureShiftY = t.pictureShiftY;
    s.textShift = t.textShift;
    const bool stored = updateTextColumns(s, c);
    updateEyes(s);
    return stored;
}

void updateEyes(Stereo& s) {
    s.LeyeX = s.cameraX - s.Spacing;
    s.ReyeX = s.cameraX + s.Spacing;
}

// The 1-based text columns of the left and right copies of every stereo text.
bool updateTextColumns(Stereo& s, const ScreenConstants& c) {
    const float fudge = static_cast<float>(s.RiftFudge);
    const float leftCentre = c.halfScreenWidth / 2.0f + fudge;
    const float leftFloor = std::floor(leftCentre * 0.125f);
    s.leftTextColumn = leftFloor + s.textShift;
    const float rightCentre = 3.0f * c.halfScreenWidth / 2.0f - fudge;
    const float rightFloor = std::floor(rightCentre * 0.125f);
    const float right = std::nearbyint(rightFloor + s.textShift);
    return platform::storeInt16(s.rightTextColumn, right);
}

namespace {

// The three screen coordinates of a point at world x or y with divisor d = z - Zoom.
// Not rounded: the drawing services do that.
float leftScreenX(const Stereo& s, const ScreenConstants& c, float x, float d) {
    const float fudge = static_cast<float>(s.RiftFudge);
    const float hsw = c.halfScreenWidth;
    const float lx = (x - s.ReyeX) / d;
    const float lxs = lx * hsw;
    const float lxc = lxs + hsw / 2.0f;
    const float left = lxc + fudge;
    return left + s.pictureShiftX;
}

float rightScreenX(const Stereo& s, const ScreenConstants& c, float x, float d) {
    const float fudge = static_cast<float>(s.RiftFudge);
    const float hsw = c.halfScreenWidth;
    const float rx = (x - s.LeyeX) / d;
    const float rxs = rx * hsw;
    const float rightCentre = 3.0f * hsw / 2.0f - fudge;
    const float right = rxs + rightCentre;
    return right + s.pictureShiftX;
}

float screenY(const Stereo& s, const ScreenConstants& c, float y, float d) {
    const float yy = (y - s.cameraY) / d;
    const float yys = yy * c.screenHeight;
    const float centred = yys + static_cast<float>(c.halfScreenHeight);
    return centred + s.pictureShiftY;
}

}  // namespace

// A pure function of the tuning and the cell: the renderer's dot plan keeps its results
// from frame to frame and makes them anew when the projection moves.
CellProjection projectCell(const Stereo& s, const ScreenConstants& c, const LatticeCell& cell) {
    CellProjection p;
    // QUIRK: the sign of d is not tested; a point behind the eyes is projected mirrored.
    const float d = cell.z - s.Zoom;
    if (d == 0.0f) {
        // The eyes stand on this plane: no projection; the renderer skips the cell.
        p.defined = false;
        return p;
    }
    p.leftScreenX = leftScreenX(s, c, cell.x, d);
    p.rightScreenX = rightScreenX(s, c, cell.x, d);
    p.screenY = screenY(s, c, cell.y, d);
    return p;
}

// Called by the renderer for every plane of every frame. Column X's x is read from its
// cell in row 1, row Y's y from its cell in column 1 (resetLattice gives every cell of a
// column one x and of a row one y).
void projectPlane(const Stereo& s, const ScreenConstants& c, const Lattice& l, int Z, PlaneProjection& out) {
    const float d = l.cells[1][1][Z].z - s.Zoom;
    out.defined = d != 0.0f;
    if (!out.defined) return;
    for (int X = 1; X <= kColumns; ++X) {
        const float x = l.cells[X][1][Z].x;
        out.leftScreenX[X] = leftScreenX(s, c, x, d);
        out.rightScreenX[X] = rightScreenX(s, c, x, d);
    }
    for (int Y = 1; Y <= kRows; ++Y) out.screenY[Y] = screenY(s, c, l.cells[1][Y][Z].y, d);
}

namespace {
constexpr float kLeftEdge = 0.0f;
constexpr float kMiddle = static_cast<float>(platform::kScreenWidth / 2);
constexpr float kRightEdge = static_cast<float>(platform::kScreenWidth);
}  // namespace

bool inLeftHalf(float screenX) { return kLeftEdge < screenX && screenX < kMiddle; }
bool inRightHalf(float screenX) { return kMiddle < screenX && screenX < kRightEdge; }

bool rightHalfShows(const Stereo& stereo, const ScreenConstants& screen, const LatticeCell& cell) {
    const CellProjection p = projectCell(stereo, screen, cell);
    return p.defined && inRightHalf(p.rightScreenX);
}

// Tuning steps, one per key. None is bounded.
void zoomIn(Stereo& s) { s.Zoom = s.Zoom + 50.0f; }
void zoomOut(Stereo& s) { s.Zoom = s.Zoom - 50.0f; }
// The eyes follow at the end of the frame (updateEyes).
void spacingDown(Stereo& s) { s.Spacing = s.Spacing - 1.0f; }
void spacingUp(Stereo& s) { s.Spacing = s.Spacing + 1.0f; }
// QUIRK: the text columns are not recomputed; texts stay put until the next horizontal shift.
bool fudgeIn(Stereo& s) { return platform::storeInt16(s.RiftFudge, s.RiftFudge + 2); }
bool fudgeOut(Stereo& s) { return platform::storeInt16(s.RiftFudge, s.RiftFudge - 2); }
// One 8-pixel step of the picture and one text column, so picture and text stay together.
bool shiftLeft(Stereo& s, const ScreenConstants& c) {
    s.pictureShiftX = s.pictureShiftX - 8.0f;
    s.textShift = s.textShift - 1.0f;
    return updateTextColumns(s, c);
}
bool shiftRight(Stereo& s, const ScreenConstants& c) {
    s.pictureShiftX = s.pictureShiftX + 8.0f;
    s.textShift = s.textShift + 1.0f;
    return updateTextColumns(s, c);
}
void shiftUp(Stereo& s) { s.pictureShiftY = s.pictureShiftY - 5.0f; }
void shiftDown(Stereo& s) { s.pictureShiftY = s.pictureShiftY + 5.0f; }

// The player's column and row steps: the caller passes +-2 world units; the eyes follow
// at the end of the frame.
void moveCamera(Stereo& s, float dx, float dy) {
    s.cameraX = s.cameraX + dx;
    s.cameraY = s.cameraY + dy;
}

int leftColumn(const Stereo& s, int k) {
    const float column = std::nearbyint(s.leftTextColumn + static_cast<float>(k));
    // Far outside the screen any value outside 1..80 serves: placing the cursor fails.
    if (!(column > -1.0e6f && column < 1.0e6f)) return -1;
    return static_cast<int>(column);
}
int rightColumn(const Stereo& s, int k) { return s.rightTextColumn + k; }

void printStereo(platform::TextOut out, const Stereo& s, int row, int k, std::string_view text) {
    platform::locate(out, row, leftColumn(s, k));
    platform::print(out, text);
    platform::locate(out, row, rightColumn(s, k));
    platform::print(out, text);
}

}  // namespace camera
