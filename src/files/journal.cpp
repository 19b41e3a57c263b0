// The rewrite journal: written in its exact frame, recognised only in it.
#include "files/journal.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace platform::file_steps {

namespace {

std::uint64_t textHash(std::string_view text) {
    std::uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a
    for (const char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    return h;
}

void appendHash(std::string& out, std::uint64_t hash) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (int shift = 60; shift >= 0; shift -= 4) out += kHex[(hash >> shift) & 15u];
}

bool parseHash(std::string_view text, std::uint64_t& out) {
    if (text.size() != kHashDigits) return false;
    out = 0;
    for (const char c : text) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return false;
        out = out << 4 | static_cast<std::uint64_t>(digit);
    }
    return true;
}

bool parseSize(std::string_view text, std::size_t& out) {
    if (text.empty() || text.size() > 12 || (text[0] == '0' && text.size() > 1)) return false;
    out = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + static_cast<std::size_t>(c - '0');
    }
    return true;
}

// The block [from, to) of the file before the journal as the rewrite leaves it.
std::string blockAfter(std::string_view before, std::string_view text, std::size_t from, std::size_t to) {
    std::string block(before.substr(from, to - from));
    if (from < text.size()) block.replace(0, std::min(to, text.size()) - from, text.substr(from, std::min(to, text.size()) - from));
    return block;
}


struct JournalHead {
    std::size_t oldSize = 0, newSize = 0;
    std::uint64_t newHash = 0, straddleHash = 0;
    std::vector<std::uint64_t> blocks;
};

// The header line (without its LF) in the exact frame the program writes; false otherwise.
bool parseJournalHead(std::string_view line, std::size_t at, JournalHead& head) {
    if (line.size() < kHashDigits + 1) return false;
    std::uint64_t self = 0;
    const std::string_view signedPart = line.substr(0, line.size() - kHashDigits);
    if (!parseHash(line.substr(line.size() - kHashDigits), self) || textHash(signedPart) != self) return false;
    std::string_view rest = signedPart;
    std::string_view fields[6];
    for (std::string_view& field : fields) {
        const std::size_t space = rest.find(' ');
        if (space == std::string_view::npos) return false;
        field = rest.substr(0, space);
        rest.remove_prefix(space + 1);
    }
    if (!rest.empty() || fields[0] != kJournalMarker || !parseSize(fields[1], head.oldSize) ||
        !parseSize(fields[2], head.newSize) || !parseHash(fields[3], head.newHash) ||
        !parseHash(fields[4], head.straddleHash) || head.oldSize > at || head.newSize > at)
        return false;
    const std::size_t count = (at + kJournalBlock - 1) / kJournalBlock;
    if (fields[5].size() != count * kHashDigits) return false;
    head.blocks.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        if (!parseHash(fields[5].substr(i * kHashDigits, kHashDigits), head.blocks[i])) return false;
    return true;
}

// Whether every block before the journal is as it was (allOld) or, where the rewrite had
// begun, as it leaves it (text: the journal's new text, when whole).
bool blocksCheck(std::string_view before, const JournalHead& head, const std::string* text) {
    for (std::size_t i = 0; i < head.blocks.size(); ++i) {
        const std::size_t from = i * kJournalBlock, to = std::min(before.size(), from + kJournalBlock);
        const std::string_view block = before.substr(from, to - from);
        if (textHash(block) == head.blocks[i]) continue;
        if (text == nullptr || from >= head.newSize) return false;
        if (to <= head.newSize ? block != std::string_view(*text).substr(from, to - from)
                               : textHash(block) != head.straddleHash)
            return false;
    }
    return true;
}

// What a cut append of a journal leaves at the file's end: a whole padding line (the marker
// and spaces), or a header cut short (the marker, then digits, hex digits and spaces) after
// one. Where that starts, or npos. QUIRK: such an end is taken for the program's even if the
// player typed it.
std::size_t cutAppendAt(std::string_view raw) {
    if (raw.empty()) return std::string_view::npos;
    if (raw.back() == '\n') {
        const std::string_view body = raw.substr(0, raw.size() - 1);
        const std::size_t nl = body.rfind('\n');
        const std::size_t from = nl == std::string_view::npos ? 0 : nl + 1;
        const std::string_view line = body.substr(from);
        if (line.substr(0, kJournalMarker.size()) != kJournalMarker ||
            line.find_first_not_of(' ', kJournalMarker.size()) != std::string_view::npos)
            return std::string_view::npos;
        return from;
    }
    const std::size_t nl = raw.rfind('\n');
    std::size_t from = nl == std::string_view::npos ? 0 : nl + 1;
    const std::string_view last = raw.substr(from);
    const std::size_t mark = std::min(last.size(), kJournalMarker.size());
    if (last.substr(0, mark) != kJournalMarker.substr(0, mark) ||
        last.find_first_not_of("0123456789abcdef ", mark) != std::string_view::npos)
        return std::string_view::npos;
    if (from > 0) {
        const std::size_t padding = cutAppendAt(raw.substr(0, from));
        if (padding != std::string_view::npos) from = padding;
    }
    return from;
}

// The program's journal starting at `at` of raw, when it is one (r holds the text then).
bool journalAt(const std::string& raw, std::size_t at, Recovered& r) {
    const std::size_t headEnd = raw.find('\n', at);
    JournalHead head;
    if (headEnd == std::string::npos || !parseJournalHead(std::string_view(raw).substr(at, headEnd - at), at, head))
        return false;
    // The body: lines of '#' to the end of the file, the last perhaps cut short.
    std::string text;
    bool cut = false;
    std::string_view rest = std::string_view(raw).substr(headEnd + 1);
    while (!rest.empty()) {
        if (rest.front() != '#') return false;
        const std::size_t nl = rest.find('\n');
        if (nl == std::string_view::npos) {
            cut = true;
            break;
        }
        text.append(rest.substr(1, nl - 1));
        text += '\n';
        rest.remove_prefix(nl + 1);
    }
    const std::string_view before = std::string_view(raw).substr(0, at);
    if (!cut && (text.size() == head.newSize || text.size() == head.newSize + 1)) {
        text.resize(head.newSize);
        if (textHash(text) == head.newHash && blocksCheck(before, head, &text)) {
            r.journalAt = at;
            r.whole = true;
            r.text = std::move(text);
            return true;
        }
    }
    if (!blocksCheck(before, head, nullptr)) return false;
    r.journalAt = at;
    r.text = raw.substr(0, head.oldSize);
    return true;
}

}  // namespace

std::string journalOf(std::string_view before, std::size_t oldSize, std::string_view text) {
    std::string out(kJournalMarker);
    out += ' ';
    out += std::to_string(oldSize) + ' ' + std::to_string(text.size()) + ' ';
    appendHash(out, textHash(text));
    out += ' ';
    const std::size_t straddle = text.size() / kJournalBlock * kJournalBlock;
    appendHash(out, textHash(blockAfter(before, text, straddle, std::min(before.size(), straddle + kJournalBlock))));
    out += ' ';
    for (std::size_t from = 0; from < before.size(); from += kJournalBlock)
        appendHash(out, textHash(before.substr(from, kJournalBlock)));
    out += ' ';
    appendHash(out, textHash(out));
    out += '\n';
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        out += '#';
        out.append(text.substr(pos, nl - pos));
        out += '\n';
        pos = nl + 1;
    }
    return out;
}

Recovered recover(std::string raw) {
    Recovered r;
    const std::string lead = "\n" + std::string(kJournalMarker) + ' ';
    for (std::size_t marker = raw.rfind(lead); marker != std::string::npos;
         marker = marker == 0 ? std::string::npos : raw.rfind(lead, marker - 1)) {
        if (journalAt(raw, marker + 1, r)) return r;
    }
    if (const std::size_t cut = cutAppendAt(raw); cut != std::string::npos) {
        r.journalAt = cut;
        raw.resize(cut);
    }
    r.text = std::move(raw);
    return r;
}

}  // namespace platform::file_steps
