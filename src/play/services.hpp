// What play asks of the machine it runs on, handed in by its owner as one table: the clock,
// the random draws, the error trap, the cue sink, the text page of the play text, and the
// pages and key reads of the frame.
#pragma once

#include <cstdint>

#include "machine/keys.hpp"
#include "machine/text.hpp"
#include "sound/cues.hpp"

namespace play {

struct Services {
    void* machine = nullptr;                      // handed back to the entries below
    float (*readClock)(void* machine) = nullptr;  // the game clock, as platform::readClock reads it
    float (*draw)(void* machine) = nullptr;       // the next random number, 0 <= r < 1
    std::int16_t& errorFlag;                      // the error trap: the last classic error
    sound::CueSink cues;
    platform::TextOut text;
    // The pages: the drawing page cleared, the pages flipped, the drawing page shown.
    void (*clearScreen)(void* machine) = nullptr;
    void (*flipPages)(void* machine) = nullptr;
    void (*showActivePage)(void* machine) = nullptr;
    // The classic key read, to be awaited.
    platform::KeyRead (*readKey)(void* machine, platform::KeyWait wait) = nullptr;
};

// The table on a run-time: its clock, its generator, its trap, its music queue with the
// cue log, its screen, its pages and its keys.
Services machineServices(platform::Runtime& rt, sound::CueLog& cues);

inline float readClock(const Services& sv) { return sv.readClock(sv.machine); }
inline float draw(const Services& sv) { return sv.draw(sv.machine); }
inline void trap(const Services& sv, std::int16_t errorNumber) { sv.errorFlag = errorNumber; }
inline void clearScreen(const Services& sv) { sv.clearScreen(sv.machine); }
inline void flipPages(const Services& sv) { sv.flipPages(sv.machine); }
inline void showActivePage(const Services& sv) { sv.showActivePage(sv.machine); }
inline platform::KeyRead readKey(const Services& sv, platform::KeyWait wait) { return sv.readKey(sv.machine, wait); }

// A 16-bit store as the classic arithmetic makes it: an overflow keeps the old value and
// records error 6.
bool storeInt16(const Services& sv, std::int16_t& variable, double value);
// Records error 6 for a layer's store that overflowed (stored false).
void trapOverflow(const Services& sv, bool stored);

}  // namespace play
