// The watcher's pace, keys and progress line.
#include "host/replay_watch.hpp"

#include <algorithm>
#include <cstdio>

namespace platform {

// Keeps the replay's clock by adding up: each call adds the host time since the last one at the
// current speed, so a new speed counts only from then on. wait and key both advance the stored
// place through here, while drawProgress only reads the place last reached.
double ReplayWatch::place(double now) {
    place_ += (now - last_) * speed_;
    last_ = now;
    return place_;
}

double ReplayWatch::wait(double at, double now) { return (at - place(now)) / speed_; }

bool ReplayWatch::key(HostKey key, double now) {
    place(now);  // the pace so far is kept before it changes
    int n = 0;
    if (key == HostKey::right || key == HostKey::left) {
        // From 1, four presses of Left reach 1/16; a fifth is clamped and still shows its notice.
        speed_ = std::clamp(key == HostKey::right ? speed_ * 2.0 : speed_ / 2.0, kMinSpeed, kMaxSpeed);
        n = speed_ >= 1.0 ? std::snprintf(text_.data(), text_.size(), "speed %gx", speed_)
                          : std::snprintf(text_.data(), text_.size(), "speed 1/%gx", 1.0 / speed_);
    } else if (key == HostKey::home) {
        restart_ = true;
        n = std::snprintf(text_.data(), text_.size(), "restart");
    } else {
        return false;
    }
    // snprintf returns the length it wanted, not what fitted, hence the cap; a failure leaves an
    // empty notice.
    length_ = n > 0 ? std::min(static_cast<std::size_t>(n), text_.size() - 1) : 0;
    return true;
}

void ReplayWatch::drawProgress(Page& page, const OverlayPlaces& at) const {
    if (total_ <= 0.0) return;
    constexpr int kRows = 2;
    const double done = std::clamp(place_ / total_, 0.0, 1.0);
    const int width = at.count == 2 ? kScreenWidth / 2 : kScreenWidth;
    const int filled = static_cast<int>(done * width);
    for (int i = 0; i < at.count; ++i) {
        // A single copy spans the whole page from column 0, whatever at.x holds.
        const int left = at.count == 2 ? at.x[static_cast<std::size_t>(i)] : 0;
        for (int y = kScreenHeight - kRows; y < kScreenHeight; ++y) {
            for (int x = 0; x < width; ++x) {
                page.pixels[static_cast<std::size_t>(y * kScreenWidth + left + x)] =
                    x < filled ? overlay_colour::cyan : overlay_colour::black;
            }
        }
    }
}

}  // namespace platform
