// Lines of text, the parts that are the same on every system: the line reader's lines found in
// its buffer or in memory (the reads that fill the buffer are the system's, streams.cpp and
// files_win32.cpp), and the score channel's lines read and written (its opening and close are
// the system's, channel.cpp and files_win32.cpp); and input bytes as a message shows them.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "files/channel_state.hpp"
#include "files/files.hpp"
#include "machine/runtime.hpp"

namespace platform {

// --- the line reader ------------------------------------------------------------------

void LineReader::openMemory(std::string_view text) {
    inMemory_ = true;
    memory_ = text;
    rewind();
}

void LineReader::rewind() {
    state_ = Status{};
    atEnd_ = false;
    remaining_ = maxBytes_;
    offset_ = 0;
    start_ = end_ = 0;
}

bool LineReader::next(std::string_view& line) {
    if (inMemory_) {
        if (offset_ >= memory_.size()) return false;
        const std::size_t from = static_cast<std::size_t>(offset_);
        const std::size_t eol = std::min(memory_.find('\n', from), memory_.size());
        line = memory_.substr(from, eol - from);
        offset_ = eol + 1;
        return true;
    }
    if (fd_ < 0 || !state_.ok()) return false;
    std::size_t scanned = start_;
    for (;;) {
        const void* nl = std::memchr(buffer_ + scanned, '\n', end_ - scanned);
        if (nl != nullptr) {
            const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(nl) - buffer_);
            if (at - start_ > kMaxInputLine) break;
            line = std::string_view(buffer_ + start_, at - start_);
            start_ = at + 1;
            return true;
        }
        if (end_ - start_ > kMaxInputLine) break;
        if (atEnd_) {
            if (start_ == end_) return false;
            line = std::string_view(buffer_ + start_, end_ - start_);
            start_ = end_;
            return true;
        }
        scanned = end_ - start_;  // after the move to the front
        if (!refill()) {
            if (!state_.ok()) return false;
            atEnd_ = true;
            scanned = start_;
        } else {
            scanned = start_ + scanned;
        }
    }
    state_ = failure("line longer than " + std::to_string(kMaxInputLine) + " bytes");
    return false;
}

// --- input bytes as a message shows them ----------------------------------------------------

namespace {

// A backslash is escaped where it could be taken for an escape's start; on Windows it shows as
// it is: it separates every path's folders, and no Windows file name holds a control character
// for an escape to be mistaken for.
#if defined(_WIN32)
constexpr bool kBackslashEscaped = false;
#elif defined(__linux__) || defined(__EMSCRIPTEN__)
constexpr bool kBackslashEscaped = true;
#else
#error "how a backslash is shown: no system known"
#endif

void appendShown(std::string& out, std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\' && kBackslashEscaped) {
            out += "\\\\";
        } else if (c < 0x20 || c >= 0x7f) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15u];
        } else {
            out += ch;
        }
    }
}

}  // namespace

std::string shownBytes(std::string_view bytes) {
    std::string out;
    if (bytes.size() <= kMaxShownBytes) {
        out.reserve(bytes.size());
        appendShown(out, bytes);
        return out;
    }
    constexpr std::size_t kEnd = kMaxShownBytes / 2;
    appendShown(out, bytes.substr(0, kEnd));
    out += " \u2026 (" + std::to_string(bytes.size() - 2 * kEnd) + " bytes left out) \u2026 ";
    appendShown(out, bytes.substr(bytes.size() - kEnd));
    return out;
}

// --- the score channel's lines ----------------------------------------------------------

void resetFile(FileState& f) {
    f.handle = nullptr;
    f.writing = false;
    f.failed = false;
    f.path.clear();
    f.target = SaveTarget{};
    f.pending.clear();
}

void failOutput(Runtime& rt, std::int16_t error, std::string why) {
    if (!rt.files.failed) {
        trap(rt, error);
        rt.files.why = std::move(why);
    }
    rt.files.failed = true;
}

bool readLine(Runtime& rt, std::string& line) {
    FileState& f = rt.files;
    line.clear();
    if (!f.handle && !f.writing) {
        trap(rt, err::badFileNumber);
        return false;
    }
    if (f.writing) {
        trap(rt, err::badFileMode);
        return false;
    }
    int c = std::getc(f.handle);
    if (c == EOF) return false;
    // A line longer than any the game writes keeps its first kMaxLineLength characters;
    // the rest is read and dropped, so a huge or endless file cannot exhaust memory.
    while (c != EOF && c != '\n') {
        if (line.size() < kMaxLineLength) line.push_back(static_cast<char>(c));
        c = std::getc(f.handle);
    }
    if (c == '\n' && !line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

bool atEndOfFile(Runtime& rt) {
    FileState& f = rt.files;
    if (!f.handle && !f.writing) {
        trap(rt, err::badFileNumber);
        return true;
    }
    if (f.writing) return true;
    const int c = std::getc(f.handle);
    if (c == EOF) return true;
    std::ungetc(c, f.handle);
    return false;
}

void writeLine(Runtime& rt, std::string_view text) {
    FileState& f = rt.files;
    if (!f.handle && !f.writing) {
        trap(rt, err::badFileNumber);
        return;
    }
    if (!f.writing) {
        trap(rt, err::badFileMode);
        return;
    }
    if (f.failed) return;  // the file will not replace the target; the error is recorded
    if ((f.faults != nullptr && f.faults->fail(FileStep::writeLine)) || f.pending.size() + text.size() + 2 > kMaxPendingBytes) {
        failOutput(rt, err::diskFull, std::string("cannot write the file: ") + std::strerror(ENOSPC));
        return;
    }
    f.pending.append(text);
    f.pending += "\r\n";
}

}  // namespace platform
