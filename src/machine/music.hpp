// The music service: a parser for music strings (the classic Music Macro Language
// subset), one queue of notes for the whole run played in the background, and the
// synthesiser that turns the queue into samples.
// Callers: the sound cues (game thread) push; the host's audio (SDL callback thread, or
// the headless host at each key read) renders. The queue is the only shared state and is
// guarded by its own lock. Nothing here allocates after construction.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>

namespace platform {

struct Runtime;

// What a string is for, which decides how long it may wait behind the notes queued before it:
//   music    a plain music string: it waits for anything (only the queue's size limits it)
//   opening  the jingle that opens a game
//   jingle   any other jingle
//   effect   a sound effect of a play event
enum class Voice : std::uint8_t { music, opening, jingle, effect };

struct Note {
    float frequency = 0.0f;  // hertz; 0 for a rest
    float seconds = 0.0f;    // whole length of the note or rest
    float soundSeconds = 0.0f;  // the part that sounds: seven eighths of a note, 0 for a rest
    Voice voice = Voice::music;  // of the string that queued it
};

// Octave 6 pitches in hertz, C to B; lower octaves halve and round to whole hertz.
// Steps outside C..B move into the neighbouring octave; the result clamps to C0..B6.
float notePitch(int octave, int semitone);  // semitone 0 = C .. 11 = B

// Parser state that persists between strings, as the classic service keeps it.
struct MusicSettings {
    int octave = 4;
    int length = 4;
    int tempo = 120;
    bool background = false;
    float articulation = 0.875f;  // part of a note that sounds: MN 7/8, ML 1, MS 3/4
};

constexpr std::size_t kMaxNotesPerString = 256;

// Parses one string. On success writes the notes to out (at most kMaxNotesPerString),
// sets count, updates settings and returns true. On a syntax error (or more notes than
// kMaxNotesPerString, or a note whose dotted length overflows) returns false, sets count
// to 0 and leaves settings untouched.
bool parseMusic(std::string_view text, MusicSettings& settings, Note* out, std::size_t& count);

struct MusicQueue {
    static constexpr std::size_t kCapacity = 1024;   // notes
    static constexpr float kCapacitySeconds = 12.0f;  // at least 8 s of notes
    std::mutex lock;
    std::array<Note, kCapacity> notes{};
    std::size_t head = 0;   // next note to play
    std::size_t count = 0;  // notes waiting, the playing one included
    double playedOfHead = 0.0;  // seconds of the head note already rendered
    double queuedSeconds = 0.0;  // total seconds waiting
    double queuedOpeningSeconds = 0.0;  // the part of queuedSeconds that opening jingles queued
    MusicSettings settings;  // touched only by playMusic(), on the game thread
    std::uint64_t droppedCues = 0;
    // Renderer's progress through the head note, in samples at the synth's rate.
    std::int64_t headSamples = -1;  // length of the head note once it started; -1 before
    std::int64_t headDone = 0;      // samples of it already rendered
    double sampleCarry = 0.0;       // fractional samples carried so long runs do not drift
    std::uint64_t generation = 0;   // bumped by clearQueue, so a render in flight drops its progress
};

// The longest a cue (every voice but music) may wait for the notes ahead of it to play:
// started later, it would be heard out of step with its event, so it is not played at all.
// An effect does not count an opening jingle ahead of it: a shot in a game's first seconds
// is heard right after the jingle.
constexpr double kMaxCueDelaySeconds = 0.5;

// Plays a music string: parses it and queues every note, or nothing when the whole
// string does not fit or, for a cue, would start more than kMaxCueDelaySeconds from now
// (either counted in droppedCues). A string that cannot be parsed records error 5.
// Foreground strings (no MB) are queued the same way: the program never waits on music.
// Game thread only; takes the queue lock briefly; never allocates.
// The queue and the trap are all it uses: a caller without the whole run-time passes them.
void playMusic(MusicQueue& q, std::int16_t& errorFlag, std::string_view text, Voice voice = Voice::music);
void playMusic(Runtime& rt, std::string_view text, Voice voice = Voice::music);

// Snapshot of the waiting notes, oldest first; returns how many were written.
std::size_t queuedNotes(MusicQueue& queue, Note* out, std::size_t capacity);
// Drops everything waiting.
void clearQueue(MusicQueue& queue);

// Synthesiser: band-limited square wave, phase carried across notes, short ramps at
// note edges, a gentle small-speaker filter (high-pass ~120 Hz, low-pass ~4 kHz).
// The rate every host plays and records the music at.
constexpr int kSampleRate = 48000;

struct Synth {
    int sampleRate = kSampleRate;
    float volume = 0.35f;  // 0..1
    bool muted = false;
    double phase = 0.0;
    float envelope = 0.0f;
    float hpState = 0.0f, hpPrevIn = 0.0f, lpState = 0.0f;
    float lastFrequency = 0.0f;  // the pitch a release tail keeps sounding at
    float gain = 0.0f;           // follows volume (or 0 when muted) smoothly
};

// The output stage: unchanged up to kLimiterKnee, then bent smoothly (continuous in
// value and slope) toward kLimiterCeiling, which it never reaches, so even full volume
// never clips. The knee sits above the loudest peak at the default volume, which is
// therefore passed through untouched.
constexpr float kLimiterKnee = 0.7f;
constexpr float kLimiterCeiling = 0.98f;
float softLimit(float v);

// Renders frames of mono float samples below kLimiterCeiling in magnitude, consuming
// the queue as it plays.
void renderAudio(MusicQueue& queue, Synth& synth, float* out, std::size_t frames);
// Consumes the queue exactly as renderAudio does for the same frames, without making the
// samples: for a run where nobody hears or records them. The synth's sound state stays.
void skipAudio(MusicQueue& queue, const Synth& synth, std::size_t frames);

}  // namespace platform
