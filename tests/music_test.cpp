// The music service: parsing, pitch, timing, the queue and the synthesiser; the WAV writer.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "machine/music.hpp"
#include "machine/runtime.hpp"
#include "files/wav.hpp"
#include "sound/cues.hpp"

using platform::MusicQueue;
using platform::MusicSettings;
using platform::Note;

namespace {

constexpr const char* kShot = "o5 mb l64 t240 c<gc<gc<gc<gc<gc";
constexpr const char* kExplosion = "o2 mb l64 t150 c<c<cl32c";
constexpr const char* kJingleC = "mb o1l16t150 c<c>gp16 c<c>gc<g>cgp16 c<a#>d#<a#>f<g>d#<g>d<c>gl4c";

std::vector<Note> parse(const std::string& text, MusicSettings& s, bool& ok) {
    std::vector<Note> notes(platform::kMaxNotesPerString);
    std::size_t n = 0;
    ok = platform::parseMusic(text, s, notes.data(), n);
    notes.resize(n);
    return notes;
}

float totalSeconds(const std::vector<Note>& notes) {
    float t = 0.0f;
    for (const Note& n : notes) t += n.seconds;
    return t;
}

std::vector<Note> snapshot(MusicQueue& q) {
    std::vector<Note> notes(MusicQueue::kCapacity);
    notes.resize(platform::queuedNotes(q, notes.data(), notes.size()));
    return notes;
}

std::vector<float> render(MusicQueue& q, platform::Synth& synth, std::size_t frames) {
    std::vector<float> out(frames, 99.0f);
    platform::renderAudio(q, synth, out.data(), frames);
    return out;
}

float maxJump(const std::vector<float>& v, std::size_t from, std::size_t to) {
    float m = 0.0f;
    for (std::size_t i = from + 1; i < to; ++i) m = std::max(m, std::fabs(v[i] - v[i - 1]));
    return m;
}

}  // namespace

// The last note of one string parsed from the defaults (O4, L4, T120: a quarter is 0.5 s).
struct ParseCase {
    const char* text;
    std::size_t count;
    float frequency, seconds, soundSeconds;
};

TEST(MusicParse, EachConstruct) {
    const ParseCase cases[] = {
        {"o2a", 1, 440.0f, 0.5f, 0.4375f},
        {"a", 1, 1760.0f, 0.5f, 0.4375f},       // default octave 4
        {"o2a#", 1, 466.0f, 0.5f, 0.4375f},     // 7459 / 16 = 466.19
        {"o2a+", 1, 466.0f, 0.5f, 0.4375f},
        {"o2a-", 1, 415.0f, 0.5f, 0.4375f},     // G#: 6645 / 16 = 415.31
        {"o2b+", 1, 523.0f, 0.5f, 0.4375f},     // C of octave 3
        {"o2c-", 1, 247.0f, 0.5f, 0.4375f},     // B of octave 1
        {"o0c-", 1, 65.0f, 0.5f, 0.4375f},      // clamped to the table
        {"o6b#", 1, 7902.0f, 0.5f, 0.4375f},
        {"o0<c", 1, 65.0f, 0.5f, 0.4375f},      // octave stays at 0
        {"o6>c", 1, 4186.0f, 0.5f, 0.4375f},    // octave stays at 6
        {"o3<c>>a", 2, 1760.0f, 0.5f, 0.4375f},
        {"O 2 L 8 A", 1, 440.0f, 0.25f, 0.21875f},  // spaces, upper case
        {"o2 l8 a4", 1, 440.0f, 0.5f, 0.4375f},     // per-note length
        {"o2 a8a", 2, 440.0f, 0.5f, 0.4375f},       // ... for that note only
        {"o2 a.", 1, 440.0f, 0.75f, 0.65625f},
        {"o2 a8..", 1, 440.0f, 0.5625f, 0.4921875f},
        {"t60 o2 a", 1, 440.0f, 1.0f, 0.875f},
        {"p8", 1, 0.0f, 0.25f, 0.0f},
        {"p4.", 1, 0.0f, 0.75f, 0.0f},
        {"n0", 1, 0.0f, 0.5f, 0.0f},
        {"n1", 1, 65.0f, 0.5f, 0.4375f},
        {"n34", 1, 440.0f, 0.5f, 0.4375f},
        {"n84", 1, 7902.0f, 0.5f, 0.4375f},
        {"o2 ml a", 1, 440.0f, 0.5f, 0.5f},
        {"o2 ms a", 1, 440.0f, 0.5f, 0.375f},
        {"o2 ms mn a", 1, 440.0f, 0.5f, 0.4375f},
        {"mb mf o2 a", 1, 440.0f, 0.5f, 0.4375f},
        {"c<", 1, 1046.0f, 0.5f, 0.4375f},
        {"mb o3", 0, 0.0f, 0.0f, 0.0f},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        MusicSettings s;
        bool ok = false;
        const auto notes = parse(c.text, s, ok);
        ASSERT_TRUE(ok);
        ASSERT_EQ(notes.size(), c.count);
        if (c.count == 0) continue;
        EXPECT_EQ(notes.back().frequency, c.frequency);
        EXPECT_FLOAT_EQ(notes.back().seconds, c.seconds);
        EXPECT_FLOAT_EQ(notes.back().soundSeconds, c.soundSeconds);
    }
}

TEST(MusicParse, SettingsPersistAndModeFlags) {
    MusicSettings s;
    bool ok = false;
    parse("o2 l8 t60 mb ms", s, ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(s.background);
    const auto notes = parse("a", s, ok);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].frequency, 440.0f);
    EXPECT_FLOAT_EQ(notes[0].seconds, 0.5f);
    EXPECT_FLOAT_EQ(notes[0].soundSeconds, 0.375f);
    parse("mf", s, ok);
    EXPECT_FALSE(s.background);
}

TEST(MusicParse, SyntaxErrorsFailWholeAndKeepSettings) {
    const char* bad[] = {"o9", "x", "l0", "t300", "t31", "l65", "p0", "p", "o", "n85",
                         "mx", "m", "c0", "c65", "a$", "o2 l8 c d e x", "o3 l16 t200 a p"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        MusicSettings s;
        s.octave = 1;
        s.length = 32;
        s.tempo = 90;
        bool ok = true;
        const auto notes = parse(text, s, ok);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(notes.empty());
        EXPECT_EQ(s.octave, 1);
        EXPECT_EQ(s.length, 32);
        EXPECT_EQ(s.tempo, 90);
    }
}

TEST(MusicPitch, TableAndHalving) {
    struct Case { int octave, semitone; float hz; };
    const Case cases[] = {
        {6, 0, 4186.0f}, {6, 9, 7040.0f}, {6, 11, 7902.0f},
        {2, 9, 440.0f}, {0, 0, 65.0f},
        {5, 1, 2218.0f},  // 2217.5: ties go to even
        {4, 0, 1046.0f},  // 1046.5
        {0, 11, 123.0f},  // 123.47
        {1, 1, 139.0f},   // 138.59
        {2, 6, 370.0f},   // 370.0
        {-1, 0, 65.0f}, {7, 0, 7902.0f},  // clamped to the table
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "octave " << c.octave << " semitone " << c.semitone);
        EXPECT_EQ(platform::notePitch(c.octave, c.semitone), c.hz);
    }
}

TEST(MusicParse, GameCueLengths) {
    struct Case { const char* text; std::size_t count; float seconds; float lastHz; };
    const Case cases[] = {
        {kShot, 11, 0.172f, 65.0f},
        {kExplosion, 4, 0.125f, 65.0f},
        {"o2 mb t160 l64 fp64fp64fp64", 6, 0.141f, 0.0f},
        {"o3 mb t160 l32 cg>c", 3, 0.141f, 1046.0f},
        {"o2 mb t160 l24 f#dc", 3, 0.188f, 262.0f},
        {"mb o1l16t150 CP16<C>CP16C<CP16>D#P16<D#P16>D#FP16<A#>L4C", 17, 2.0f, 131.0f},
        {"mb o0l16t150 f>cf cf>c <f>cf cf>c p16 c<g#gd#l4f", 18, 2.1f, 349.0f},
        {kJingleC, 24, 2.7f, 131.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MusicSettings s;
        bool ok = false;
        const auto notes = parse(c.text, s, ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(notes.size(), c.count);
        EXPECT_NEAR(totalSeconds(notes), c.seconds, 0.001f);
        EXPECT_EQ(notes.back().frequency, c.lastHz);
    }
}

class MusicQueueTest : public testing::Test {
protected:
    std::unique_ptr<platform::Runtime> rt = std::make_unique<platform::Runtime>();
    MusicQueue& q() { return rt->music; }
};

TEST_F(MusicQueueTest, BadStringRecordsError5AndQueuesNothing) {
    for (const char* text : {"o9", "x", "l0", "t300", "o2 cde x"}) {
        SCOPED_TRACE(text);
        rt->errorFlag = 0;
        platform::playMusic(*rt, text);
        EXPECT_EQ(rt->errorFlag, platform::err::illegalFunctionCall);
        EXPECT_TRUE(snapshot(q()).empty());
    }
    rt->errorFlag = 0;
    platform::playMusic(*rt, "c<");
    EXPECT_EQ(rt->errorFlag, 0);
    EXPECT_EQ(snapshot(q()).size(), 1u);
}

TEST_F(MusicQueueTest, StringsQueueInOrder) {
    platform::playMusic(*rt, kShot);
    platform::playMusic(*rt, kExplosion);
    const auto notes = snapshot(q());
    ASSERT_EQ(notes.size(), 15u);
    EXPECT_EQ(notes[0].frequency, 2093.0f);
    EXPECT_EQ(notes[10].frequency, 65.0f);
    EXPECT_EQ(notes[11].frequency, 262.0f);
    EXPECT_FLOAT_EQ(notes[14].seconds, 0.05f);
    platform::clearQueue(q());
    EXPECT_TRUE(snapshot(q()).empty());
}

TEST_F(MusicQueueTest, HoldsAJingleAndRapidFire) {
    platform::playMusic(*rt, kJingleC);
    for (int i = 0; i < 30; ++i) platform::playMusic(*rt, kShot);
    EXPECT_EQ(q().droppedCues, 0u);
    EXPECT_EQ(snapshot(q()).size(), 24u + 30u * 11u);
}

TEST_F(MusicQueueTest, OverflowDropsTheWholeCueAndKeepsEarlierNotes) {
    platform::playMusic(*rt, "t32 l1 c");  // 7.5 s
    platform::playMusic(*rt, "t32 l2 c c");  // 7.5 s more: over 12 s
    EXPECT_EQ(q().droppedCues, 1u);
    ASSERT_EQ(snapshot(q()).size(), 1u);
    while (q().droppedCues == 1u) platform::playMusic(*rt, kShot);  // fill up to the limit
    const auto notes = snapshot(q());
    EXPECT_EQ((notes.size() - 1) % 11, 0u);  // whole cues only
    EXPECT_LE(totalSeconds(notes), MusicQueue::kCapacitySeconds);
    EXPECT_FLOAT_EQ(notes[0].seconds, 7.5f);

    // Once time has played, a cue fits again.
    platform::Synth synth;
    render(q(), synth, 48000);
    const std::uint64_t dropped = q().droppedCues;
    platform::playMusic(*rt, kShot);
    EXPECT_EQ(q().droppedCues, dropped);
    EXPECT_EQ(snapshot(q()).size(), notes.size() + 11u);
}

// A cue starts within kMaxCueDelaySeconds of being asked for, or is dropped whole. An effect
// does not count an opening jingle ahead of it; plain music waits for anything.
TEST_F(MusicQueueTest, CuesStartWithinHalfASecondOrNotAtAll) {
    using platform::Voice;
    constexpr const char* kJingleA = "mb o1l16t150 CP16<C>CP16C<CP16>D#P16<D#P16>D#FP16<A#>L4C";
    struct Case {
        const char* name;
        const char* ahead;     // queued first, or ""
        Voice aheadVoice;
        int shots;             // shot effects then played at once
        double renderSeconds;  // then played for this long
        int moreShots;         // and these shots played after that
        const char* last;      // queued at the end, or ""
        Voice lastVoice;
        std::size_t queuedShots;
        bool lastQueued;
        std::uint64_t dropped;
    };
    const Case cases[] = {
        // Waits of 0, 0.17 and 0.34 s let a shot in; 0.52 s does not (a shot lasts 0.17 s).
        {"burst", "", Voice::music, 10, 0.0, 0, "", Voice::music, 3, false, 7},
        // The jingle that opens a game does not count: the same three shots follow it...
        {"behind the opening jingle", kJingleC, Voice::opening, 10, 0.0, 0, "", Voice::music, 3, false, 7},
        // ...but any other jingle, or music, does.
        {"behind the pause's jingle", kJingleC, Voice::jingle, 10, 0.0, 0, "", Voice::music, 0, false, 10},
        {"behind music", kJingleC, Voice::music, 2, 0.0, 0, "", Voice::music, 0, false, 2},
        // Once the head shot has played for a while, the next fits again...
        {"after playing", "", Voice::music, 3, 0.05, 1, "", Voice::music, 4, false, 0},
        // ...but not while the notes ahead still hold more than the limit.
        {"still behind", "", Voice::music, 4, 0.01, 1, "", Voice::music, 3, false, 2},
        // A jingle is dropped behind 0.52 s of shots, and kept behind 0.34 s.
        {"jingle late", "", Voice::music, 3, 0.0, 0, kJingleC, Voice::jingle, 3, false, 1},
        {"jingle in time", "", Voice::music, 2, 0.0, 0, kJingleC, Voice::jingle, 2, true, 0},
        // A game opened while the pause's jingle still plays starts without its own.
        {"opening late", kJingleA, Voice::jingle, 0, 0.0, 0, kJingleC, Voice::opening, 0, false, 1},
        // Plain music is never dropped for waiting.
        {"music waits", "", Voice::music, 3, 0.0, 0, kJingleC, Voice::music, 3, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::clearQueue(q());
        q().droppedCues = 0;
        std::size_t aheadNotes = 0;
        if (*c.ahead != '\0') {
            platform::playMusic(*rt, c.ahead, c.aheadVoice);
            aheadNotes = snapshot(q()).size();
        }
        for (int i = 0; i < c.shots; ++i) platform::playMusic(*rt, kShot, Voice::effect);
        const std::size_t before = snapshot(q()).size();
        platform::Synth synth;
        render(q(), synth, static_cast<std::size_t>(c.renderSeconds * platform::kSampleRate));
        const std::size_t played = before - snapshot(q()).size();
        for (int i = 0; i < c.moreShots; ++i) platform::playMusic(*rt, kShot, Voice::effect);
        std::size_t lastNotes = 0;
        if (*c.last != '\0') {
            const std::size_t without = snapshot(q()).size();
            platform::playMusic(*rt, c.last, c.lastVoice);
            lastNotes = snapshot(q()).size() - without;
        }
        EXPECT_EQ(q().droppedCues, c.dropped);
        EXPECT_EQ(snapshot(q()).size() + played, aheadNotes + 11u * c.queuedShots + lastNotes);
        EXPECT_EQ(lastNotes > 0, c.lastQueued);
    }
}

// The output stage leaves everything up to the knee alone and never reaches the ceiling.
TEST(MusicLimiter, PassesQuietSamplesAndBendsLoudOnesBelowTheCeiling) {
    for (float v : {0.0f, 0.25f, -0.5f, platform::kLimiterKnee, -platform::kLimiterKnee}) {
        EXPECT_EQ(platform::softLimit(v), v) << v;
    }
    float previous = platform::kLimiterKnee;
    for (float v = platform::kLimiterKnee + 0.001f; v < 1000.0f; v *= 1.05f) {
        const float out = platform::softLimit(v);
        ASSERT_GE(out, previous) << v;   // never folds back
        ASSERT_LT(out, platform::kLimiterCeiling) << v;
        ASSERT_LE(out, v) << v;
        EXPECT_EQ(platform::softLimit(-v), -out) << v;
        previous = out;
    }
    // Smooth at the knee: just above it the slope is still about 1.
    const float k = platform::kLimiterKnee;
    EXPECT_NEAR((platform::softLimit(k + 0.001f) - k) / 0.001f, 1.0f, 0.02f);
}

// At the default volume every cue peaks below the knee, so the limiter never touches it;
// at full volume the loudest cue is bent below full scale.
TEST_F(MusicQueueTest, DefaultVolumeUntouchedAndFullVolumeBelowFullScale) {
    for (int c = 0; c <= static_cast<int>(sound::Cue::jingleC); ++c) {
        const auto cue = static_cast<sound::Cue>(c);
        for (const float volume : {0.35f, 1.0f}) {
            SCOPED_TRACE(std::string(sound::cueString(cue)) + " at " + std::to_string(volume));
            platform::clearQueue(q());
            platform::playMusic(*rt, sound::cueString(cue));
            platform::Synth synth;
            synth.volume = volume;
            float peak = 0.0f;
            for (float v : render(q(), synth, 48000 * 3)) peak = std::max(peak, std::fabs(v));
            if (volume < 0.5f) EXPECT_LT(peak, platform::kLimiterKnee);
            else EXPECT_LT(peak, platform::kLimiterCeiling);
            EXPECT_GT(peak, 0.1f);
        }
    }
}

TEST_F(MusicQueueTest, RenderConsumesSampleAccurately) {
    platform::playMusic(*rt, kShot);  // 11 notes of 750 samples
    platform::Synth synth;
    render(q(), synth, 11 * 750 - 1);
    EXPECT_EQ(snapshot(q()).size(), 1u);
    render(q(), synth, 1);
    EXPECT_TRUE(snapshot(q()).empty());

    // 64 notes of 689.0625 samples at 44.1 kHz: the fractions carry, one second exactly.
    platform::playMusic(*rt, "t240 l64" + std::string(64, 'c'));
    synth.sampleRate = 44100;
    for (int i = 0; i < 44099; i += 1000) render(q(), synth, static_cast<std::size_t>(std::min(1000, 44099 - i)));
    EXPECT_EQ(snapshot(q()).size(), 1u);
    render(q(), synth, 1);
    EXPECT_TRUE(snapshot(q()).empty());
}

TEST_F(MusicQueueTest, OutputBoundedAndSilentWhenEmptyOrMuted) {
    platform::Synth synth;
    const auto empty = render(q(), synth, 4800);
    for (float v : empty) ASSERT_EQ(v, 0.0f);

    synth.volume = 1.0f;
    platform::playMusic(*rt, "o0 l8 t120 c o6 b mn o0 ml c o6 ms b");
    platform::playMusic(*rt, kJingleC);
    const auto loud = render(q(), synth, 48000 * 4);
    float peak = 0.0f;
    for (float v : loud) {
        ASSERT_TRUE(std::isfinite(v));
        ASSERT_LE(std::fabs(v), 1.0f);
        peak = std::max(peak, std::fabs(v));
    }
    EXPECT_GT(peak, 0.3f);
    EXPECT_TRUE(snapshot(q()).empty());
    const auto tail = render(q(), synth, 4800);  // the last note's tail has died away
    EXPECT_LT(std::fabs(tail.back()), 1e-4f);

    platform::Synth muted;
    muted.muted = true;
    platform::playMusic(*rt, kShot);
    for (float v : render(q(), muted, 11 * 750)) ASSERT_EQ(v, 0.0f);
    EXPECT_TRUE(snapshot(q()).empty());
}

TEST_F(MusicQueueTest, A440SoundsAt440Hz) {
    platform::playMusic(*rt, "o2 l1 t60 a");  // 4 s
    platform::Synth synth;
    const auto out = render(q(), synth, 24000);
    int crossings = 0;
    for (std::size_t i = 4800 + 1; i < 19200; ++i)
        if ((out[i - 1] < 0.0f) != (out[i] < 0.0f)) ++crossings;
    EXPECT_NEAR(crossings / 0.3 / 2.0, 440.0, 440.0 * 0.02);
}

TEST_F(MusicQueueTest, NoClicksAtNoteEdges) {
    // C0 after a rest: it starts at sample 24000 (phase 0) and stops sounding 7/8 in, at
    // phase 28.44 cycles, clear of the square's own edges.
    platform::playMusic(*rt, "t120 o0 p4 c4");
    platform::Synth synth;
    const auto out = render(q(), synth, 48000 + 4800);
    const std::size_t start = 24000, stop = 24000 + 21000;
    EXPECT_GT(maxJump(out, start + 4800, start + 9600), 0.05f);  // the square's own edges
    EXPECT_LT(maxJump(out, start - 24, start + 24), 0.02f);
    EXPECT_LT(maxJump(out, stop - 24, stop + 24), 0.02f);
}

TEST(Wav, WritesHeaderAndClampedSamples) {
    const std::string path = (std::filesystem::temp_directory_path() / "zarn3d_music_test.wav").string();
    platform::WavWriter wav;
    ASSERT_TRUE(platform::wavOpen(wav, path, 22050).ok());
    const float samples[] = {0.0f, 1.0f, -2.0f, NAN, 0.5f};
    ASSERT_TRUE(platform::wavAppend(wav, samples, 5));
    ASSERT_TRUE(platform::wavClose(wav));
    EXPECT_FALSE(platform::wavAppend(wav, samples, 1));  // closed

    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::array<unsigned char, 64> b{};
    const std::size_t size = std::fread(b.data(), 1, b.size(), f);
    std::fclose(f);
    std::filesystem::remove(path);
    ASSERT_EQ(size, 44u + 10u);
    auto u32 = [&](std::size_t i) {
        return static_cast<unsigned>(b[i]) | static_cast<unsigned>(b[i + 1]) << 8 |
               static_cast<unsigned>(b[i + 2]) << 16 | static_cast<unsigned>(b[i + 3]) << 24;
    };
    auto s16 = [&](std::size_t i) { return static_cast<std::int16_t>(b[i] | b[i + 1] << 8); };
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()), 4), "RIFF");
    EXPECT_EQ(u32(4), 36u + 10u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 8), 8), "WAVEfmt ");
    EXPECT_EQ(u32(24), 22050u);
    EXPECT_EQ(u32(28), 44100u);
    EXPECT_EQ(s16(20), 1);   // PCM
    EXPECT_EQ(s16(22), 1);   // mono
    EXPECT_EQ(s16(34), 16);  // bits
    EXPECT_EQ(u32(40), 10u);
    const std::int16_t expected[] = {0, 32767, -32767, 0, 16384};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(s16(44 + 2 * i), expected[i]) << i;
}

TEST(Wav, OpenFailureIsReported) {
    platform::WavWriter wav;
    const auto dir = std::filesystem::temp_directory_path() / "zarn3d_no_such_dir" / "x.wav";
    EXPECT_FALSE(platform::wavOpen(wav, dir.string()).ok());
    EXPECT_FALSE(platform::wavAppend(wav, nullptr, 0));
}
