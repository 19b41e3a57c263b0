// Input lines from a file or from memory, the parts that are the same on every system: the
// lines found in the reader's buffer (the reads that fill it are the system's).
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/files/files.hpp"

namespace platform {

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

}  // namespace platform
