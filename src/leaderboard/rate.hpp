// Per-client-address rate limits: a token bucket per address, refilled at a steady rate.
// Held in the process's memory: each server process limits what reaches it.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace leaderboard {

class RateLimit {
public:
    // perMinute tokens a minute, at most burst at once; at most `addresses` addresses are
    // tracked (beyond them the refilled buckets are forgotten, then half of the rest).
    RateLimit(double perMinute, double burst, std::size_t addresses = 100000);
    // 0 when the address may go on (a token is spent), else the whole seconds to wait.
    int take(const std::string& address);
    int take(const std::string& address, std::chrono::steady_clock::time_point now);

private:
    struct Bucket {
        double tokens;
        std::chrono::steady_clock::time_point at;
    };
    void forgetFull(std::chrono::steady_clock::time_point now);

    double perSecond_;
    double burst_;
    std::size_t addresses_;
    std::unordered_map<std::string, Bucket> buckets_;
    std::mutex mutex_;
};

}  // namespace leaderboard
