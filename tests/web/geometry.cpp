// Test tool: where the game draws a lattice cell's shape with the Other headset preset,
// untuned, in both halves of the picture. Prints one JSON object for the cells named on
// the command line as X,Y,Z: {"X,Y,Z": {"left": [x, y], "right": [x, y]}, ...}.
// X,Y,Z:MOVES gives the place after the player made those moves from the start (L R U D
// I O: left, right, up, down, in, out), as the camera follows it.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "play/play.hpp"
#include "play/state.hpp"
#include "board/lattice.hpp"
#include "render/renderer.hpp"
#include "camera/stereo.hpp"

namespace {

bool move(char m, play::Direction& d) {
    constexpr struct {
        char letter;
        play::Direction direction;
    } kMoves[] = {{'L', play::Direction::left}, {'R', play::Direction::right}, {'U', play::Direction::up},
                  {'D', play::Direction::down}, {'I', play::Direction::in},    {'O', play::Direction::out}};
    for (const auto& entry : kMoves) {
        if (entry.letter == m) {
            d = entry.direction;
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::printf("{");
    for (int i = 1; i < argc; ++i) {
        camera::Stereo stereo;
        camera::applyStereoPresets(stereo, camera::ScreenConstants{}, camera::HeadsetKind::other);
        board::Lattice lattice;
        board::resetLattice(lattice);
        int x = 0, y = 0, z = 0;
        if (std::sscanf(argv[i], "%d,%d,%d", &x, &y, &z) != 3 || x < 1 || x > 6 || y < 1 || y > 6 || z < 1 ||
            z > 8) {
            std::fprintf(stderr, "geometry: bad cell %s (X,Y,Z[:MOVES])\n", argv[i]);
            return 2;
        }
        if (const char* moves = std::strchr(argv[i], ':')) {
            play::PlayState state;
            board::RendererColours colours;
            play::placePlayer(state, lattice);
            for (const char* m = moves + 1; *m != '\0'; ++m) {
                play::Direction d{};
                if (!move(*m, d)) {
                    std::fprintf(stderr, "geometry: bad move %c in %s (L R U D I O)\n", *m, argv[i]);
                    return 2;
                }
                play::movePlayer(state, lattice, colours, stereo, d);
            }
            camera::updateEyes(stereo);  // as every frame does
        }
        const camera::CellProjection p = camera::projectCell(stereo, camera::ScreenConstants{}, lattice.cells[x][y][z]);
        std::printf("%s\"%s\": {\"left\": [%d, %d], \"right\": [%d, %d]}", i > 1 ? ", " : "", argv[i],
                    static_cast<int>(std::nearbyint(p.leftScreenX)), static_cast<int>(std::nearbyint(p.screenY)),
                    static_cast<int>(std::nearbyint(p.rightScreenX)), static_cast<int>(std::nearbyint(p.screenY)));
    }
    std::printf("}\n");
    return 0;
}
