// The player's placement and its six moves, written into the lattice as cell codes.
#include "play/play.hpp"
#include "view/renderer.hpp"
#include "view/lattice.hpp"
#include "view/stereo.hpp"

namespace play {

namespace {

constexpr float kBack = view::kBackPlaneF;
constexpr float kFloor = view::kFloorRowF;
constexpr float kCameraStep = 2.0f;  // world units per plane step; cells are 40 apart

// Left, right, up, down: a step within the player's depth plane.
void planeMove(PlayState& s, view::Lattice& l, view::RendererColours& c, view::Stereo& stereo, float dx,
               float dy) {
    Player& p = s.player;
    const float newX = p.x + dx;
    const float newY = p.y + dy;
    if (newX < 1.0f || newX > static_cast<float>(view::kColumns)) return;
    if (newY < 1.0f || newY > static_cast<float>(view::kFloorRow - 1)) return;
    if (s.lives.deathCountdown != 0.0f) return;

    view::codeAt(l, p.x, p.y, p.z) = view::depthColourOf(l, p.z);
    // QUIRK: cleared even when an enemy in another row shares this floor cell; its next step redraws it.
    view::codeAt(l, p.x, kFloor, p.z) = view::code::hiddenFloor;
    std::int16_t& oldBack = view::codeAt(l, p.x, p.y, kBack);
    if (oldBack == view::code::aimMarker) {
        // While a shot's flash shows, the marker left behind joins the trail and expires with it.
        oldBack = (c.markerDotColour == static_cast<float>(c.flashColour)) ? view::code::shotTrail
                                                                          : view::depthColourOf(l, kBack);
    }

    p.x = newX;
    p.y = newY;
    view::moveCamera(stereo, dx * kCameraStep, dy * kCameraStep);

    c.playerDotColour = view::depthColourOf(l, p.z);
    c.markerDotColour = 1.0f;

    view::codeAt(l, p.x, p.y, p.z) = view::code::player;
    view::codeAt(l, p.x, kFloor, p.z) = view::code::shadow;
    std::int16_t& newBack = view::codeAt(l, p.x, p.y, kBack);
    if (p.z != kBack && newBack != view::code::enemy) newBack = view::code::aimMarker;
}

// In (dz +1) and out (dz -1) along the depth axis; the camera stays.
void depthMove(PlayState& s, view::Lattice& l, view::RendererColours& c, float dz) {
    Player& p = s.player;
    const float newZ = p.z + dz;
    if (newZ < 1.0f || newZ > kBack) return;
    if (s.lives.deathCountdown != 0.0f) return;

    view::codeAt(l, p.x, p.y, p.z) = view::depthColourOf(l, p.z);
    view::codeAt(l, p.x, kFloor, p.z) = view::code::hiddenFloor;

    p.z = newZ;

    c.playerDotColour = view::depthColourOf(l, p.z);
    c.markerDotColour = 1.0f;

    view::codeAt(l, p.x, p.y, p.z) = view::code::player;
    view::codeAt(l, p.x, kFloor, p.z) = view::code::shadow;

    // Only Out brings the marker back; In onto the back plane covers it with the player.
    if (dz < 0.0f) {
        std::int16_t& back = view::codeAt(l, p.x, p.y, kBack);
        if (back != view::code::enemy) back = view::code::aimMarker;
    }
}

}  // namespace

// Game set-up, after the lattice reset and before the first enemies: the start cell
// (3, 2, 1) with its shadow and aim marker; the player is alive. The camera is not touched.
void placePlayer(PlayState& s, view::Lattice& lattice) {
    Player& p = s.player;
    p.x = kStartX;
    p.y = kStartY;
    p.z = kStartZ;
    s.lives.deathCountdown = 0.0f;
    view::codeAt(lattice, kStartX, kStartY, kStartZ) = view::code::player;
    view::codeAt(lattice, kStartX, kFloor, kStartZ) = view::code::shadow;
    view::codeAt(lattice, kStartX, kStartY, kBack) = view::code::aimMarker;
}

// Called by the key dispatch, at most once per frame. A move out of range, or any move
// while the player is dying, changes nothing at all.
void movePlayer(PlayState& s, view::Lattice& lattice, view::RendererColours& colours, view::Stereo& stereo,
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
