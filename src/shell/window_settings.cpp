// What the window settings' registry entries derive: lookup, the menu's text and step, and
// the copy that applies and reports them.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "shell/window_options.hpp"

namespace platform {

namespace {

// Copies at most size bytes and adds no terminating zero, so the caller must use the returned
// length; text that is too long is cut.
std::size_t put(char* out, std::size_t size, std::string_view text) {
    const std::size_t n = std::min(text.size(), size);
    std::memcpy(out, text.data(), n);
    return n;
}

std::size_t number(int value, const char* format, char* out, std::size_t size) {
    // snprintf returns the full length even when it cuts, so the buffer must hold the longest
    // result: "-2147483648 a second" is 20 characters and the zero.
    char text[24];
    const int n = std::snprintf(text, sizeof text, format, value);
    return put(out, size, std::string_view(text, static_cast<std::size_t>(std::max(n, 0))));
}

// C++'s remainder keeps the sign, hence the second + n: from 0 back one of 4 gives -1, then 3. n
// must not be 0.
int wrapped(long at, long step, long n) { return static_cast<int>(((at + step) % n + n) % n); }

}  // namespace

std::size_t fpsLimitWords(int value, char* out, std::size_t size) {
    if (value == kFpsFollowDisplay) return put(out, size, "display");
    if (value == kFpsUnthrottled) return put(out, size, "none");
    return number(value, "%d a second", out, size);
}

const WindowSetting* findWindowSetting(std::string_view key) {
    for (const WindowSetting& s : windowSettings()) {
        if (s.key == key) return &s;
    }
    return nullptr;
}

std::size_t windowSettingIndex(const WindowSetting& s) {
    // Pointer arithmetic: s must be the table's own entry, not a copy.
    return static_cast<std::size_t>(&s - windowSettings().data());
}

std::size_t windowSettingText(const WindowSetting& s, const WindowOptions& o, char* out, std::size_t size) {
    const int value = s.get(o);
    switch (s.kind) {
        case WindowSettingKind::flag: return put(out, size, value != 0 ? "on" : "off");
        case WindowSettingKind::choice:
        {
            const std::span<const std::string_view> choices = choicesOf(s);
            // An index out of range shows the nearest end's choice; the list must not be empty.
            return put(out, size, choices[std::min(static_cast<std::size_t>(std::max(value, 0)), choices.size() - 1)]);
        }
        case WindowSettingKind::integer: return s.words ? s.words(value, out, size) : number(value, "%d", out, size);
    }
    return 0;
}

void stepWindowSetting(const WindowSetting& s, WindowOptions& o, int step, bool portPace) {
    const int value = s.get(o);
    switch (s.kind) {
        case WindowSettingKind::flag: s.set(o, value == 0 ? 1 : 0); return;
        case WindowSettingKind::choice:
            s.set(o, wrapped(value, step, static_cast<long>(choicesOf(s).size())));
            return;
        case WindowSettingKind::integer: break;
    }
    if (s.stops.empty()) {
        // Volume 98 stepped up gives 103, held at 100; only the next step, from 100 itself, wraps
        // to 0. Stepping back stops at min.
        const int v = value + step * s.step;
        // On past the top starts again from the bottom.
        s.set(o, v > s.max && step > 0 && value == s.max ? s.min : std::clamp(v, s.min, s.max));
        return;
    }
    int stops[16];
    long n = 0;
    for (const int stop : s.stops) {
        if ((stop >= s.min || portPace) && n < static_cast<long>(std::size(stops))) stops[n++] = stop;
    }
    // A value that is no stop counts as the first: a cap of 75 among 0, 30, 60, 120 steps on to 30
    // and back to 120.
    long at = 0;
    for (long i = 0; i < n; ++i) {
        if (stops[i] == value) at = i;
    }
    s.set(o, stops[wrapped(at, step, n)]);
}

void copyWindowSettings(const WindowOptions& from, WindowOptions& to) {
    for (const WindowSetting& s : windowSettings()) {
        // Members without an entry, such as width, height and bindings, also keep their value in
        // to.
        if (!s.portOwned) s.set(to, s.get(from));
    }
}

}  // namespace platform
