// The session summary line.
#include "app/summary.hpp"

#include <cinttypes>
#include <cstdio>

#include "app/game.hpp"

namespace app {

// Builds one text line from a game's run record, its cue total and the page on show. The page goes
// in as a 64-bit hash, so a single differing pixel changes the line.
std::uint64_t pageHash(const platform::Page& page) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::uint8_t p : page.pixels) {
        h ^= p;
        h *= 0x100000001b3ull;
    }
    return h;
}

std::string runSummary(const Game& g, double seconds, double framesPerSecond) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "games=%" PRIu64, g.record.gamesPlayed);
    std::string s = buf;
    // The count may pass kMaxGames, so the loop stops at that bound: games= still gives the full
    // number, with at most kMaxGames results after it.
    const std::uint64_t listed = g.record.gamesPlayed < RunRecord::kMaxGames ? g.record.gamesPlayed : RunRecord::kMaxGames;
    for (std::uint64_t i = 0; i < listed; ++i) {
        std::snprintf(buf, sizeof buf, " game%" PRIu64 "=%.0f/%.0f", i + 1,
                      static_cast<double>(g.record.results[i].score), static_cast<double>(g.record.results[i].kills));
        s += buf;
    }
    const platform::Screen& screen = g.rt.screen;
    std::snprintf(buf, sizeof buf, " frames=%" PRIu64 " seconds=%.2f cues=%" PRIu64 " page=%016" PRIx64,
                  g.record.framesDrawn, seconds, g.cues.total,
                  pageHash(platform::visiblePage(screen)));
    s += buf;
    // A rate of 0 is still printed, as fps=0.
    if (framesPerSecond >= 0.0) {
        std::snprintf(buf, sizeof buf, " fps=%.0f", framesPerSecond);
        s += buf;
    }
    return s;
}

}  // namespace app
