// The renderer's colours at the set-up of a game.
#include "board/colours.hpp"

#include "board/lattice.hpp"

namespace board {

void resetRendererColours(RendererColours& colours, const Lattice& lattice) {
    colours.markerDotColour = static_cast<float>(lattice.depthColour[kBackPlane]);
    colours.playerDotColour = lattice.depthColour[1];
    colours.flashColour = 15;
}

}  // namespace board
