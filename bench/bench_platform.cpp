// Screen model benchmarks: clear + copy page, a printed HUD line and a frame's mix of
// dots, boxes and ellipses, each beside a plain memset + memcpy of a page (the floor).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "machine/graphics.hpp"
#include "machine/text.hpp"

namespace {

std::unique_ptr<platform::Runtime> makeRuntime() {
    auto rt = std::make_unique<platform::Runtime>();
    platform::setScreen(*rt, platform::ScreenMode::ega, 0, 1);
    return rt;
}

// The floor every frame benchmark is measured against: clearing page 0 and showing it on
// page 1 as raw memory work (plain memset and memcpy of whole pages).
void BM_Floor(benchmark::State& state) {
    auto rt = makeRuntime();
    auto& pages = rt->screen.pages;
    for (auto _ : state) {
        std::memset(static_cast<void*>(&pages[0]), 0, sizeof(platform::Page));
        benchmark::ClobberMemory();
        std::memcpy(&pages[1], &pages[0], sizeof(platform::Page));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 *
                            static_cast<std::int64_t>(sizeof(platform::Page)));
}
BENCHMARK(BM_Floor);

// What a frame's own clearing costs at most: one whole page cleared with plain memset, no
// copy (a frame shows its page by a flip).
void BM_Clear(benchmark::State& state) {
    auto rt = makeRuntime();
    auto& pages = rt->screen.pages;
    for (auto _ : state) {
        std::memset(static_cast<void*>(&pages[0]), 0, sizeof(platform::Page));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(sizeof(platform::Page)));
}
BENCHMARK(BM_Clear);

void BM_ClearAndCopyPage(benchmark::State& state) {
    auto rt = makeRuntime();
    for (auto _ : state) {
        platform::clearScreen(*rt);
        benchmark::ClobberMemory();
        platform::copyPage(*rt, 0, 1);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 *
                            static_cast<std::int64_t>(sizeof(platform::Page)));
}
BENCHMARK(BM_ClearAndCopyPage);

// The score line of the play text, printed for both eyes.
void BM_PrintScoreLine(benchmark::State& state) {
    auto rt = makeRuntime();
    float score = 12345.0f;
    for (auto _ : state) {
        platform::setTextColour(*rt, 15);
        platform::locate(*rt, 20, 8);
        platform::print(*rt, "Player 1 ", false);
        platform::printNumber(*rt, score);
        platform::locate(*rt, 20, 48);
        platform::print(*rt, "Player 1 ", false);
        platform::printNumber(*rt, score);
        score += 1.0f;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PrintScoreLine);

// A frame's worth of shapes: 300 dots of 3 x 3 pixels, 40 filled boxes (enemies and
// centre dots), 20 small ellipses (shadows and explosion rings).
void BM_DotsBoxesEllipses(benchmark::State& state) {
    auto rt = makeRuntime();
    for (auto _ : state) {
        for (int n = 0; n < 300; ++n) {
            const float sx = 20.0f + static_cast<float>(n % 30) * 20.3f;
            const float sy = 20.0f + static_cast<float>(n / 30) * 31.7f;
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i)
                    platform::pset(*rt, sx + static_cast<float>(i), sy + static_cast<float>(j), n & 15);
        }
        for (int n = 0; n < 40; ++n) {
            const float sx = 30.0f + static_cast<float>(n) * 15.1f;
            platform::line(*rt, sx - 3.0f, 100.0f, sx + 3.0f, 106.0f, 14, platform::LineForm::filledBox);
        }
        for (int n = 0; n < 20; ++n) {
            const float sx = 40.0f + static_cast<float>(n) * 29.0f;
            platform::ellipse(*rt, sx, 300.0f, 4, 4, 0.25f);
            platform::ellipse(*rt, sx, 250.0f, 3 + n % 5, 15);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DotsBoxesEllipses);

}  // namespace
