// The whole state of a run in one object: a test creates it fresh, the program holds one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/runtime.hpp"
#include "play/state.hpp"
#include "screens/screens.hpp"
#include "sound/cues.hpp"
#include "view/lattice.hpp"
#include "view/renderer.hpp"
#include "view/stereo.hpp"

namespace app {

// Values of the frame loop (reset per game) and the run-wide timing values.
struct FrameState {
    platform::Key frameKey;
    platform::Key promptKey;
    float frameCount = 0.0f;
    float gameStartTime = 0.0f;
    float frameStartTime = 0.0f;
    float enemyStepClock = 0.0f;
    float lastEnemyStepTime = 0.0f;
    float lastShotTime = 0.0f;
    float trailExpired = 0.0f;
    std::int16_t enemyStepRan = 0;
    float framesPerSecond = 0.0f;
    float shotTrailTime = 0.15f;  // run-wide
};

// What the run has played so far, for the summary of a headless replay.
struct RunRecord {
    static constexpr std::size_t kMaxGames = 64;  // the summary lists the first 64 games
    std::uint64_t gamesPlayed = 0;
    std::uint64_t framesDrawn = 0;
    struct Result { float score; float kills; };
    Result results[kMaxGames]{};
};

struct Game {
    platform::Runtime rt;
    view::ScreenConstants screen;
    view::Lattice lattice;
    view::Stereo stereo;
    view::RendererColours colours;
    FrameState frame;
    play::Player player;
    play::Enemies enemies;
    play::Scoring scoring;
    play::Lives lives;
    play::Difficulty difficulty;
    play::Toggles toggles;
    std::int16_t headsetKind = 0;
    // Tuning kept from an earlier run, by preset: applied right after that preset.
    std::array<std::optional<view::Tuning>, view::kPresetCount> keptTuning;
    screens::HighScoreTable scores;
    sound::CueLog cues;
    RunRecord record;
};

}  // namespace app
