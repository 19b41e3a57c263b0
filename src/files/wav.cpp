// The WAV writer: a 44-byte RIFF header, then little-endian 16-bit samples.
#include "files/wav.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace platform {

namespace {

// Streams mono float samples into a 16-bit WAV file whose sizes are known only at the end. Opening
// writes a header for zero frames, each append adds samples and advances the frame count, and
// closing seeks back to overwrite the header with the real sizes. The failed flag is sticky: once
// a write fails, later appends are refused and closing skips the header rewrite and returns false.
constexpr std::uint32_t kHeaderBytes = 44;
// Keeps both 32-bit size fields from wrapping: at the limit of 2147483625 frames the data size is
// 4294967250 and the RIFF size 36 more, still below 2^32.
constexpr std::uint32_t kMaxFrames = (0xFFFFFFFFu - kHeaderBytes) / 2u;

void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v & 0xFFu);
    p[1] = static_cast<std::uint8_t>((v >> 8) & 0xFFu);
}
void put32(std::uint8_t* p, std::uint32_t v) {
    put16(p, v & 0xFFFFu);
    put16(p + 2, v >> 16);
}

std::array<std::uint8_t, kHeaderBytes> header(std::uint32_t rate, std::uint32_t frames) {
    std::array<std::uint8_t, kHeaderBytes> h{};
    const std::uint32_t dataBytes = frames * 2u;
    std::copy_n("RIFF", 4, h.begin());
    // Counts what follows this field: 1000 frames give 2000 data bytes and 2036 here, in a file of
    // 2044.
    put32(&h[4], 36u + dataBytes);
    std::copy_n("WAVEfmt ", 8, h.begin() + 8);
    put32(&h[16], 16u);        // fmt chunk size
    put16(&h[20], 1u);         // PCM
    put16(&h[22], 1u);         // mono
    put32(&h[24], rate);
    put32(&h[28], rate * 2u);  // bytes per second
    put16(&h[32], 2u);         // bytes per frame
    put16(&h[34], 16u);        // bits per sample
    std::copy_n("data", 4, h.begin() + 36);
    put32(&h[40], dataBytes);
    return h;
}

}  // namespace

WavWriter::~WavWriter() { wavClose(*this); }

Status wavOpen(WavWriter& wav, const std::string& path, int sampleRate) {
    wavClose(wav);
    if (sampleRate <= 0) return failure("bad sample rate");
    if (Status opened = openOutputStream(wav.stream, path); !opened.ok()) return opened;
    wav.sampleRate = sampleRate;
    wav.frames = 0;
    wav.failed = false;
    const auto h = header(static_cast<std::uint32_t>(sampleRate), 0);
    if (std::fwrite(h.data(), 1, h.size(), wav.stream.file) != h.size()) {
        // Set before closing, so that wavClose hands the failure on to closeOutputStream.
        wav.failed = true;
        wavClose(wav);
        return failure("cannot write the header");
    }
    return {};
}

bool wavAppend(WavWriter& wav, const float* samples, std::size_t count) {
    if (!wav.stream.file || wav.failed) return false;
    // Compared by subtraction, since frames + count could wrap; frames never exceeds the limit, so
    // the difference cannot underflow.
    if (count > kMaxFrames - wav.frames) {
        wav.failed = true;
        return false;
    }
    std::array<std::uint8_t, 1024> bytes;
    std::size_t done = 0;
    while (done < count) {
        const std::size_t n = std::min(count - done, bytes.size() / 2);
        for (std::size_t i = 0; i < n; ++i) {
            float v = samples[done + i];
            // NaN is replaced first, because clamp would pass it through and its conversion to an
            // integer is undefined.
            v = std::isnan(v) ? 0.0f : std::clamp(v, -1.0f, 1.0f);
            // Scaling by 32767 keeps both ends in range: -1 becomes -32767, stored as the bytes 01
            // 80.
            const auto s = static_cast<std::int16_t>(std::nearbyint(v * 32767.0f));
            put16(&bytes[2 * i], static_cast<std::uint16_t>(s));
        }
        if (std::fwrite(bytes.data(), 2, n, wav.stream.file) != n) {
            wav.failed = true;
            return false;
        }
        done += n;
    }
    wav.frames += static_cast<std::uint32_t>(count);
    return true;
}

bool wavClose(WavWriter& wav) {
    std::FILE* file = wav.stream.file;
    if (!file) return true;
    bool ok = !wav.failed;
    const auto h = header(static_cast<std::uint32_t>(wav.sampleRate), wav.frames);
    ok = ok && std::fseek(file, 0, SEEK_SET) == 0 && std::fwrite(h.data(), 1, h.size(), file) == h.size() &&
         std::fflush(file) == 0;
    // The close stands first in the condition so that it runs even when ok is already false.
    return closeOutputStream(wav.stream, ok) && ok;
}

}  // namespace platform
