// Token buckets by address.
#include "leaderboard/rate.hpp"

#include <algorithm>
#include <cmath>

namespace leaderboard {

RateLimit::RateLimit(double perMinute, double burst, std::size_t addresses)
    : perSecond_(perMinute / 60.0), burst_(std::max(burst, 1.0)), addresses_(addresses) {}

int RateLimit::take(const std::string& address) { return take(address, std::chrono::steady_clock::now()); }

int RateLimit::take(const std::string& address, std::chrono::steady_clock::time_point now) {
    std::lock_guard lock(mutex_);
    auto found = buckets_.find(address);
    if (found == buckets_.end()) {
        if (buckets_.size() >= addresses_) forgetFull(now);
        found = buckets_.emplace(address, Bucket{burst_, now}).first;
    }
    Bucket& b = found->second;
    const double elapsed = std::chrono::duration<double>(now - b.at).count();
    b.tokens = std::min(burst_, b.tokens + elapsed * perSecond_);
    b.at = now;
    if (b.tokens >= 1.0) {
        b.tokens -= 1.0;
        return 0;
    }
    if (perSecond_ <= 0.0) return 3600;
    return std::max(1, static_cast<int>(std::ceil((1.0 - b.tokens) / perSecond_)));
}

// The buckets that have refilled hold nothing worth keeping; when that is not enough, half of
// the table goes (those addresses start again with a full bucket).
void RateLimit::forgetFull(std::chrono::steady_clock::time_point now) {
    for (auto it = buckets_.begin(); it != buckets_.end();) {
        const double elapsed = std::chrono::duration<double>(now - it->second.at).count();
        if (it->second.tokens + elapsed * perSecond_ >= burst_) it = buckets_.erase(it);
        else ++it;
    }
    if (buckets_.size() < addresses_) return;
    std::size_t drop = buckets_.size() / 2;
    for (auto it = buckets_.begin(); it != buckets_.end() && drop > 0; --drop) it = buckets_.erase(it);
}

}  // namespace leaderboard
