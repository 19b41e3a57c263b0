// The player's placement and its six moves, written into the lattice as cell codes.
#include "app/game.hpp"
#include "play/play.hpp"
#include "view/lattice.hpp"
#include "view/stereo.hpp"

namespace play {

namespace {

constexpr float kBack = view::kBackPlaneF;
constexpr float kFloor = view::kFloorRowF;
constexpr float kCameraStep = 2.0f;  // world units per plane step; cells are 40 apart

// Left, right, up, down: a step within the player's depth plane.
void planeMove(app::Game& g, float dx, float dy) {
    Player& p = g.player;
    view::Lattice& l = g.lattice;
    view::RendererColours& c = g.colours;
    const float newX = p.playerX + dx;
    const float newY = p.playerY + dy;
    if (newX < 1.0f || newX > static_cast<float>(view::kColumns)) return;
    if (newY < 1.0f || newY > static_cast<float>(view::kFloorRow - 1)) return;
    if (g.lives.deathCountdown != 0.0f) return;

    view::codeAt(l, p.playerX, p.playerY, p.playerZ) = view::depthColourOf(l, p.playerZ);
    // QUIRK: cleared even when an enemy in another row shares this floor cell; its next step redraws it.
    view::codeAt(l, p.playerX, kFloor, p.playerZ) = view::code::hiddenFloor;
    std::int16_t& oldBack = view::codeAt(l, p.playerX, p.playerY, kBack);
    if (oldBack == view::code::aimMarker) {
        // While a shot's flash shows, the marker left behind joins the trail and expires with it.
        oldBack = (c.markerDotColour == static_cast<float>(c.flashColour)) ? view::code::shotTrail
                                                                          : view::depthColourOf(l, kBack);
    }

    p.playerX = newX;
    p.playerY = newY;
    view::moveCamera(g.stereo, dx * kCameraStep, dy * kCameraStep);

    c.playerDotColour = view::depthColourOf(l, p.playerZ);
    c.markerDotColour = 1.0f;

    view::codeAt(l, p.playerX, p.playerY, p.playerZ) = view::code::player;
    view::codeAt(l, p.playerX, kFloor, p.playerZ) = view::code::shadow;
    std::int16_t& newBack = view::codeAt(l, p.playerX, p.playerY, kBack);
    if (p.playerZ != kBack && newBack != view::code::enemy) newBack = view::code::aimMarker;
}

// In (dz +1) and out (dz -1) along the depth axis; the camera stays.
void depthMove(app::Game& g, float dz) {
    Player& p = g.player;
    view::Lattice& l = g.lattice;
    const float newZ = p.playerZ + dz;
    if (newZ < 1.0f || newZ > kBack) return;
    if (g.lives.deathCountdown != 0.0f) return;

    view::codeAt(l, p.playerX, p.playerY, p.playerZ) = view::depthColourOf(l, p.playerZ);
    view::codeAt(l, p.playerX, kFloor, p.playerZ) = view::code::hiddenFloor;

    p.playerZ = newZ;

    g.colours.playerDotColour = view::depthColourOf(l, p.playerZ);
    g.colours.markerDotColour = 1.0f;

    view::codeAt(l, p.playerX, p.playerY, p.playerZ) = view::code::player;
    view::codeAt(l, p.playerX, kFloor, p.playerZ) = view::code::shadow;

    // Only Out brings the marker back; In onto the back plane covers it with the player.
    if (dz < 0.0f) {
        std::int16_t& back = view::codeAt(l, p.playerX, p.playerY, kBack);
        if (back != view::code::enemy) back = view::code::aimMarker;
    }
}

}  // namespace

// Game set-up, after the lattice reset and before the first enemies: the start cell
// (3, 2, 1) with its shadow and aim marker; the player is alive. The camera is not touched.
void placePlayer(app::Game& g) {
    Player& p = g.player;
    p.playerX = kStartX;
    p.playerY = kStartY;
    p.playerZ = kStartZ;
    g.lives.deathCountdown = 0.0f;
    view::codeAt(g.lattice, kStartX, kStartY, kStartZ) = view::code::player;
    view::codeAt(g.lattice, kStartX, kFloor, kStartZ) = view::code::shadow;
    view::codeAt(g.lattice, kStartX, kStartY, kBack) = view::code::aimMarker;
}

// Called by the key dispatch, at most once per frame. A move out of range, or any move
// while the player is dying, changes nothing at all.
void movePlayer(app::Game& g, Direction d) {
    switch (d) {
        case Direction::left: planeMove(g, -1.0f, 0.0f); break;
        case Direction::right: planeMove(g, 1.0f, 0.0f); break;
        case Direction::up: planeMove(g, 0.0f, -1.0f); break;
        case Direction::down: planeMove(g, 0.0f, 1.0f); break;
        case Direction::in: depthMove(g, 1.0f); break;
        case Direction::out: depthMove(g, -1.0f); break;
    }
}

}  // namespace play
