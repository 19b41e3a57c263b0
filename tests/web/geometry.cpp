// Test tool: where the game draws a lattice cell's shape with the Other headset preset,
// untuned, in both halves of the picture. Prints one JSON object for the cells named on
// the command line as X,Y,Z: {"X,Y,Z": {"left": [x, y], "right": [x, y]}, ...}.
#include <cmath>
#include <cstdio>

#include "view/lattice.hpp"
#include "view/stereo.hpp"

int main(int argc, char** argv) {
    view::Stereo stereo;
    view::applyStereoPresets(stereo, view::ScreenConstants{}, view::HeadsetKind::other);
    view::Lattice lattice;
    view::resetLattice(lattice);
    std::printf("{");
    for (int i = 1; i < argc; ++i) {
        int x = 0, y = 0, z = 0;
        if (std::sscanf(argv[i], "%d,%d,%d", &x, &y, &z) != 3 || x < 1 || x > 6 || y < 1 || y > 6 || z < 1 ||
            z > 8) {
            std::fprintf(stderr, "geometry: bad cell %s (X,Y,Z)\n", argv[i]);
            return 2;
        }
        const view::CellProjection p = view::projectCell(stereo, view::ScreenConstants{}, lattice.cells[x][y][z]);
        std::printf("%s\"%d,%d,%d\": {\"left\": [%d, %d], \"right\": [%d, %d]}", i > 1 ? ", " : "", x, y, z,
                    static_cast<int>(std::nearbyint(p.leftScreenX)), static_cast<int>(std::nearbyint(p.screenY)),
                    static_cast<int>(std::nearbyint(p.rightScreenX)), static_cast<int>(std::nearbyint(p.screenY)));
    }
    std::printf("}\n");
    return 0;
}
