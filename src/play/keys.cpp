// The play key dispatch: one key per frame, compared whole against a fixed table.
#include <cmath>

#include "app/game.hpp"
#include "play/play.hpp"
#include "view/stereo.hpp"

namespace play {

namespace {

// A display toggle: 0 becomes 1 and 1 becomes 0.
float toggled(float old) { return std::fabs(old - 1.0f); }

}  // namespace

// Called by the frame loop once per frame with the upper-cased frame key (also with Escape
// after a pause left with Escape). Never changes the key; keys outside the table do nothing.
// The tuning keys and toggles act while dying; the moves and the shot check that themselves.
void handlePlayKey(app::Game& g, platform::Key frameKey) {
    view::Stereo& s = g.stereo;
    const platform::Key k = frameKey;
    if (k.is('.')) {
        view::zoomIn(s);
    } else if (k.is(',')) {
        view::zoomOut(s);
    } else if (k.is('[')) {
        view::spacingDown(s);
    } else if (k.is(']')) {
        view::spacingUp(s);
    } else if (k.is('(')) {
        view::fudgeIn(s);
    } else if (k.is(')')) {
        view::fudgeOut(s);
    } else if (k.is('7')) {
        view::shiftLeft(s, g.screen);
    } else if (k.is('0')) {
        view::shiftRight(s, g.screen);
    } else if (k.is('9')) {
        view::shiftUp(s);
    } else if (k.is('8')) {
        view::shiftDown(s);
    } else if (k.is('`')) {
        g.toggles.debugOverlayOn = toggled(g.toggles.debugOverlayOn);
    } else if (k.is('!')) {
        g.toggles.showFpsAtEnd = toggled(g.toggles.showFpsAtEnd);
    } else if (k.isExtended(platform::scan::left)) {
        movePlayer(g, Direction::left);
    } else if (k.isExtended(platform::scan::right)) {
        movePlayer(g, Direction::right);
    } else if (k.isExtended(platform::scan::up)) {
        movePlayer(g, Direction::up);
    } else if (k.isExtended(platform::scan::down)) {
        movePlayer(g, Direction::down);
    } else if (k.is('A')) {
        movePlayer(g, Direction::in);
    } else if (k.is('Z')) {
        movePlayer(g, Direction::out);
    } else if (k.is(platform::kSpace)) {
        fireShot(g);
    }
}

}  // namespace play
