// A small WAV writer: 16-bit mono PCM, for recording the music the headless host plays.
// Opened at start-up, appended to as audio is rendered, closed at exit (which fixes the
// sizes in the header). Every call reports failure by its return value; appending
// allocates nothing beyond the C library's own file buffering.
#pragma once

#include "files/files.hpp"
#include "machine/music.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

struct WavWriter {
    OutputStream stream;       // stream.file is null when not open
    int sampleRate = kSampleRate;
    std::uint32_t frames = 0;  // samples written so far
    bool failed = false;       // a write failed; close reports it

    WavWriter() = default;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    ~WavWriter();  // closes a file still open
};

// Creates (or truncates a plain file at) path, as openOutputStream does, and writes a header
// for an empty recording. Fails when the file cannot be created or the rate is not positive.
// A writer already open is closed first.
Status wavOpen(WavWriter& wav, const std::string& path, int sampleRate = kSampleRate);
// Appends samples: clamped to [-1, 1] (NaN as 0), scaled to 16 bits, rounded to nearest.
// False when the writer is not open, a write fails, or the file would pass 4 GiB.
bool wavAppend(WavWriter& wav, const float* samples, std::size_t count);
// Writes the final sizes into the header and closes. False when anything failed since
// open (the file is closed either way, and removed when this run created it). Closing a
// writer that is not open returns true.
bool wavClose(WavWriter& wav);

}  // namespace platform
