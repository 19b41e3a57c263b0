// Demo recording and replay of the seed, clock and key streams.
#include "platform/demo.hpp"

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>

#include "platform/host.hpp"
#include "platform/runtime.hpp"
#include "platform/services.hpp"

namespace platform {

namespace {

void writeClockRun(Demo& d) {
    if (d.clockRun == 0) return;
    int n = d.clockRun == 1 ? std::fprintf(d.out, "c %.9g\n", static_cast<double>(d.clockValue))
                            : std::fprintf(d.out, "c %.9g x%" PRIu64 "\n", static_cast<double>(d.clockValue),
                                           d.clockRun);
    if (n < 0) d.writeFailed = true;
    d.clockRun = 0;
}

void writeKeyRun(Demo& d) {
    if (d.keyRun == 0) return;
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

bool parseCount(const std::string& word, std::uint64_t& count) {
    if (word.size() < 2 || word[0] != 'x') return false;
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(word.c_str() + 1, &end, 10);
    if (errno != 0 || *end != '\0' || v == 0 || word[1] == '-' || word[1] == '+') return false;
    count = v;
    return true;
}

bool parseKey(const std::string& word, Key& key) {
    if (word == "-") { key = Key::none(); return true; }
    if (word.size() != 2 && word.size() != 4) return false;
    Key k;
    k.len = static_cast<std::uint8_t>(word.size() / 2);
    for (std::size_t i = 0; i < k.len; ++i) {
        char pair[3] = {word[2 * i], word[2 * i + 1], 0};
        if (!std::isxdigit(static_cast<unsigned char>(pair[0])) || !std::isxdigit(static_cast<unsigned char>(pair[1])))
            return false;
        k.bytes[i] = static_cast<char>(std::strtoul(pair, nullptr, 16));
    }
    if (k.len == 2 && k.bytes[0] != 0) return false;  // two bytes only for extended keys
    key = k;
    return true;
}

bool parseFloat(const std::string& word, double& v) {
    if (word.empty()) return false;
    char* end = nullptr;
    errno = 0;
    v = std::strtod(word.c_str(), &end);
    return errno == 0 && *end == '\0' && std::isfinite(v);
}

[[noreturn]] void exhausted() { throw DemoExhausted{}; }

}  // namespace

bool startRecording(Demo& d, const std::string& path, double startTime, bool fineClock,
                    const std::int32_t (&scores)[5], std::string& error) {
    d.mode = Demo::Mode::record;
    d.path = path;
    d.startTime = startTime;
    d.fineClock = fineClock;
    for (int i = 0; i < 5; ++i) d.scores[static_cast<std::size_t>(i)] = scores[i];
    d.out = std::fopen(path.c_str(), "wb");
    if (!d.out) {
        error = path + ": cannot write the demo: " + std::strerror(errno);
        return false;
    }
    std::fprintf(d.out, "zarn3d-demo %d\nstart-time %.17g\nfine-clock %d\nscores %d %d %d %d %d\n", kDemoVersion,
                 startTime, fineClock ? 1 : 0, scores[0], scores[1], scores[2], scores[3], scores[4]);
    return true;
}

bool finishRecording(Demo& d, int exitStatus) {
    if (!d.out) return false;
    writeClockRun(d);
    writeKeyRun(d);
    const int n = exitStatus < 0 ? std::fprintf(d.out, "end\n") : std::fprintf(d.out, "end exit %d\n", exitStatus);
    if (n < 0) d.writeFailed = true;
    if (std::fclose(d.out) != 0) d.writeFailed = true;
    d.out = nullptr;
    return !d.writeFailed;
}

bool parseDemo(const std::string& text, const std::string& fileName, Demo& d, std::string& error) {
    d = Demo{};
    d.mode = Demo::Mode::replay;
    d.path = fileName;
    std::istringstream in(text);
    std::string lineText;
    int lineNo = 0;
    bool sawEnd = false, sawStart = false, sawFine = false, sawScores = false;
    auto fail = [&](const std::string& why) {
        error = fileName + ":" + std::to_string(lineNo) + ": " + why;
        return false;
    };
    while (std::getline(in, lineText)) {
        ++lineNo;
        if (!lineText.empty() && lineText.back() == '\r') lineText.pop_back();
        // A NUL would end the number parsers early and let a damaged line through.
        if (lineText.find('\0') != std::string::npos) return fail("bad character in the line");
        if (sawEnd) return fail("text after the end line");
        std::istringstream words(lineText);
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        if (lineNo == 1) {
            if (w.size() != 2 || w[0] != "zarn3d-demo") return fail("not a zarn3d demo");
            double version = 0;
            if (!parseFloat(w[1], version) || version != std::floor(version) || version < 1)
                return fail("bad version");
            if (version > kDemoVersion) return fail("demo version " + w[1] + " is newer than this program reads");
            continue;
        }
        if (w.empty()) return fail("empty line");
        const std::string& tag = w[0];
        if (tag == "start-time") {
            if (w.size() != 2 || !parseFloat(w[1], d.startTime) || d.startTime < 0) return fail("bad start time");
            sawStart = true;
        } else if (tag == "fine-clock") {
            if (w.size() != 2 || (w[1] != "0" && w[1] != "1")) return fail("bad fine-clock value");
            d.fineClock = w[1] == "1";
            sawFine = true;
        } else if (tag == "scores") {
            if (w.size() != 6) return fail("scores needs five values");
            for (std::size_t i = 0; i < 5; ++i) {
                char* end = nullptr;
                errno = 0;
                long long v = std::strtoll(w[i + 1].c_str(), &end, 10);
                if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return fail("bad score value");
                d.scores[i] = static_cast<std::int32_t>(v);
            }
            sawScores = true;
        } else if (tag == "s") {
            char* end = nullptr;
            errno = 0;
            unsigned long long v = w.size() == 2 ? std::strtoull(w[1].c_str(), &end, 10) : 0;
            if (w.size() != 2 || errno != 0 || *end != '\0' || v > UINT32_MAX || w[1][0] == '-')
                return fail("bad seed");
            d.seeds.push_back(static_cast<std::uint32_t>(v));
        } else if (tag == "c" || tag == "k") {
            if (w.size() < 2 || w.size() > 3) return fail("bad " + tag + " record");
            std::uint64_t count = 1;
            if (w.size() == 3 && !parseCount(w[2], count)) return fail("bad repeat count");
            if (tag == "c") {
                double v = 0;
                // A reading must fit the single-precision clock it replays.
                if (!parseFloat(w[1], v) || std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max()))
                    return fail("bad clock reading");
                d.clocks.push_back({static_cast<float>(v), count});
            } else {
                Key k;
                if (!parseKey(w[1], k)) return fail("bad key");
                d.keys.push_back({k, count});
            }
        } else if (tag == "end") {
            if (w.size() == 3 && w[1] == "exit") {
                double status = 0;
                if (!parseFloat(w[2], status) || status != std::floor(status) || status < 0 || status > 255)
                    return fail("bad exit status");
                d.endedByExit = true;
                d.exitStatus = static_cast<int>(status);
            } else if (w.size() != 1) {
                return fail("bad end line");
            }
            sawEnd = true;
        } else {
            return fail("unknown record '" + tag + "'");
        }
        if (!sawEnd && lineNo > 1 && tag != "start-time" && tag != "fine-clock" && tag != "scores" &&
            !(sawStart && sawFine && sawScores))
            return fail("events before the header is complete");
    }
    if (lineNo == 0) { lineNo = 1; return fail("empty file"); }
    if (!sawEnd) { ++lineNo; return fail("truncated: no end line"); }
    if (!sawStart || !sawFine || !sawScores) return fail("header incomplete");
    return true;
}

bool loadDemo(const std::string& path, Demo& demo, std::string& error) {
    constexpr std::uintmax_t kMaxDemoBytes = 256u << 20;
    std::string text, why;
    if (!readPlainFile(path, kMaxDemoBytes, text, why)) {
        error = path + ":0: cannot read the demo: " + why;
        return false;
    }
    return parseDemo(text, path, demo, error);
}

namespace {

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

std::uint32_t recordSeed(Demo& d, std::uint32_t live) {
    if (std::fprintf(d.out, "s %" PRIu32 "\n", live) < 0) d.writeFailed = true;
    return live;
}

}  // namespace

float demoClock(Runtime& rt, float live) {
    Demo* d = rt.demo;
    if (!d) return live;
    if (d->mode == Demo::Mode::record) return recordClock(*d, live);
    if (d->clockAt >= d->clocks.size()) exhausted();
    Demo::ClockRun& run = d->clocks[d->clockAt];
    const float value = run.value;
    if (++d->clockUsed == run.count) {
        ++d->clockAt;
        d->clockUsed = 0;
    }
    if (rt.host) rt.host->waitForClock(rt, static_cast<double>(value));
    d->lastClock = value;
    return d->recordTo ? recordClock(*d->recordTo, value) : value;
}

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
    const std::uint32_t value = d->seeds[d->seedAt++];
    return d->recordTo ? recordSeed(*d->recordTo, value) : value;
}

}  // namespace platform
