// Watching a replay: the pace the watcher sets (from 1/16 to 16 times the recorded one, or
// paused by the host), a restart asked for, and a thin progress line along the picture's foot.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "host/host_keys.hpp"
#include "host/overlay.hpp"
#include "machine/screen.hpp"

namespace platform {

class ReplayWatch {
public:
    static constexpr double kMaxSpeed = 16.0;
    static constexpr double kMinSpeed = 1.0 / 16.0;

    // totalSeconds: the replay's length on its own clock (0: unknown, no progress line).
    explicit ReplayWatch(double totalSeconds) : total_(totalSeconds) {}

    // The replay's place on its own clock at the host's played seconds `now`.
    double place(double now);
    // The host's seconds until the replay reaches `at` on its own clock (<= 0: now).
    double wait(double at, double now);
    // The watcher's keys: Right doubles the pace, Left halves it, Home asks for a restart.
    // True when the key was one of them; the notice to show is then notice().
    bool key(HostKey key, double now);
    std::string_view notice() const { return {text_.data(), length_}; }
    bool restartAsked() const { return restart_; }
    double speed() const { return speed_; }
    // The progress line over the page's last rows, in each of the overlay's copies.
    void drawProgress(Page& page, const OverlayPlaces& at) const;

private:
    double total_;
    double speed_ = 1.0;
    double place_ = 0.0;  // the replay's seconds at host second last_
    double last_ = 0.0;
    bool restart_ = false;
    std::array<char, 32> text_{};
    std::size_t length_ = 0;
};

}  // namespace platform
