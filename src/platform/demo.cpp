// Demo recording and replay of the seed, clock and key streams.
#include "platform/demo.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/runtime.hpp"
#include "platform/files.hpp"

namespace platform {

namespace {

// Writes the pending run of equal clock readings as one line and empties it, so three readings of
// 43200 become "c 43200 x3" and a single one "c 43200". With no run pending it does nothing, which
// lets finishRecording call it unconditionally.
void writeClockRun(Demo& d) {
    if (d.clockRun == 0) return;
    // Nine significant digits are enough to bring any float back bit for bit, so a replayed
    // reading equals the recorded one.
    int n = d.clockRun == 1 ? std::fprintf(d.out, "c %.9g\n", static_cast<double>(d.clockValue))
                            : std::fprintf(d.out, "c %.9g x%" PRIu64 "\n", static_cast<double>(d.clockValue),
                                           d.clockRun);
    if (n < 0) d.writeFailed = true;
    d.clockRun = 0;
}

void writeKeyRun(Demo& d) {
    if (d.keyRun == 0) return;
    // The dash stands for a poll that found no key. Otherwise the loop overwrites it from the
    // start with two hex digits per byte, each snprintf ending the string that the next one
    // extends: bytes 00 and 48 give "0048".
    char text[8] = "-";
    if (!d.keyValue.empty()) {
        for (std::size_t i = 0; i < d.keyValue.len; ++i)
            std::snprintf(text + 2 * i, 3, "%02X", static_cast<unsigned char>(d.keyValue.bytes[i]));
    }
    int n = d.keyRun == 1 ? std::fprintf(d.out, "k %s\n", text)
                          : std::fprintf(d.out, "k %s x%" PRIu64 "\n", text, d.keyRun);
    if (n < 0) d.writeFailed = true;
    d.keyRun = 0;
}

// A word as a C string for the C number parsers; a word too long for any number gives "".
struct Digits {
    char text[64];
    explicit Digits(std::string_view word) {
        // The word is a view into a longer line and has no end mark, so the C parsers need this
        // terminated copy. Up to 63 characters fit beside the NUL; a longer word is copied as
        // nothing, and the callers refuse the empty text.
        const std::size_t n = word.size() < sizeof text ? word.size() : 0;
        std::memcpy(text, word.data(), n);
        text[n] = '\0';
    }
};

// Reads a repeat count such as "x12". Zero is refused because replay leaves a run when its use
// counter, already incremented, equals the count, which a count of 0 would never meet. The sign
// test is needed because strtoull accepts a minus and wraps the value round.
bool parseCount(std::string_view word, std::uint64_t& count) {
    if (word.size() < 2 || word[0] != 'x') return false;
    const Digits digits(word.substr(1));
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(digits.text, &end, 10);
    if (errno != 0 || end == digits.text || *end != '\0' || v == 0 || v > kMaxDemoRun || word[1] == '-' ||
        word[1] == '+')
        return false;
    count = v;
    return true;
}

// Inverse of the text writeKeyRun makes: "-" is no key, two digits one byte, four digits two
// bytes. "0048" passes and "4800" does not, since the first of two bytes must be zero. The key is
// assigned only once the whole word has passed.
bool parseKey(std::string_view word, Key& key) {
    if (word == "-") { key = Key::none(); return true; }
    if (word.size() != 2 && word.size() != 4) return false;
    Key k;
    k.len = static_cast<std::uint8_t>(word.size() / 2);
    for (std::size_t i = 0; i < k.len; ++i) {
        char pair[3] = {word[2 * i], word[2 * i + 1], 0};
        // Both digits are tested first because strtoul would quietly stop at a bad character or
        // accept a sign.
        if (!std::isxdigit(static_cast<unsigned char>(pair[0])) || !std::isxdigit(static_cast<unsigned char>(pair[1])))
            return false;
        k.bytes[i] = static_cast<char>(std::strtoul(pair, nullptr, 16));
    }
    if (k.len == 2 && k.bytes[0] != 0) return false;  // two bytes only for extended keys
    key = k;
    return true;
}

bool parseFloat(std::string_view word, double& v) {
    const Digits digits(word);
    if (digits.text[0] == '\0') return false;
    char* end = nullptr;
    errno = 0;
    v = std::strtod(digits.text, &end);
    // The whole word must be consumed, so "1x" fails. The isfinite test turns away "inf" and
    // "nan", which strtod reads without an error. On failure v may already have been overwritten.
    return errno == 0 && *end == '\0' && std::isfinite(v);
}

// Ends a replay that asks for more than its stream holds. The demo functions call it before they
// move a cursor or store a value.
[[noreturn]] void exhausted() { throw DemoExhausted{}; }

}  // namespace

// Opens the file and writes the header that DemoParser demands before any event. d.out is set only
// after the open succeeds, and finishRecording takes a null d.out to mean there is nothing to
// finish.
bool startRecording(Demo& d, const std::string& path, double startTime, bool fineClock,
                    const std::int32_t (&scores)[5], std::string& error) {
    d.mode = Demo::Mode::record;
    d.path = path;
    d.startTime = startTime;
    d.fineClock = fineClock;
    for (int i = 0; i < 5; ++i) d.scores[static_cast<std::size_t>(i)] = scores[i];
    std::string why;
    if (!openOutputStream(d.stream, path, why)) {
        error = shownBytes(path) + ": cannot write the demo: " + why;
        return false;
    }
    d.out = d.stream.file;
    // The start time is a double, hence 17 digits for an exact round trip. A failed write here
    // shows up later, through the stream's lasting error flag that finishRecording tests.
    std::fprintf(d.out, "zarn3d-demo %d\nstart-time %.17g\nfine-clock %d\nscores %d %d %d %d %d\n", kDemoVersion,
                 startTime, fineClock ? 1 : 0, scores[0], scores[1], scores[2], scores[3], scores[4]);
    return true;
}

bool finishRecording(Demo& d, int exitStatus) {
    if (!d.out) return false;
    // Both pending runs must go out before the end line, because the parser refuses text after it.
    writeClockRun(d);
    writeKeyRun(d);
    const int n = exitStatus < 0 ? std::fprintf(d.out, "end\n") : std::fprintf(d.out, "end exit %d\n", exitStatus);
    // The flush comes before the file is kept or dropped, so that an error still sitting in the
    // buffer, such as a full disk, counts as well.
    if (n < 0 || std::fflush(d.out) != 0 || std::ferror(d.out) != 0) d.writeFailed = true;
    d.out = nullptr;
    // A demo that could not be written whole is removed, when this run made the file.
    if (!closeOutputStream(d.stream, !d.writeFailed)) d.writeFailed = true;
    return !d.writeFailed;
}

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

// A demo, one line at a time: the header first, then the three streams, then the end line.
class DemoParser {
public:
    // Replaces the caller's demo with a fresh one in replay mode, so no cursor or record of an
    // earlier demo survives. The name, demo and error text are held by reference and must outlive
    // the parser.
    DemoParser(const std::string& fileName, Demo& d, std::string& error) : fileName_(fileName), d_(d), error_(error) {
        Demo fresh;
        fresh.mode = Demo::Mode::replay;
        fresh.path = fileName;
        d_ = std::move(fresh);
    }

    // One line without its LF. False (error set) when the line is refused.
    bool line(std::string_view text) {
        // Counted before any check, so that messages carry a line number starting at 1.
        ++lineNo_;
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        // A NUL would end the number parsers early and let a damaged line through.
        if (text.find('\0') != std::string_view::npos) return fail("bad character in the line");
        if (sawEnd_) return fail("text after the end line");
        std::size_t n = 0;
        // Six words are enough for the longest record, "scores" with its five values. The words
        // are views into the line and are used only during this call.
        std::array<std::string_view, kMaxWords> w;
        for (std::size_t i = 0; i < text.size();) {
            while (i < text.size() && isSpace(text[i])) ++i;
            if (i == text.size()) break;
            std::size_t j = i;
            while (j < text.size() && !isSpace(text[j])) ++j;
            if (n == kMaxWords) return fail("too many words in the line");
            w[n++] = text.substr(i, j - i);
            i = j;
        }
        if (lineNo_ == 1) {
            if (n != 2 || w[0] != "zarn3d-demo") return fail("not a zarn3d demo");
            double version = 0;
            if (!parseFloat(w[1], version) || version != std::floor(version) || version < 1)
                return fail("bad version");
            // Versions from 1 up to the program's own are accepted; only newer ones are refused.
            if (version > kDemoVersion)
                return fail("demo version " + shownBytes(w[1]) + " is newer than this program reads");
            return true;
        }
        if (n == 0) return fail("empty line");
        const std::string_view tag = w[0];
        const bool header = tag == "start-time" || tag == "fine-clock" || tag == "scores";
        // Header lines may come in any order, but events must wait for all three. An end line is
        // let through here, and finish then reports the incomplete header.
        if (!header && tag != "end" && !(sawStart_ && sawFine_ && sawScores_))
            return fail("events before the header is complete");
        if (tag == "start-time") {
            if (n != 2 || !parseFloat(w[1], d_.startTime) || !validStartTime(d_.startTime))
                return fail("bad start time (expected " + std::string(kStartTimeRange) + ")");
            sawStart_ = true;
        } else if (tag == "fine-clock") {
            if (n != 2 || (w[1] != "0" && w[1] != "1")) return fail("bad fine-clock value");
            d_.fineClock = w[1] == "1";
            sawFine_ = true;
        } else if (tag == "scores") {
            if (n != 6) return fail("scores needs five values");
            for (std::size_t i = 0; i < 5; ++i) {
                const Digits digits(w[i + 1]);
                char* end = nullptr;
                errno = 0;
                long long v = std::strtoll(digits.text, &end, 10);
                if (errno != 0 || end == digits.text || *end != '\0' || v < INT32_MIN || v > INT32_MAX)
                    return fail("bad score value");
                d_.scores[i] = static_cast<std::int32_t>(v);
            }
            sawScores_ = true;
        } else if (tag == "s") {
            if (n != 2) return fail("bad seed");
            const Digits digits(w[1]);
            char* end = nullptr;
            errno = 0;
            unsigned long long v = std::strtoull(digits.text, &end, 10);
            // The minus test catches what the range test cannot: strtoull turns
            // "-18446744073709551615" into 1.
            if (errno != 0 || end == digits.text || *end != '\0' || v > UINT32_MAX || w[1][0] == '-')
                return fail("bad seed");
            // Seeds, clock readings and keys go to separate lists, so only the order within each
            // stream matters. A recorded run may reach the file well after events of the other
            // streams.
            d_.seeds.push_back(static_cast<std::uint32_t>(v));
        } else if (tag == "c" || tag == "k") {
            if (n < 2 || n > 3) return fail("bad " + std::string(tag) + " record");
            std::uint64_t count = 1;
            if (n == 3 && !parseCount(w[2], count))
                return fail("bad repeat count (expected x1 to x" + std::to_string(kMaxDemoRun) + ")");
            if (tag == "c") {
                double v = 0;
                // A reading must fit the single-precision clock it replays.
                if (!parseFloat(w[1], v) || std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max()))
                    return fail("bad clock reading");
                d_.clocks.push_back({static_cast<float>(v), count});
            } else {
                Key k;
                if (!parseKey(w[1], k)) return fail("bad key");
                d_.keys.push_back({k, count});
            }
        } else if (tag == "end") {
            if (n == 3 && w[1] == "exit") {
                double status = 0;
                if (!parseFloat(w[2], status) || status != std::floor(status) || status < 0 || status > 255)
                    return fail("bad exit status");
                d_.endedByExit = true;
                d_.exitStatus = static_cast<int>(status);
            } else if (n != 1) {
                return fail("bad end line");
            }
            sawEnd_ = true;
        } else {
            return fail("unknown record '" + shownBytes(tag) + "'");
        }
        return true;
    }

    // Makes the checks that need the whole file, after the last line. A missing end line is
    // reported one past the last line read: 11 for a file of ten lines.
    bool finish() {
        if (lineNo_ == 0) {
            lineNo_ = 1;
            return fail("empty file");
        }
        if (!sawEnd_) {
            ++lineNo_;
            return fail("truncated: no end line");
        }
        if (!sawStart_ || !sawFine_ || !sawScores_) return fail("header incomplete");
        return true;
    }

    // A reason about the line just read (or the one the reader could not read).
    bool fail(const std::string& why) {
        error_ = fileName_ + ":" + std::to_string(lineNo_) + ": " + why;
        return false;
    }
    // Counts a line that the reader failed to deliver, so that the error names that line and not
    // the one before.
    void skipLine() { ++lineNo_; }

private:
    static constexpr std::size_t kMaxWords = 6;
    const std::string& fileName_;
    Demo& d_;
    std::string& error_;
    int lineNo_ = 0;
    bool sawEnd_ = false, sawStart_ = false, sawFine_ = false, sawScores_ = false;
};

}  // namespace

bool parseDemo(std::string_view text, const std::string& fileName, Demo& demo, std::string& error) {
    DemoParser parser(fileName, demo, error);
    for (std::size_t pos = 0; pos < text.size();) {
        // Without a further LF the line runs to the end of the text. A final LF adds no empty
        // line, since pos then equals the size and the loop stops.
        const std::size_t eol = std::min(text.find('\n', pos), text.size());
        if (!parser.line(text.substr(pos, eol - pos))) return false;
        pos = eol + 1;
    }
    return parser.finish();
}

// Parses line by line from the reader instead of holding the text whole. If the file cannot be
// opened, the demo is left untouched, because only the parser's constructor resets it.
bool loadDemo(const std::string& path, Demo& demo, std::string& error) {
    constexpr std::uintmax_t kMaxDemoBytes = 256u << 20;
    LineReader reader;
    std::string why;
    if (!reader.open(path, kMaxDemoBytes, why)) {
        error = shownBytes(path) + ":0: cannot read the demo: " + why;
        return false;
    }
    // A named local because the parser keeps a reference to it.
    const std::string shown = shownBytes(path);
    DemoParser parser(shown, demo, error);
    std::string_view line;
    while (reader.next(line, why)) {
        if (!parser.line(line)) return false;
    }
    // The loop ends both at the end of the file and on a read error; without this test an error
    // would be reported as a truncated demo.
    if (reader.failed()) {
        parser.skipLine();
        return parser.fail(why);
    }
    return parser.finish();
}

namespace {

// Extends the current run, or writes it out and starts another when the value changes. Readings 5,
// 5, 6 write "c 5 x2" at the third call and leave a run of one 6 pending until the next change or
// finishRecording.
float recordClock(Demo& d, float live) {
    if (d.clockRun > 0 && d.clockValue != live) writeClockRun(d);
    d.clockValue = live;
    ++d.clockRun;
    return live;
}

Key recordKey(Demo& d, Key live) {
    if (d.keyRun > 0 && !(d.keyValue == live)) writeKeyRun(d);
    d.keyValue = live;
    ++d.keyRun;
    return live;
}

// Seeds are written at once, one line each, without runs.
std::uint32_t recordSeed(Demo& d, std::uint32_t live) {
    if (std::fprintf(d.out, "s %" PRIu32 "\n", live) < 0) d.writeFailed = true;
    return live;
}

}  // namespace

// Passes the live reading through without a demo, logs it when recording, and on replay ignores it
// and returns the next stored one. With recordTo set, the replayed value is also logged to that
// second demo.
float demoClock(Runtime& rt, float live) {
    Demo* d = rt.demo;
    if (!d) return live;
    if (d->mode == Demo::Mode::record) return recordClock(*d, live);
    if (d->clockAt >= d->clocks.size()) exhausted();
    Demo::ClockRun& run = d->clocks[d->clockAt];
    const float value = run.value;
    // clockUsed counts the readings taken from the current run. With a count of 3, the third call
    // moves to the next run and resets the counter.
    if (++d->clockUsed == run.count) {
        ++d->clockAt;
        d->clockUsed = 0;
    }
    rt.clock.replayReading = static_cast<double>(value);
    d->lastClock = value;
    return d->recordTo ? recordClock(*d->recordTo, value) : value;
}

// Works like demoClock on the key stream. Polls that found no key were recorded too and use up
// entries, so a replay must poll as often as the recorded run did to stay in step.
Key demoKey(Runtime& rt, Key live) {
    Demo* d = rt.demo;
    if (!d) return live;
    if (d->mode == Demo::Mode::record) return recordKey(*d, live);
    if (d->keyAt >= d->keys.size()) exhausted();
    Demo::KeyRun& run = d->keys[d->keyAt];
    const Key value = run.value;
    if (++d->keyUsed == run.count) {
        ++d->keyAt;
        d->keyUsed = 0;
    }
    return d->recordTo ? recordKey(*d->recordTo, value) : value;
}

std::uint32_t demoSeed(Runtime& rt, std::uint32_t live) {
    Demo* d = rt.demo;
    if (!d) return live;
    if (d->mode == Demo::Mode::record) return recordSeed(*d, live);
    if (d->seedAt >= d->seeds.size()) exhausted();
    // Each seed is one entry, so the cursor moves on every call.
    const std::uint32_t value = d->seeds[d->seedAt++];
    return d->recordTo ? recordSeed(*d->recordTo, value) : value;
}

}  // namespace platform
