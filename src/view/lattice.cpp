// The lattice reset.
#include "view/lattice.hpp"

namespace view {
void resetLattice(Lattice&) {}
}  // namespace view
