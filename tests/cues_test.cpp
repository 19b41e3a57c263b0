// The sound cues: each string's notes, pitches and lengths, the log, the jingle draw, and
// which jingle the first shots of a game wait for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "machine/music.hpp"
#include "machine/runtime.hpp"
#include "sound/cues.hpp"
#include "test_host.hpp"

namespace {

using sound::Cue;

// One expected note: octave and semitone (C = 0), or a rest (octave -1); its length 1/n.
struct N {
    int octave;
    int semitone;
    int length;
};
constexpr int C = 0, D = 2, Ds = 3, F = 5, Fs = 6, G = 7, Gs = 8, As = 10;
N rest(int length) { return {-1, 0, length}; }

constexpr float kOctave6[12] = {4186, 4435, 4699, 4978, 5274, 5588, 5920, 6272, 6645, 7040, 7459, 7902};

struct CueCase {
    Cue cue;
    const char* text;
    int tempo;
    std::vector<N> notes;
    float seconds;  // the whole length, as the table rounds it
};

std::vector<CueCase> cases() {
    const int l = 16;
    return {
        {Cue::shotCue, "o5 mb l64 t240 c<gc<gc<gc<gc<gc", 240,
         {{5, C, 64}, {4, G, 64}, {4, C, 64}, {3, G, 64}, {3, C, 64}, {2, G, 64}, {2, C, 64}, {1, G, 64},
          {1, C, 64}, {0, G, 64}, {0, C, 64}},
         0.172f},
        {Cue::explosionCue, "o2 mb l64 t150 c<c<cl32c", 150, {{2, C, 64}, {1, C, 64}, {0, C, 64}, {0, C, 32}}, 0.125f},
        {Cue::spawnRateCue, "o2 mb t160 l64 fp64fp64fp64", 160,
         {{2, F, 64}, rest(64), {2, F, 64}, rest(64), {2, F, 64}, rest(64)}, 0.141f},
        {Cue::extraLifeCue, "o3 mb t160 l32 cg>c", 160, {{3, C, 32}, {3, G, 32}, {4, C, 32}}, 0.141f},
        {Cue::fasterEnemiesCue, "o2 mb t160 l24 f#dc", 160, {{2, Fs, 24}, {2, D, 24}, {2, C, 24}}, 0.188f},
        {Cue::jingleA, "mb o1l16t150 CP16<C>CP16C<CP16>D#P16<D#P16>D#FP16<A#>L4C", 150,
         {{1, C, l}, rest(16), {0, C, l}, {1, C, l}, rest(16), {1, C, l}, {0, C, l}, rest(16), {1, Ds, l},
          rest(16), {0, Ds, l}, rest(16), {1, Ds, l}, {1, F, l}, rest(16), {0, As, l}, {1, C, 4}},
         2.0f},
        {Cue::jingleB, "mb o0l16t150 f>cf cf>c <f>cf cf>c p16 c<g#gd#l4f", 150,
         {{0, F, l}, {1, C, l}, {1, F, l}, {1, C, l}, {1, F, l}, {2, C, l}, {1, F, l}, {2, C, l}, {2, F, l},
          {2, C, l}, {2, F, l}, {3, C, l}, rest(16), {3, C, l}, {2, Gs, l}, {2, G, l}, {2, Ds, l}, {2, F, 4}},
         2.1f},
        {Cue::jingleC, "mb o1l16t150 c<c>gp16 c<c>gc<g>cgp16 c<a#>d#<a#>f<g>d#<g>d<c>gl4c", 150,
         {{1, C, l}, {0, C, l}, {1, G, l}, rest(16), {1, C, l}, {0, C, l}, {1, G, l}, {1, C, l}, {0, G, l},
          {1, C, l}, {1, G, l}, rest(16), {1, C, l}, {0, As, l}, {1, Ds, l}, {0, As, l}, {1, F, l}, {0, G, l},
          {1, Ds, l}, {0, G, l}, {1, D, l}, {0, C, l}, {1, G, l}, {1, C, 4}},
         2.7f},
    };
}

TEST(CuesTest, EachStringPlaysItsNotes) {
    for (const CueCase& c : cases()) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(sound::cueString(c.cue), c.text);
        platform::MusicSettings settings;  // a cue may not rely on settings left by another
        settings.octave = 6;
        settings.length = 1;
        settings.tempo = 255;
        std::vector<platform::Note> notes(platform::kMaxNotesPerString);
        std::size_t count = 0;
        ASSERT_TRUE(platform::parseMusic(sound::cueString(c.cue), settings, notes.data(), count));
        EXPECT_TRUE(settings.background);
        ASSERT_EQ(count, c.notes.size());
        float total = 0.0f;
        for (std::size_t i = 0; i < count; ++i) {
            SCOPED_TRACE(i);
            const N& want = c.notes[i];
            const platform::Note& got = notes[i];
            EXPECT_NEAR(got.seconds, 240.0f / (static_cast<float>(want.length) * static_cast<float>(c.tempo)), 1e-6f);
            if (want.octave < 0) {
                EXPECT_EQ(got.frequency, 0.0f);
            } else {
                // Octave 6 halved once per octave down, then rounded to whole hertz.
                const float exact = std::ldexp(kOctave6[want.semitone], want.octave - 6);
                EXPECT_NEAR(got.frequency, exact, 0.5f);
                EXPECT_EQ(got.frequency, std::floor(got.frequency));
            }
            total += got.seconds;
        }
        EXPECT_NEAR(total, c.seconds, 0.0051f);
    }
}

TEST(CuesTest, ShotEndsOnTheLowestC) {
    platform::MusicSettings settings;
    platform::Note notes[platform::kMaxNotesPerString];
    std::size_t count = 0;
    ASSERT_TRUE(platform::parseMusic(sound::cueString(Cue::shotCue), settings, notes, count));
    ASSERT_EQ(count, 11u);
    EXPECT_EQ(notes[10].frequency, 65.0f);
    float total = 0.0f;
    for (std::size_t i = 0; i < count; ++i) total += notes[i].seconds;
    EXPECT_NEAR(total, 0.171875f, 1e-6f);
    // ... and the A of octave 2 of the spawn-rate cue's octave is 440 Hz.
    EXPECT_EQ(platform::notePitch(2, 9), 440.0f);
}

// Started cues are logged in order and queued one after another.
TEST(CuesTest, PlayCueLogsAndQueues) {
    auto rt = std::make_unique<platform::Runtime>();
    sound::CueLog log;
    sound::playCue(sound::cueSinkOf(*rt, log), Cue::shotCue);
    sound::playCue(sound::cueSinkOf(*rt, log), Cue::explosionCue);
    sound::playCue(sound::cueSinkOf(*rt, log), Cue::explosionCue);
    EXPECT_EQ(log.total, 3u);
    EXPECT_EQ(log.recent[0], Cue::shotCue);
    EXPECT_EQ(log.recent[1], Cue::explosionCue);
    EXPECT_EQ(log.recent[2], Cue::explosionCue);
    platform::Note queued[64];
    ASSERT_EQ(platform::queuedNotes(rt->music, queued, 64), 19u);
    EXPECT_EQ(queued[10].frequency, 65.0f);   // the shot's last note
    EXPECT_EQ(queued[11].frequency, 262.0f);  // then the first explosion
    EXPECT_EQ(rt->errorFlag, 0);
}

// k = floor(r * 3) picks A, B or C.
TEST(CuesTest, JingleChoiceFromTheDraw) {
    const struct { float draw; Cue want; } cases[] = {
        {0.0f, Cue::jingleA},        {0.33f, Cue::jingleA}, {1.0f / 3.0f, Cue::jingleB},
        {0.66f, Cue::jingleB},       {0.67f, Cue::jingleC}, {0.99999994f, Cue::jingleC},
    };
    for (const auto& c : cases) EXPECT_EQ(sound::jingleOf(c.draw), c.want) << "draw " << c.draw;
}

// The jingle that opens a game lets the shots right after it wait for it; the pause's jingle
// does not, and a cue dropped for being late still counts as started.
TEST(CuesTest, ShotsWaitForTheOpeningJingleOnly) {
    for (const sound::JingleFor use : {sound::JingleFor::opening, sound::JingleFor::pause}) {
        SCOPED_TRACE(use == sound::JingleFor::opening ? "opening" : "pause");
        auto rt = std::make_unique<platform::Runtime>();
        sound::CueLog log;
        sound::playJingle(sound::cueSinkOf(*rt, log), Cue::jingleC, use);  // 2.7 s
        sound::playCue(sound::cueSinkOf(*rt, log), Cue::shotCue);
        platform::Note queued[64];
        const std::size_t n = platform::queuedNotes(rt->music, queued, 64);
        EXPECT_EQ(n, use == sound::JingleFor::opening ? 24u + 11u : 24u);
        EXPECT_EQ(rt->music.droppedCues, use == sound::JingleFor::opening ? 0u : 1u);
        EXPECT_EQ(log.total, 2u);
    }
}

}  // namespace
