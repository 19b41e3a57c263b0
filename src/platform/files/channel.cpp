// The score file's sequential channel, the parts that are the same on every system: reading
// and writing its lines (the opening and the close, which reach the files, are the system's).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files/file_parts.hpp"
#include "platform/files/files.hpp"
#include "platform/machine/runtime.hpp"

namespace platform {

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
    if (injected(f.faults, FileStep::writeLine) || f.pending.size() + text.size() + 2 > kMaxPendingBytes) {
        failOutput(rt, err::diskFull, std::string("cannot write the file: ") + std::strerror(ENOSPC));
        return;
    }
    f.pending.append(text);
    f.pending += "\r\n";
}

}  // namespace platform
