// The music service: the music-string parser, the note queue and the square-wave synth.
#include "machine/music.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "machine/runtime.hpp"

namespace platform {

namespace {

// Turns music strings into notes, queues them and renders the queue as samples. playMusic parses
// into a local array, then appends the whole string or none of it under the queue's lock.
// renderAudio and skipAudio share consumeQueue, which copies the head note under the lock, works
// on it unlocked, then locks again to record progress; the generation count shows whether
// clearQueue ran in between. Phase, envelope and filter states live in Synth, so sound runs on
// smoothly across notes and calls.
constexpr std::array<float, 12> kOctave6 = {4186.0f, 4435.0f, 4699.0f, 4978.0f,
                                            5274.0f, 5588.0f, 5920.0f, 6272.0f,
                                            6645.0f, 7040.0f, 7459.0f, 7902.0f};
// Semitone of the letters A to G within their octave (C = 0).
constexpr std::array<int, 7> kLetterSemitone = {9, 11, 0, 2, 4, 5, 7};
constexpr int kTopNote = 7 * 12 - 1;  // B of octave 6
// With the value held at 100000, one more digit gives at most 1000009, so a long run of digits
// cannot overflow an int.
constexpr int kNumberCap = 100000;    // digits beyond this only make the value "too big"

// Reads the string with spaces skipped and letters upper-cased.
struct Reader {
    std::string_view text;
    std::size_t pos = 0;

    // Moves pos past spaces but not past the character returned, so asking twice gives the same
    // answer. The end is -1, which no character can produce because bytes are returned as
    // unsigned.
    int peek() {
        while (pos < text.size() && text[pos] == ' ') ++pos;
        if (pos >= text.size()) return -1;
        const char c = text[pos];
        return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : static_cast<unsigned char>(c);
    }
    int next() {
        const int c = peek();
        if (c >= 0) ++pos;
        return c;
    }
    bool atDigit() {
        const int c = peek();
        return c >= '0' && c <= '9';
    }
    // A decimal number; false when none follows.
    bool number(int& value) {
        // Spaces are skipped between digits as well, so "L1 6" sets length 16.
        if (!atDigit()) return false;
        value = 0;
        while (atDigit()) value = std::min(kNumberCap, value * 10 + (next() - '0'));
        return true;
    }
    bool numberIn(int& value, int lo, int hi) { return number(value) && value >= lo && value <= hi; }
    int dots() {
        int n = 0;
        while (peek() == '.') {
            next();
            ++n;
        }
        return n;
    }
};

float lengthSeconds(int length, int tempo, int dots) {
    // A whole note is four beats of 60 / tempo seconds, hence 240. Length 4 at tempo 120 gives 240
    // / 480 = 0.5 s; one dot makes it 0.75 s, two dots 1.125 s.
    float seconds = 240.0f / (static_cast<float>(length) * static_cast<float>(tempo));
    for (int i = 0; i < dots; ++i) seconds = seconds * 1.5f;
    return seconds;
}

// noteIndex: octave * 12 + semitone, or -1 for a rest.
bool emit(Note* out, std::size_t& count, const MusicSettings& s, int noteIndex, int length,
          int dots) {
    // Tested before the write, because out has room for just this many notes; one more fails the
    // whole string.
    if (count >= kMaxNotesPerString) return false;
    // Each dot lengthens by half; enough of them overflow to infinity, which no queue can
    // hold or play: such a string is refused like any other bad one.
    const float seconds = lengthSeconds(length, s.tempo, dots);
    if (!std::isfinite(seconds)) return false;
    Note& n = out[count++];
    n.seconds = seconds;
    if (noteIndex < 0) {
        n.frequency = 0.0f;
        n.soundSeconds = 0.0f;
    } else {
        n.frequency = notePitch(noteIndex / 12, noteIndex % 12);
        // The remainder of the note is a silent gap: 0.5 s at articulation 0.875 sounds for 0.4375
        // s.
        n.soundSeconds = n.seconds * s.articulation;
    }
    return true;
}

}  // namespace

float notePitch(int octave, int semitone) {
    // The clamp also keeps the index from being negative, which the table lookup below needs.
    // Octave 4, semitone 9 gives index 57: table entry 9 (7040) scaled by 2^(4 - 6), so 1760 Hz.
    const int index = std::clamp(octave * 12 + semitone, 0, kTopNote);
    const float exact = std::ldexp(kOctave6[static_cast<std::size_t>(index % 12)], index / 12 - 6);
    // Each octave down halves the octave-6 value exactly; the result is then rounded to
    // whole hertz once, ties to even as every rounding of a real here (4435 / 2 = 2217.5
    // gives 2218, 4186 / 4 = 1046.5 gives 1046). Halving an already rounded value again
    // would put C0 at 66 Hz instead of 65.
    return std::nearbyint(exact);
}

bool parseMusic(std::string_view text, MusicSettings& settings, Note* out, std::size_t& count) {
    // Changes go to a copy that is stored at the end, so a string that fails halfway leaves the
    // caller's settings alone. Notes may already be in out by then, but count stays 0.
    MusicSettings s = settings;
    std::size_t n = 0;
    Reader r{text};
    count = 0;
    for (int c = r.next(); c >= 0; c = r.next()) {
        int v = 0;
        switch (c) {
            case 'O':
                if (!r.numberIn(v, 0, 6)) return false;
                s.octave = v;
                break;
            case '<':
                // Stepping past the lowest or highest octave is ignored, while an O with a number
                // out of range fails the string.
                if (s.octave > 0) --s.octave;
                break;
            case '>':
                if (s.octave < 6) ++s.octave;
                break;
            case 'L':
                if (!r.numberIn(v, 1, 64)) return false;
                s.length = v;
                break;
            case 'T':
                if (!r.numberIn(v, 32, 255)) return false;
                s.tempo = v;
                break;
            case 'P':
                if (!r.numberIn(v, 1, 64)) return false;
                if (!emit(out, n, s, -1, v, r.dots())) return false;
                break;
            case 'N':
                if (!r.numberIn(v, 0, 84)) return false;
                // N0 becomes -1, a rest of the current length; N1 is index 0, the lowest C, and
                // N84 is index 83, kTopNote.
                if (!emit(out, n, s, v - 1, s.length, r.dots())) return false;
                break;
            case 'M': {
                const int m = r.next();
                if (m == 'B') s.background = true;
                else if (m == 'F') s.background = false;  // QUIRK: still queued; the program never waits for music
                else if (m == 'N') s.articulation = 0.875f;
                else if (m == 'L') s.articulation = 1.0f;
                else if (m == 'S') s.articulation = 0.75f;
                else return false;
                break;
            }
            case 'A': case 'B': case 'C': case 'D': case 'E': case 'F': case 'G': {
                // An accidental may cross the octave: B# in octave 4 is 48 + 11 + 1 = 60, the C of
                // octave 5.
                int index = s.octave * 12 + kLetterSemitone[static_cast<std::size_t>(c - 'A')];
                const int accidental = r.peek();
                if (accidental == '#' || accidental == '+') {
                    r.next();
                    ++index;
                } else if (accidental == '-') {
                    r.next();
                    --index;
                }
                int length = s.length;
                // Without digits the current length applies; digits outside 1..64 fail the string,
                // so "C0" is an error.
                if (r.atDigit() && !r.numberIn(length, 1, 64)) return false;
                // The clamp matters at the bottom: C- in octave 0 gives -1, which emit would take
                // for a rest.
                if (!emit(out, n, s, std::clamp(index, 0, kTopNote), length, r.dots())) return false;
                break;
            }
            default:
                return false;
        }
    }
    settings = s;
    count = n;
    return true;
}

void playMusic(Runtime& rt, std::string_view text, Voice voice) { playMusic(rt.music, rt.errorFlag, text, voice); }

void playMusic(MusicQueue& q, std::int16_t& errorFlag, std::string_view text, Voice voice) {
    std::array<Note, kMaxNotesPerString> notes;
    std::size_t n = 0;
    if (!parseMusic(text, q.settings, notes.data(), n)) {
        errorFlag = err::illegalFunctionCall;
        return;
    }
    // A string such as "T200" changes settings without making notes; it is neither queued nor
    // counted as dropped.
    if (n == 0) return;
    double total = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        total += static_cast<double>(notes[i].seconds);
        notes[i].voice = voice;
    }

    std::lock_guard<std::mutex> guard(q.lock);
    const double waiting = q.queuedSeconds - q.playedOfHead;  // until this string's first note
    const bool headIsOpening = q.count > 0 && q.notes[q.head].voice == Voice::opening;
    const double openingAhead = q.queuedOpeningSeconds - (headIsOpening ? q.playedOfHead : 0.0);
    // With 2 s left of an opening jingle and nothing else queued, waiting and openingAhead are
    // both 2: an effect has delay 0 and is accepted, while another jingle has delay 2 and is
    // dropped.
    const double delay = voice == Voice::effect ? waiting - openingAhead : waiting;
    // The limits are checked for the whole string before the first note is copied, so a string is
    // never queued in part.
    if (q.count + n > MusicQueue::kCapacity ||
        waiting + total > static_cast<double>(MusicQueue::kCapacitySeconds) ||
        (voice != Voice::music && delay > kMaxCueDelaySeconds)) {
        ++q.droppedCues;  // the settings the string set stay; only its notes are lost
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        q.notes[(q.head + q.count) % MusicQueue::kCapacity] = notes[i];
        ++q.count;
    }
    q.queuedSeconds += total;
    if (voice == Voice::opening) q.queuedOpeningSeconds += total;
}

std::size_t queuedNotes(MusicQueue& queue, Note* out, std::size_t capacity) {
    std::lock_guard<std::mutex> guard(queue.lock);
    const std::size_t n = std::min(capacity, queue.count);
    for (std::size_t i = 0; i < n; ++i) out[i] = queue.notes[(queue.head + i) % MusicQueue::kCapacity];
    return n;
}

// Settings, droppedCues and sampleCarry are kept; the synth's envelope is untouched too, so a
// sounding note fades out through its release ramp.
void clearQueue(MusicQueue& queue) {
    std::lock_guard<std::mutex> guard(queue.lock);
    queue.head = 0;
    queue.count = 0;
    queue.playedOfHead = 0.0;
    queue.queuedSeconds = 0.0;
    queue.queuedOpeningSeconds = 0.0;
    queue.headSamples = -1;
    queue.headDone = 0;
    ++queue.generation;
}

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kRampSeconds = 0.002f;   // attack and release at note edges
constexpr float kGainSeconds = 0.01f;    // volume and mute changes
constexpr float kHighPassHz = 120.0f;
constexpr float kLowPassHz = 4000.0f;
constexpr float kTiny = 1e-20f;          // filter states below this are flushed to 0

struct Coefficients {
    float rate, highPass, lowPass, envStep, gainStep;
};

// At 48000 Hz the note ramp takes 0.002 * 48000 = 96 samples and a full gain change 480. The lower
// bounds of 1 prevent a division by zero and keep a step from exceeding 1 at very low rates.
Coefficients coefficients(const Synth& synth) {
    const float rate = static_cast<float>(std::max(1, synth.sampleRate));
    const float dt = 1.0f / rate;
    const float rc = 1.0f / (2.0f * kPi * kHighPassHz);
    return {rate, rc / (rc + dt), 1.0f - std::exp(-2.0f * kPi * kLowPassHz * dt),
            1.0f / std::max(1.0f, kRampSeconds * rate), 1.0f / std::max(1.0f, kGainSeconds * rate)};
}

// Correction that smooths a unit step at phase 0 over one sample either side.
double polyBlep(double t, double dt) {
    // t is the phase and dt the phase advance per sample. Just after the edge the correction
    // climbs from -1 to 0, just before it from 0 to 1, so a rising square passes through 0 at the
    // edge itself.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// Cutting off decaying states keeps them out of the subnormal range, where float arithmetic can be
// very slow. NaN passes through and is caught in renderNote.
float flush(float v) { return std::fabs(v) < kTiny ? 0.0f : v; }

// Renders n samples of one note (frequency 0: silence), whose sample `start` comes first
// and whose first soundLength samples sound.
void renderNote(Synth& synth, const Coefficients& c, float frequency, std::int64_t start,
                std::int64_t soundLength, float* out, std::size_t n) {
    // A pitch at or above half the sample rate cannot be represented and is treated as silence;
    // this also keeps dt below 0.5 in polyBlep.
    const bool audible = frequency > 0.0f && frequency < 0.5f * c.rate;
    const float targetGain = synth.muted ? 0.0f : std::clamp(synth.volume, 0.0f, 1.0f);
    for (std::size_t i = 0; i < n; ++i) {
        const bool gate = audible && start + static_cast<std::int64_t>(i) < soundLength;
        if (gate) {
            // Updated only while the gate is open: a rest arrives with frequency 0, which would
            // otherwise cut off the previous note's release.
            synth.lastFrequency = frequency;
            synth.envelope = std::min(1.0f, synth.envelope + c.envStep);
        } else {
            synth.envelope = std::max(0.0f, synth.envelope - c.envStep);
        }
        float x = 0.0f;
        if (synth.envelope > 0.0f && synth.lastFrequency > 0.0f) {
            const double dt = static_cast<double>(synth.lastFrequency) / static_cast<double>(c.rate);
            double square = synth.phase < 0.5 ? 1.0 : -1.0;
            square += polyBlep(synth.phase, dt);
            // The falling edge lies at phase 0.5, so the same correction is subtracted half a
            // cycle away.
            square -= polyBlep(std::fmod(synth.phase + 0.5, 1.0), dt);
            synth.phase += dt;
            if (synth.phase >= 1.0) synth.phase -= 1.0;
            const float e = synth.envelope;
            x = static_cast<float>(square) * (e * e * (3.0f - 2.0f * e));  // smoothstep ramp
        }
        const float hp = c.highPass * (synth.hpState + x - synth.hpPrevIn);
        synth.hpPrevIn = x;
        synth.hpState = flush(hp);
        synth.lpState = flush(synth.lpState + c.lowPass * (hp - synth.lpState));
        // The min and max make the gain land exactly on its target instead of stepping back and
        // forth around it.
        if (synth.gain < targetGain) synth.gain = std::min(targetGain, synth.gain + c.gainStep);
        else synth.gain = std::max(targetGain, synth.gain - c.gainStep);
        float v = synth.lpState * synth.gain;
        // A non-finite value left in the filter states would feed back into later samples, so they
        // are reset along with the phase.
        if (!std::isfinite(v)) {
            v = 0.0f;
            synth.hpState = synth.hpPrevIn = synth.lpState = 0.0f;
            synth.phase = 0.0;
        }
        out[i] = softLimit(v);
    }
}

}  // namespace

float softLimit(float v) {
    const float magnitude = std::fabs(v);
    // Written as a negated test so that NaN is returned unchanged. Above the knee, 0.98 gives over
    // = 1 and 0.7 + 0.28 * tanh(1), about 0.913.
    if (!(magnitude > kLimiterKnee)) return v;
    const float room = kLimiterCeiling - kLimiterKnee;
    const float over = (magnitude - kLimiterKnee) / room;
    // tanh reaches 1 in float for large arguments: keep the result strictly below the ceiling.
    const float bent = std::min(kLimiterKnee + room * std::tanh(over), std::nextafter(kLimiterCeiling, 0.0f));
    return v < 0.0f ? -bent : bent;
}

namespace {

// The queue's progress through `frames` samples, with the samples rendered into out by
// synth, or none made when out is null.
void consumeQueue(MusicQueue& queue, Synth* synth, const Coefficients& c, float* out, std::size_t frames) {
    std::size_t done = 0;
    while (done < frames) {
        Note note{};
        bool playing = false;
        std::int64_t start = 0, length = 0;
        std::uint64_t generation = 0;
        {
            std::lock_guard<std::mutex> guard(queue.lock);
            if (queue.count > 0) {
                note = queue.notes[queue.head];
                if (queue.headSamples < 0) {
                    // The rounding remainder moves on to the next note: two notes of 100.4 samples
                    // become 100 (carry 0.4) and then 101 (carry -0.2).
                    const double exact = static_cast<double>(note.seconds) * static_cast<double>(c.rate) +
                                         queue.sampleCarry;
                    const double whole = std::max(0.0, std::nearbyint(exact));
                    queue.sampleCarry = exact - whole;
                    queue.headSamples = static_cast<std::int64_t>(whole);
                    queue.headDone = 0;
                }
                start = queue.headDone;
                length = queue.headSamples;
                generation = queue.generation;
                playing = true;
            }
        }
        // With an empty queue the rest of the buffer is one silent chunk, so a note pushed
        // meanwhile starts at the next call.
        std::size_t chunk = frames - done;
        std::int64_t soundLength = 0;
        if (playing) {
            // A note rounded to 0 samples gives an empty chunk, but the step below still removes
            // it, so the loop moves on.
            chunk = std::min(chunk, static_cast<std::size_t>(length - start));
            soundLength = static_cast<std::int64_t>(
                std::nearbyint(static_cast<double>(note.soundSeconds) * static_cast<double>(c.rate)));
            // The sounding part is rounded without the carry and could come out longer than the
            // note itself.
            soundLength = std::min(soundLength, length);
        }
        // Rendering works on the copied note without the lock, so the game thread can queue
        // strings meanwhile.
        if (out != nullptr) renderNote(*synth, c, note.frequency, start, soundLength, out + done, chunk);
        done += chunk;
        if (!playing) continue;

        std::lock_guard<std::mutex> guard(queue.lock);
        // The count alone would miss a clear followed by a new string, whose first note would then
        // be charged with this chunk.
        if (queue.generation != generation || queue.count == 0) continue;  // cleared meanwhile
        queue.headDone += static_cast<std::int64_t>(chunk);
        if (queue.headDone >= queue.headSamples) {
            queue.head = (queue.head + 1) % MusicQueue::kCapacity;
            --queue.count;
            // Restarting from exactly 0 when the queue empties keeps rounding errors of the
            // running sum from building up.
            queue.queuedSeconds = queue.count == 0 ? 0.0 : queue.queuedSeconds - static_cast<double>(note.seconds);
            if (queue.count == 0) {
                queue.queuedOpeningSeconds = 0.0;
            } else if (note.voice == Voice::opening) {
                queue.queuedOpeningSeconds =
                    std::max(0.0, queue.queuedOpeningSeconds - static_cast<double>(note.seconds));
            }
            // Marks the new head as not yet measured, so the next pass works out its length in
            // samples.
            queue.headSamples = -1;
            queue.headDone = 0;
            queue.playedOfHead = 0.0;
        } else {
            queue.playedOfHead = static_cast<double>(queue.headDone) / static_cast<double>(c.rate);
        }
    }
}

}  // namespace

// The coefficients are worked out again at each call, so a changed sample rate applies from the
// next buffer.
void renderAudio(MusicQueue& queue, Synth& synth, float* out, std::size_t frames) {
    consumeQueue(queue, &synth, coefficients(synth), out, frames);
}

// The synth supplies just its sample rate here; note lengths and the carry advance through the
// same code as when rendering.
void skipAudio(MusicQueue& queue, const Synth& synth, std::size_t frames) {
    consumeQueue(queue, nullptr, coefficients(synth), nullptr, frames);
}

}  // namespace platform
