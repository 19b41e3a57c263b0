// One complete frame of play (its page's last frame erased, both eyes' lattice, after-drawing,
// play text, page flip) beside the floor of clearing and copying a page's pixels.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/game.hpp"
#include "machine/graphics.hpp"
#include "play/play.hpp"
#include "board/lattice.hpp"
#include "render/renderer.hpp"
#include "camera/stereo.hpp"

namespace {

// A game as it stands in the middle of play: the player, its shadow and aim marker, and a
// few enemies with their shadows, written as codes.
std::unique_ptr<app::Game> playingGame() {
    auto g = std::make_unique<app::Game>();
    platform::setScreen(g->rt, platform::ScreenMode::ega, 0, 1);
    board::resetLattice(g->lattice);
    camera::applyStereoPresets(g->stereo, g->screen, camera::HeadsetKind::other);
    board::resetRendererColours(g->colours, g->lattice);
    board::Lattice& l = g->lattice;
    l.cells[3][2][1].code = board::code::player;
    l.cells[3][6][1].code = board::code::shadow;
    l.cells[3][2][8].code = board::code::aimMarker;
    const int enemies[][3] = {{1, 1, 8}, {5, 3, 6}, {2, 4, 3}, {6, 5, 8}};
    for (const auto& e : enemies) {
        l.cells[e[0]][e[1]][e[2]].code = board::code::enemy;
        l.cells[e[0]][board::kFloorRow][e[2]].code = board::code::shadow;
    }
    return g;
}

void BM_Frame(benchmark::State& state) {
    auto game = playingGame();
    app::Game& g = *game;
    const play::Services services = play::machineServices(g.rt, g.cues);
    for (auto _ : state) {
        render::beginFrame(g.rt, g.framePages);
        render::drawFrame(g.rt, g.dotPlan, g.lattice, g.colours, g.stereo, g.screen, g.play.lives.deathCountdown == 0.0f,
                          &g.framePages);
        play::ageCells(g.play, g.lattice, g.stereo, g.screen);
        play::afterDrawing(g.play, g.lattice, g.colours);
        play::drawPlayText(services, g.play, g.stereo);
        render::showFrame(g.rt, g.framePages, true);
        benchmark::DoNotOptimize(platform::visiblePage(g.rt.screen).pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Frame);


}  // namespace
