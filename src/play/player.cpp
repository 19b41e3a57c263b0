// The player's placement and its six moves, written into the lattice as cell codes.
#include "play/play.hpp"
#include "board/colours.hpp"
#include "board/lattice.hpp"
#include "camera/stereo.hpp"

namespace play {

namespace {

constexpr float kBack = board::kBackPlaneF;
constexpr float kFloor = board::kFloorRowF;
constexpr float kCameraStep = 2.0f;  // world units per plane step; cells are 40 apart

// Left, right, up, down: a step within the player's depth plane.
void planeMove(PlayState& s, board::Lattice& l, board::RendererColours& c, camera::Stereo& stereo, float dx,
               float dy) {
    Player& p = s.player;
    const float newX = p.x + dx;
    const float newY = p.y + dy;
    if (newX < 1.0f || newX > static_cast<float>(board::kColumns)) return;
    if (newY < 1.0f || newY > static_cast<float>(board::kFloorRow - 1)) return;
    if (s.lives.deathCountdown != 0.0f) return;

    board::codeAt(l, p.x, p.y, p.z) = board::depthColourOf(l, p.z);
    // QUIRK: cleared even when an enemy in another row shares this floor cell; its next step redraws it.
    board::codeAt(l, p.x, kFloor, p.z) = board::code::hiddenFloor;
    std::int16_t& oldBack = board::codeAt(l, p.x, p.y, kBack);
    if (oldBack == board::code::aimMarker) {
        // While a shot's flash shows, the marker left behind joins the trail and expires with it.
        oldBack = (c.markerDotColour == static_cast<float>(c.flashColour)) ? board::code::shotTrail
                                                                          : board::depthColourOf(l, kBack);
    }

    p.x = newX;
    p.y = newY;
    camera::moveCamera(stereo, dx * kCameraStep, dy * kCameraStep);

    c.playerDotColour = board::depthColourOf(l, p.z);
    c.markerDotColour = 1.0f;

    board::codeAt(l, p.x, p.y, p.z) = board::code::player;
    board::codeAt(l, p.x, kFloor, p.z) = board::code::shadow;
    std::int16_t& newBack = board::codeAt(l, p.x, p.y, kBack);
    if (p.z != kBack && newBack != board::code::enemy) newBack = board::code::aimMarker;
}

// In (dz +1) and out (dz -1) along the depth axis; the camera stays.
void depthMove(PlayState& s, board::Lattice& l, board::RendererColours& c, float dz) {
    Player& p = s.player;
    const float newZ = p.z + dz;
    if (newZ < 1.0f || newZ > kBack) return;
    if (s.lives.deathCountdown != 0.0f) return;

    board::codeAt(l, p.x, p.y, p.z) = board::depthColourOf(l, p.z);
    board::codeAt(l, p.x, kFloor, p.z) = board::code::hiddenFloor;

    p.z = newZ;

    c.playerDotColour = board::depthColourOf(l, p.z);
    c.markerDotColour = 1.0f;

    board::codeAt(l, p.x, p.y, p.z) = board::code::player;
    board::codeAt(l, p.x, kFloor, p.z) = board::code::shadow;

    // Only Out brings the marker back; In onto the back plane covers it with the player.
    if (dz < 0.0f) {
        std::int16_t& back = board::codeAt(l, p.x, p.y, kBack);
        if (back != board::code::enemy) back = board::code::aimMarker;
    }
}

}  // namespace

// Game set-up, after the lattice reset and before the first enemies: the start cell
// (3, 2, 1) with its shadow and aim marker; the player is alive. The camera is not touched.
void placePlayer(PlayState& s, board::Lattice& lattice) {
    Player& p = s.player;
    p.x = kStartX;
    p.y = kStartY;
    p.z = kStartZ;
    s.lives.deathCountdown = 0.0f;
    board::codeAt(lattice, kStartX, kStartY, kStartZ) = board::code::player;
    board::codeAt(lattice, kStartX, kFloor, kStartZ) = board::code::shadow;
    board::codeAt(lattice, kStartX, kStartY, kBack) = board::code::aimMarker;
}

// Called by the key dispatch, at most once per frame. A move out of range, or any move
// while the player is dying, changes nothing at all.
void movePlayer(PlayState& s, board::Lattice& lattice, board::RendererColours& colours, camera::Stereo& stereo,
                Direction d) {
    switch (d) {
        case Direction::left: planeMove(s, lattice, colours, stereo, -1.0f, 0.0f); break;
        case Direction::right: planeMove(s, lattice, colours, stereo, 1.0f, 0.0f); break;
        case Direction::up: planeMove(s, lattice, colours, stereo, 0.0f, -1.0f); break;
        case Direction::down: planeMove(s, lattice, colours, stereo, 0.0f, 1.0f); break;
        case Direction::in: depthMove(s, lattice, colours, 1.0f); break;
        case Direction::out: depthMove(s, lattice, colours, -1.0f); break;
    }
}

}  // namespace play
