// The whole state of a run in one object: a test creates it fresh, the program holds one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "machine/runtime.hpp"
#include "play/state.hpp"
#include "screens/screens.hpp"
#include "sound/cues.hpp"
#include "board/lattice.hpp"
#include "render/renderer.hpp"
#include "camera/stereo.hpp"
#include "render/timing.hpp"

namespace app {

// Values of the frame loop: the frame's key and first clock reading, and the key that
// ended the last prompt.
struct FrameState {
    platform::Key frameKey;
    platform::Key promptKey;
    float frameStartTime = 0.0f;
};

// What the run has played so far, for the summary of a headless replay.
struct RunRecord {
    static constexpr std::size_t kMaxGames = 64;  // the summary lists the first 64 games
    std::uint64_t gamesPlayed = 0;
    std::uint64_t framesDrawn = 0;
    // seconds: the game's clock from its first frame to its game over; seed: the random
    // numbers' seed the game was set up with.
    struct Result { float score; float kills; float seconds; std::uint32_t seed; };
    Result results[kMaxGames]{};
    std::uint32_t gameSeed = 0;  // the current game's seed, as set up
};

class BoardPlay;

struct Game {
    platform::Runtime rt;
    camera::ScreenConstants screen;
    board::Lattice lattice;
    camera::Stereo stereo;
    board::RendererColours colours;
    render::DotPlan dotPlan;
    render::FramePages framePages;
    FrameState frame;
    render::FrameRate frameRate;
    play::PlayState play;
    screens::HeadsetKind headsetKind = screens::HeadsetKind::none;
    screens::HeadsetKind givenHeadset = screens::HeadsetKind::none;  // none: the menu asks
    // Tuning kept from an earlier run, by preset: applied right after that preset.
    std::array<std::optional<camera::Tuning>, camera::kPresetCount> keptTuning;
    screens::HighScoreTable scores;
    sound::CueLog cues;
    RunRecord record;
    // The leaderboard the run plays for; null: none, the game plays as it always does.
    BoardPlay* board = nullptr;
};

}  // namespace app
