// The play key dispatch: one key per frame, compared whole against a fixed table.
#include "play/play.hpp"
#include "camera/stereo.hpp"

namespace play {

// Called by the frame loop once per frame with the upper-cased frame key (also with Escape
// after a pause left with Escape). Never changes the key; keys outside the table do nothing.
// The tuning keys and toggles act while dying; the moves and the shot check that themselves.
void handlePlayKey(const Services& sv, PlayState& state, board::Lattice& lattice,
                   board::RendererColours& colours, camera::Stereo& stereo, const camera::ScreenConstants& screen,
                   platform::Key frameKey) {
    camera::Stereo& s = stereo;
    const platform::Key k = frameKey;
    if (k.is('.')) {
        camera::zoomIn(s);
    } else if (k.is(',')) {
        camera::zoomOut(s);
    } else if (k.is('[')) {
        camera::spacingDown(s);
    } else if (k.is(']')) {
        camera::spacingUp(s);
    } else if (k.is('(')) {
        trapOverflow(sv, camera::fudgeIn(s));
    } else if (k.is(')')) {
        trapOverflow(sv, camera::fudgeOut(s));
    } else if (k.is('7')) {
        trapOverflow(sv, camera::shiftLeft(s, screen));
    } else if (k.is('0')) {
        trapOverflow(sv, camera::shiftRight(s, screen));
    } else if (k.is('9')) {
        camera::shiftUp(s);
    } else if (k.is('8')) {
        camera::shiftDown(s);
    } else if (k.is('`')) {
        state.toggles.debugOverlayOn = !state.toggles.debugOverlayOn;
    } else if (k.is('!')) {
        state.toggles.showFpsAtEnd = !state.toggles.showFpsAtEnd;
    } else if (k.isExtended(platform::scan::left)) {
        movePlayer(state, lattice, colours, stereo, Direction::left);
    } else if (k.isExtended(platform::scan::right)) {
        movePlayer(state, lattice, colours, stereo, Direction::right);
    } else if (k.isExtended(platform::scan::up)) {
        movePlayer(state, lattice, colours, stereo, Direction::up);
    } else if (k.isExtended(platform::scan::down)) {
        movePlayer(state, lattice, colours, stereo, Direction::down);
    } else if (k.is('A')) {
        movePlayer(state, lattice, colours, stereo, Direction::in);
    } else if (k.is('Z')) {
        movePlayer(state, lattice, colours, stereo, Direction::out);
    } else if (k.is(platform::kSpace)) {
        fireShot(sv, state, lattice, colours);
    }
}

}  // namespace play
